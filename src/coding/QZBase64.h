// Base64 of RFC 4648, section 4 (the alphabet "A".."Z", "a".."z", "0".."9", "+", "/" and "="
// padding; the MIME Base64 of RFC 2045 without line breaks), as free functions over buffers and
// hex strings.
//
// Decoding ignores every byte from 0x00 to 0x20 wherever it stands. Any other byte outside the
// alphabet raises ErrorBase64, and so does an "=" that is not part of the trailing padding (an
// "=" followed by more data), so that the decoded length is always the one Base64DecodedSize
// announced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "coding/QZCoding.h"
#include "framework/SysUtils.h"

namespace qz {

class ErrorBase64 : public Exception {
 public:
  using Exception::Exception;
};

// ((Size + 2) / 3) * 4. Raises ErrorBase64 when that does not fit 32 bits.
uint32_t Base64EncodedSize(uint32_t Size);

// Encodes Size bytes at Data into Output, without line breaks or a terminating zero. Produced
// receives Base64EncodedSize(Size); when that exceeds Capacity nothing is written and the
// result is false.
bool Base64Encode(const void* Data, uint32_t Size, void* Output, uint32_t Capacity, uint32_t& Produced);

// Number of bytes the text decodes to: (non-whitespace bytes - Padding) * 6 / 8, where Padding
// is the count of "=" ending the text (whitespace among and after them skipped). A null pointer
// or an empty text gives 0 and a Padding of 0.
uint32_t Base64DecodedSize(const void* Text, uint32_t Size, uint32_t& Padding);

// Decodes the text into Output. Produced receives Base64DecodedSize of the text; when that
// exceeds Capacity nothing is written and the result is false. Raises ErrorBase64 on an invalid
// byte, leaving the whole groups decoded before it written. Nothing is written beyond Produced.
bool Base64Decode(const void* Text, uint32_t Size, void* Output, uint32_t Capacity, uint32_t& Produced);

// Base64 text of the bytes a hex string stands for (either case; an invalid pair raises as
// HexStrToBytes does). "" gives "".
std::string Base64EncodeHexString(const std::string& Hex);
// Upper-case hex string of the bytes a Base64 text decodes to. "" gives "".
std::string Base64DecodeString(const std::string& S);

// Base64 in pieces, for inputs of any size in flat memory: each Update appends to Out the text
// (or bytes) its piece completes, and Finish the rest; after Finish the coder starts anew. Any
// split of the input gives exactly what the one-shot function gives for the whole, errors
// included.
class TBase64Encoder final {
 public:
  // The Base64 text of the next Size bytes, in whole groups; up to two bytes wait for the next.
  void Update(const void* Data, size_t Size, std::string& Out);
  // The last group with its "=" padding.
  void Finish(std::string& Out);

 private:
  uint8_t carry_[2] = {};
  size_t carried_ = 0;
};

// The decoder carries up to three values of an unfinished group and whether the trailing
// padding has begun: from the first "=" on, only "=" and whitespace may follow (anything else
// raises ErrorBase64 for that "=", as Base64Decode does).
class TBase64Decoder final {
 public:
  // Raises ErrorBase64 on a byte outside the alphabet, after appending the whole groups before it.
  void Update(const void* Text, size_t Size, std::string& Out);
  // The final group of two or three values as one or two bytes (a lone value gives none).
  void Finish(std::string& Out);

 private:
  uint32_t acc_ = 0;
  int values_ = 0;
  bool padding_ = false;
};

// The Base64 coding component: EncodeString gives the Base64 text, DecodeString the decoded
// bytes (not hex). CodeInPlace stays false, Base64 output never having its input's length.
class TQZ_Base64Coding final : public TQZ_Coding {
  QZ_DECLARE_CLASS(TQZ_Base64Coding)
 public:
  explicit TQZ_Base64Coding(TComponent* AOwner);

  void SetCodeInPlace(bool Value) override;

 protected:
  void DoEncode(const void* Input, uint32_t InSize, void* Output, uint32_t OutCapacity, uint32_t& Produced) override;
  void DoDecode(const void* Input, uint32_t InSize, void* Output, uint32_t OutCapacity, uint32_t& Produced) override;
  uint32_t CalcEncodedSize(const void* Data, uint32_t Size) override;
  uint32_t CalcDecodedSize(const void* Data, uint32_t Size) override;
};

}  // namespace qz
