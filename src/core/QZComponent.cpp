#include "core/QZComponent.h"

#include <map>
#include <memory>
#include <mutex>

namespace qz {

namespace {

// The ObjectID a new component of the class starts with, found once per class.
const std::string& InitialObjectID(const TClass& Class) {
  static std::mutex lock;
  static std::map<const TClass*, std::string> known;
  std::lock_guard<std::mutex> guard(lock);
  auto it = known.find(&Class);
  if (it == known.end()) {
    std::string id;
    if (Class.CanCreate()) {
      std::unique_ptr<TComponent> fresh(Class.Create(nullptr));
      if (const auto* c = dynamic_cast<const TQZ_Component*>(fresh.get())) id = c->GetObjectID();
    }
    it = known.emplace(&Class, std::move(id)).first;
  }
  return it->second;
}

}  // namespace

QZ_IMPLEMENT_COMPONENT(TQZ_Component, TComponent) {
  using T = TQZ_Component;
  b.Object("About", static_cast<TQZ_AboutInfo& (T::*)()>(&T::GetAbout), false);
  // Written when not empty, as always; an empty one too where the class starts with another
  // (the RSA component's plain scheme, which would otherwise reload as PKCS#1).
  b.String("ObjectID", &T::GetObjectID, &T::SetObjectID, "").StoredIf = [](const TObject& o) {
    return !static_cast<const T&>(o).GetObjectID().empty() || !InitialObjectID(o.ClassType()).empty();
  };
  b.Event("OnChangeOID", &T::OnChangeOID);
}

TQZ_Component::TQZ_Component(TComponent* AOwner) : TComponent(AOwner) {}

TQZ_Component::~TQZ_Component() = default;

void TQZ_Component::SetObjectID(const std::string& Value) {
  if (Value == objectID_) return;
  objectID_ = Value;
  ChangeObjectID();
}

void TQZ_Component::ChangeObjectID() {
  if (OnChangeOID) OnChangeOID(this);
}

uint32_t CheckedInputSize(uint64_t Size, const char* Message) {
  if (Size > UINT32_MAX) throw ErrorCipher(Format(Message, {Size}));
  return static_cast<uint32_t>(Size);
}

void TQZ_Component::Error(const TResString& Msg, std::initializer_list<FormatArg> Args) const {
  throw ErrorCipher(Format(Msg.Text(), Args));
}

}  // namespace qz
