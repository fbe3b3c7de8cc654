// The base of every component: about information, the algorithm's object identifier, and one
// way of reporting failures.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/QZAbout.h"
#include "core/QZResStr.h"
#include "framework/Classes.h"

namespace qz {

// Every component failure reported through TQZ_Component::Error.
class ErrorCipher : public Exception {
 public:
  using Exception::Exception;
};

// The frames (cipher, asymmetric, digest) count an operation's bytes in 32 bits. Each checks an
// input's size with this before it reads or changes anything: a larger one raises ErrorCipher
// with `Message` formatted with the size (one %u), and is never cut short.
uint32_t CheckedInputSize(uint64_t Size, const char* Message);

// The base of every component of the library: a framework component with the About information
// and Error, which raises ErrorCipher with a message of the message table formatted with its
// arguments.
class TQZ_Component : public TComponent {
  QZ_DECLARE_CLASS(TQZ_Component)
 public:
  explicit TQZ_Component(TComponent* AOwner);
  ~TQZ_Component() override;

  // Owned; callers read and change its fields but never replace it.
  TQZ_AboutInfo& GetAbout() { return about_; }
  const TQZ_AboutInfo& GetAbout() const { return about_; }

  // Dotted object identifier of the algorithm ("1.2.840.113549.1.1.1"); empty for the base.
  // Setting a different text (byte for byte) stores it, then calls ChangeObjectID.
  const std::string& GetObjectID() const { return objectID_; }
  void SetObjectID(const std::string& Value);

  // Raises ErrorCipher with the entry's text formatted with `Args`. Never returns.
  [[noreturn]] void Error(const TResString& Msg, std::initializer_list<FormatArg> Args = {}) const;

  TNotifyEvent OnChangeOID;

 protected:
  virtual void ChangeObjectID();

 private:
  TQZ_AboutInfo about_;
  std::string objectID_;
};

}  // namespace qz
