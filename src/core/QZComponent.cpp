#include "core/QZComponent.h"

namespace qz {

QZ_IMPLEMENT_COMPONENT(TQZ_Component, TComponent) {
  using T = TQZ_Component;
  b.Object("About", static_cast<TQZ_AboutInfo& (T::*)()>(&T::GetAbout), false);
  b.String("ObjectID", &T::GetObjectID, &T::SetObjectID, "");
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
