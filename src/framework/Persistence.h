// Writing a component and the components it owns as text, and reading them back.
//
// The text form:
//   object Name: TClassName
//     Property = value
//     Sub.Property = value        (published properties of an owned sub-object)
//     List = (
//       'line'
//       'line')
//     object Child: TChildClass
//     end
//   end
// Strings are quoted with '', a quote doubled; control bytes, DEL and bytes of 128 and more are
// written as #NNN outside the quotes ('a'#13#10'b'), so every byte survives. Integers are
// decimal, Booleans True/False, enumerations by value name, references by component name.
// Properties at their default, and those not stored, are not written; events never are.
#pragma once

#include <memory>
#include <string>

#include "framework/Classes.h"

namespace qz {

class TStream;

class EReadError;

std::string ComponentToText(const TComponent& Root);
void WriteComponent(TStream& Stream, const TComponent& Root);

// Reads a component written by ComponentToText: creates its class by name with `AOwner`,
// assigns the properties in the order written, creates the owned components, then resolves
// references by name (among the root's components, the root itself, and the root's owner's
// components), clears the loading state and calls Loaded on every component read, in reading
// order. Unknown classes or properties and malformed text raise EReadError. When `AOwner` is
// null, the caller owns the result.
TComponent* TextToComponent(const std::string& Text, TComponent* AOwner);
TComponent* ReadComponent(TStream& Stream, TComponent* AOwner);

// Reads into an existing root (its class must match the text's); its owned components are
// created as the text says.
void ReadComponentInto(const std::string& Text, TComponent& Root);

// The quoting of the text form, for tests and editors.
std::string QuoteString(const std::string& Bytes);

}  // namespace qz
