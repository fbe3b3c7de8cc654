/*
 * Implements run-time classes, the registry that finds them by name, and the tree of owned
 * components. A class description links to its parent's, and inheritance tests and property
 * searches walk that chain upwards. A component's components_ and byName_ and its children's
 * owner_ describe one relation, so insertion, removal, renaming and destruction must keep them in
 * step. Free notifications are recorded on both sides, so whichever component goes first can tell
 * the other and take itself off its list.
 */
#include "framework/Classes.h"

#include <algorithm>
#include <mutex>

#include "framework/SecureMem.h"
#include "framework/internal/FrameworkUnits.h"

namespace qz {

// ---- run-time classes ----

const TClass& TObject::StaticClass() {
  static const TClass cls("TObject", nullptr);
  return cls;
}

const std::string& TObject::ClassName() const { return ClassType().Name(); }

bool TObject::InheritsFrom(const TClass& c) const { return ClassType().InheritsFrom(c); }

bool TClass::InheritsFrom(const TClass& other) const {
  // The walk begins at the class itself, so a class inherits from itself. Classes are compared by
  // address, which relies on one TClass object for each class.
  for (const TClass* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

TComponent* TClass::Create(TComponent* owner) const {
  if (!factory_) throw EComponentError("Cannot create an instance of abstract class " + name_);
  return factory_(owner);
}

std::vector<const TPropInfo*> TClass::Properties() const {
  std::vector<const TClass*> chain;
  for (const TClass* c = this; c; c = c->parent_) chain.push_back(c);
  std::vector<const TPropInfo*> out;
  // The chain was collected from the class upwards, so walking it backwards puts the root ancestor
  // first. The stable sort then moves only by rank: ranks 0, 1, 0 come out as first, third,
  // second. The pointers refer into each props_ vector and hold only while no property is added
  // there.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->props_) out.push_back(&p);
  std::stable_sort(out.begin(), out.end(), [](const TPropInfo* a, const TPropInfo* b) { return a->Rank < b->Rank; });
  return out;
}

const TPropInfo* TClass::FindProperty(const std::string& name) const {
  // The search starts at the most derived class, so a redeclared property hides the ancestor's,
  // whereas Properties lists both.
  for (const TClass* c = this; c; c = c->parent_)
    for (const TPropInfo& p : c->props_)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

namespace {
std::vector<const TClass*>& ClassList() {
  static std::vector<const TClass*> list;
  return list;
}
}  // namespace

// The framework alone: its own classes. Weak, so that the library's definition replaces it.
extern "C" [[gnu::weak]] void qz_registry_startup() { RegisterFrameworkUnits(); }

void StartRegistries() {
  static std::once_flag once;
  static thread_local bool starting = false;
  if (starting) return;  // a registration made by the start-up itself
  // Other threads wait here until the start-up has finished. The thread running it must not come
  // back to this call, since re-entering call_once on the same flag would deadlock; the
  // thread-local flag above turns it away.
  std::call_once(once, [] {
    starting = true;
    try {
      qz_registry_startup();
    } catch (...) {
      // An exception leaves the once flag unset, so a later call tries again. Without this reset,
      // this thread would take the early return from then on.
      starting = false;
      throw;
    }
    starting = false;
  });
}

void RegisterFrameworkUnits() { RegisterClass(TComponent::StaticClass()); }

void RegisterClass(const TClass& c) {
  StartRegistries();
  auto& list = ClassList();
  // Duplicates are recognised by address, not by name; of two classes sharing a name, FindClass
  // returns the one registered first.
  if (std::find(list.begin(), list.end(), &c) == list.end()) list.push_back(&c);
}

const TClass* FindClass(const std::string& name) {
  StartRegistries();
  for (const TClass* c : ClassList())
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

const std::vector<const TClass*>& RegisteredClasses() {
  StartRegistries();
  return ClassList();
}

// ---- published properties ----

bool TPropInfo::ReadOnly() const {
  switch (Kind) {
    case TPropKind::String:
      return !SetStr;
    case TPropKind::Integer:
    case TPropKind::Cardinal:
    case TPropKind::Boolean:
    case TPropKind::Enumeration:
      return !SetOrd;
    case TPropKind::Component:
      return !SetRef;
    // These are changed through the object that GetObj returns, so they need no setter.
    case TPropKind::Strings:
    case TPropKind::Object:
      return false;
    case TPropKind::Event:
      return true;
  }
  return true;
}

bool TPropInfo::ShouldStore(const TObject& obj) const {
  if (!Stored || Kind == TPropKind::Event) return false;
  // StoredIf overrides the default comparison but not Stored, which has been tested already.
  if (StoredIf) return StoredIf(obj);
  switch (Kind) {
    case TPropKind::String: {
      if (!HasDefault) return true;
      std::string v = GetStr(obj);  // may be a key
      const bool differs = v != DefaultStr;
      SecureWipe(v);
      return differs;
    }
    case TPropKind::Integer:
    case TPropKind::Cardinal:
    case TPropKind::Boolean:
    case TPropKind::Enumeration:
      return !HasDefault || GetOrd(obj) != DefaultOrd;
    case TPropKind::Component:
      return GetRef(obj) != nullptr;
    // Lists and sub-objects have no default to compare with; the writer itself leaves out an empty
    // list.
    default:
      return true;
  }
}

std::string TPropInfo::ValueText(const TObject& obj) const {
  switch (Kind) {
    case TPropKind::String:
      return GetStr(obj);
    case TPropKind::Integer:
    case TPropKind::Cardinal:
      return IntToStr(GetOrd(obj));
    case TPropKind::Boolean:
      return GetOrd(obj) ? "True" : "False";
    case TPropKind::Enumeration: {
      const int64_t v = GetOrd(obj);
      // An ordinal without a name is shown as a number: with three names, 2 gives the last name
      // and 3 gives "3".
      return v >= 0 && v < static_cast<int64_t>(EnumNames.size()) ? EnumNames[static_cast<size_t>(v)] : IntToStr(v);
    }
    case TPropKind::Component: {
      const TComponent* c = GetRef(obj);
      return c ? c->GetName() : std::string();
    }
    case TPropKind::Strings:
      return "(" + Name + ")";
    case TPropKind::Object: {
      const TPersistent* o = GetObj(obj);
      return o ? "(" + o->ClassName() + ")" : std::string();
    }
    case TPropKind::Event:
      return IsAssigned && IsAssigned(obj) ? "(assigned)" : std::string();
  }
  return {};
}

// ---- TPersistent ----

QZ_IMPLEMENT_CLASS(TPersistent, TObject) {}

// The request passes to the source, whose AssignTo raises unless overridden. A class can therefore
// support a copy from either side, by overriding Assign in the destination or AssignTo in the
// source.
void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

// ---- TComponent ----

QZ_IMPLEMENT_COMPONENT(TComponent, TPersistent) {
  b.String("Name", &TComponent::GetName, &TComponent::SetName, "", false);
}

bool IsValidIdent(const std::string& s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

namespace {

std::string NameKey(const std::string& Name) {
  // Folding A to Z is enough, because a stored name has passed IsValidIdent and holds ASCII
  // letters, digits and underscores only.
  std::string k = Name;
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

[[noreturn]] void NameExists(const std::string& Name) {
  throw EComponentError("A component named " + Name + " already exists");
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  // The owner's opInsert notification runs while only the TComponent part exists, so a handler
  // sees the base class and must not use the derived one.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set before any notification goes out, so that handlers can tell destruction from a plain
  // removal.
  state_ |= csDestroying;
  NotifyRemoval();
  // Owned components go first, each taken off the list before it is destroyed so that the
  // notifications it sends never reach a freed sibling.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    if (!c->name_.empty()) byName_.erase(NameKey(c->name_));
    // Cleared so that the child's destructor does not call RemoveComponent on this object, which
    // has already dropped it.
    c->owner_ = nullptr;
    // Its removal still concerns the siblings it leaves behind.
    for (TComponent* sibling : components_) sibling->Notification(c, opRemove);
    delete c;
  }
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::NotifyRemoval() {
  // Those who asked, whatever owns them.
  std::vector<TComponent*> notifies;
  // The list is moved aside first, so a handler that adds or removes a free notification on this
  // component does not disturb the loop. Each partner also forgets this object before it is told,
  // or it would later notify a destroyed one.
  notifies.swap(freeNotifies_);
  for (TComponent* c : notifies) {
    auto& theirs = c->freeNotifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    c->Notification(this, opRemove);
  }
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == name_) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (!NewName.empty()) {
    if (owner_) {
      const TComponent* other = owner_->FindComponent(NewName);
      // Finding the component itself is no clash, so "Edit1" may become "EDIT1". All checks come
      // before the first change, and a refused name leaves everything as it was.
      if ((other && other != this) || SameText(owner_->name_, NewName)) NameExists(NewName);
    }
    if (FindComponent(NewName)) NameExists(NewName);
  }
  // The old key must go before the new one is stored: after a change of case only, both keys are
  // equal and a later erase would drop the new entry.
  if (owner_ && !name_.empty()) owner_->byName_.erase(NameKey(name_));
  name_ = NewName;
  if (owner_ && !name_.empty()) owner_->byName_[NameKey(name_)] = this;
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return components_[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  const auto it = byName_.find(NameKey(AName));
  return it == byName_.end() ? nullptr : it->second;
}

void TComponent::SetDesigning(bool Value) {
  if (Value)
    state_ |= csDesigning;
  else
    state_ &= ~static_cast<uint32_t>(csDesigning);
  for (TComponent* c : components_) c->SetDesigning(Value);
}

void TComponent::InsertComponent(TComponent* c) {
  if (!c || c->owner_ == this) return;
  // Checked before the component leaves its previous owner, so a name clash leaves it where it
  // was.
  if (!c->name_.empty() && (FindComponent(c->name_) || SameText(name_, c->name_))) NameExists(c->name_);
  if (c->owner_) c->owner_->RemoveComponent(c);
  components_.push_back(c);
  if (!c->name_.empty()) byName_[NameKey(c->name_)] = c;
  c->owner_ = this;
  // Designing is passed on but not taken away: a component already in that state keeps it under an
  // owner that is not.
  if (state_ & csDesigning) c->SetDesigning(true);
  Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  // From the back: the last inserted is the one most often removed.
  const auto rit = std::find(components_.rbegin(), components_.rend(), c);
  if (rit == components_.rend()) return;
  // The owner and each of its components hear of the removal, as the framework defines.
  Notification(c, opRemove);
  // Converts the reverse iterator to a forward one on the same element: for index 3, rit.base() is
  // 4 and next(rit).base() is 3. The owner's handler just called must not insert or remove
  // components, since rit has to be still valid.
  components_.erase(std::next(rit).base());
  if (!c->name_.empty()) byName_.erase(NameKey(c->name_));
  for (TComponent* sibling : components_) sibling->Notification(c, opRemove);
  // Cleared last, so the siblings' handlers still see the old owner.
  c->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* c) {
  if (!c || c == this) return;
  // Recorded on both sides, once each, so both components are notified whichever is destroyed
  // first, and one call of RemoveFreeNotification from either side ends it.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) freeNotifies_.push_back(c);
  if (std::find(c->freeNotifies_.begin(), c->freeNotifies_.end(), this) == c->freeNotifies_.end())
    c->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  if (!c) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c), freeNotifies_.end());
  c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this), c->freeNotifies_.end());
}

void TComponent::Loaded() { state_ &= ~static_cast<uint32_t>(csLoading); }

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::SetLoadingState(bool Loading) {
  if (Loading)
    state_ |= csLoading | csReading;
  else
    state_ &= ~static_cast<uint32_t>(csLoading | csReading);
}

}  // namespace qz
