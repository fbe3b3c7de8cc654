// The coding frame: the surface every reversible coding with a computable output length shares.
// A concrete coding fills the five abstract operations; the frame sizes the outputs, keeps the
// last results in two owned memory streams, optionally codes in place, and fires the events.
#pragma once

#include <cstdint>
#include <string>

#include "core/QZComponent.h"
#include "framework/Streams.h"

namespace qz {

// The coding frame: encode and decode a buffer, string, stream or file into the EncodedData and
// DecodedData streams (or in place with CodeInPlace), with the before and after events around
// the virtual DoEncode and DoDecode. qz::TQZ_Base64Coding is the concrete coder.
class TQZ_Coding : public TQZ_Component {
  QZ_DECLARE_CLASS(TQZ_Coding)
 public:
  explicit TQZ_Coding(TComponent* AOwner);
  ~TQZ_Coding() override;

  // Published, default false. When true, Encode and Decode write their output over their input
  // buffer instead of into the result streams. Each coding decides in SetCodeInPlace whether it
  // can code in place (Base64 cannot, and stays false).
  bool GetCodeInPlace() const { return codeInPlace_; }
  virtual void SetCodeInPlace(bool Value) = 0;

  // Results of the last Decode/DecodeFile and Encode/EncodeFile; read-only for callers.
  const TMemoryStream& GetDecodedData() const { return decoded_; }
  const TMemoryStream& GetEncodedData() const { return encoded_; }

  // Codes a buffer into EncodedData / DecodedData, or over the buffer itself when CodeInPlace.
  // A size of 0 still fires both events.
  void Encode(void* Data, uint32_t Size);
  void Decode(void* Data, uint32_t Size);
  // Code a string's bytes and return the output; "" gives "" without events. The argument is
  // never written, whatever CodeInPlace says, and the result streams are left as they are.
  std::string EncodeString(const std::string& S);
  std::string DecodeString(const std::string& S);
  // Code a file's whole content; the output always ends in EncodedData / DecodedData and the
  // file is not changed.
  void EncodeFile(const std::string& FileName);
  void DecodeFile(const std::string& FileName);

  TNotifyEvent OnBeforeEncode;
  TNotifyEvent OnAfterEncode;
  TNotifyEvent OnBeforeDecode;
  TNotifyEvent OnAfterDecode;

 protected:
  // Code InSize bytes at Input into Output (OutCapacity bytes, sized by CalcEncodedSize /
  // CalcDecodedSize, or the input buffer itself when coding in place); Produced receives the
  // output length.
  virtual void DoEncode(const void* Input, uint32_t InSize, void* Output, uint32_t OutCapacity, uint32_t& Produced) = 0;
  virtual void DoDecode(const void* Input, uint32_t InSize, void* Output, uint32_t OutCapacity, uint32_t& Produced) = 0;
  // The exact output lengths of DoEncode / DoDecode for these input bytes.
  virtual uint32_t CalcEncodedSize(const void* Data, uint32_t Size) = 0;
  virtual uint32_t CalcDecodedSize(const void* Data, uint32_t Size) = 0;

  bool codeInPlace_ = false;

 private:
  void Code(bool encoding, void* Data, uint32_t Size);
  std::string CodeString(bool encoding, const std::string& S);
  void CodeFile(bool encoding, const std::string& FileName);

  TMemoryStream decoded_;
  TMemoryStream encoded_;
};

}  // namespace qz
