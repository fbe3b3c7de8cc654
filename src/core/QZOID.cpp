#include "core/QZOID.h"

#include <utility>
#include <vector>

#include "core/QZComponent.h"
#include "framework/Application.h"

namespace qz {

namespace {

struct Entry {
  std::string oid;
  const TClass* cls;
};

// Filled during start-up, read afterwards; an unsorted list scanned from the start, as few
// identifiers are registered.
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

std::string& Pattern() {
  static std::string pattern = "https://www.alvestrand.no/objectid/%s.html";
  return pattern;
}

bool IsDottedDecimal(const std::string& s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  char prev = '.';
  for (char c : s) {
    if (c == '.' && prev == '.') return false;
    if (c != '.' && (c < '0' || c > '9')) return false;
    prev = c;
  }
  return true;
}

}  // namespace

void RegisterComponentOID(const std::string& OID, const TClass& ComponentClass) {
  StartRegistries();
  for (const Entry& e : Registry())
    if (SameText(e.oid, OID)) return;
  Registry().push_back({OID, &ComponentClass});
}

const TClass* FindComponentClassByOID(const std::string& OID) {
  StartRegistries();
  for (const Entry& e : Registry())
    if (SameText(e.oid, OID)) return e.cls;
  return nullptr;
}

TComponent* CreateComponentByOID(const std::string& OID, TComponent* AOwner) {
  const TClass* cls = FindComponentClassByOID(OID);
  if (!cls) return nullptr;
  TComponent* c = cls->Create(AOwner);
  if (auto* qc = dynamic_cast<TQZ_Component*>(c)) {
    try {
      qc->SetObjectID(OID);
    } catch (...) {
      delete c;
      throw;
    }
  }
  return c;
}

bool OpenOIDWebPage(const std::string& OID) {
  if (!IsDottedDecimal(OID)) return false;
  // The pattern is a setting, not a format: every "%s" stands for the identifier, and no other
  // '%' in it can make the substitution fail.
  std::string address = Pattern();
  for (size_t at = address.find("%s"); at != std::string::npos; at = address.find("%s", at + OID.size()))
    address.replace(at, 2, OID);
  return OpenWebAddress(address);
}

const std::string& OIDWebPagePattern() { return Pattern(); }

void SetOIDWebPagePattern(const std::string& P) { Pattern() = P; }

}  // namespace qz
