// The process-wide registry from object identifiers (dotted decimal text) to component classes,
// so that an identifier found in data can create the component that implements it.
#pragma once

#include <string>

#include "framework/Classes.h"

namespace qz {

// Adds the entry when `OID` is not registered yet; otherwise does nothing (the first
// registration stays in force, even for another class).
void RegisterComponentOID(const std::string& OID, const TClass& ComponentClass);
// The class registered for `OID` (compared without regard to letter case), or null.
const TClass* FindComponentClassByOID(const std::string& OID);
// A new instance of the class registered for `OID`, with `AOwner`, its ObjectID set to `OID`
// exactly as given; null (and nothing constructed) when none is registered. The caller (or the
// owner) destroys it.
TComponent* CreateComponentByOID(const std::string& OID, TComponent* AOwner);

// Opens the public information page about `OID` through the desktop. Only a dotted-decimal
// identifier is put into the address; any other text opens nothing (returns false).
bool OpenOIDWebPage(const std::string& OID);
// The page address pattern: one "%s" for the dotted identifier.
const std::string& OIDWebPagePattern();
void SetOIDWebPagePattern(const std::string& Pattern);

}  // namespace qz
