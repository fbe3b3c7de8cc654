/*
 * Runs an encode or a decode on a buffer, a string or a file, leaving the algorithm to the virtual
 * calls of a derived class. Code and CodeString follow the same order: before event, Calc function
 * for the output length, allocation, DoEncode or DoDecode, after event. They differ in where the
 * output goes: Code fills a member stream or the input buffer itself, CodeString a string of its
 * own. CodeFile loads the file into a temporary stream and goes through Code. An exception on the
 * way leaves the after event unfired.
 */
#include "coding/QZCoding.h"

namespace qz {

QZ_IMPLEMENT_ABSTRACT(TQZ_Coding, TQZ_Component) {
  using T = TQZ_Coding;
  // The default given here repeats the initializer of codeInPlace_ in the header, so the two must
  // change together.
  b.Boolean("CodeInPlace", &T::GetCodeInPlace, &T::SetCodeInPlace, false).Doc =
      "When True, Encode and Decode write their output over their input buffer instead of into "
      "EncodedData / DecodedData. Default False; a coding that cannot code in place keeps it False.";
  b.Event("OnBeforeEncode", &T::OnBeforeEncode);
  b.Event("OnAfterEncode", &T::OnAfterEncode);
  b.Event("OnBeforeDecode", &T::OnBeforeDecode);
  b.Event("OnAfterDecode", &T::OnAfterDecode);
}

namespace {

// The operations count in 32 bits; a larger input is refused rather than cut short.
uint32_t CheckedSize(uint64_t size) {
  // 4294967295 bytes still pass; one byte more raises.
  if (size > UINT32_MAX) throw ErrorCipher(Format("Input too large to code: %u bytes", {size}));
  return static_cast<uint32_t>(size);
}

}  // namespace

TQZ_Coding::TQZ_Coding(TComponent* AOwner) : TQZ_Component(AOwner) {}

TQZ_Coding::~TQZ_Coding() = default;

void TQZ_Coding::Code(bool encoding, void* Data, uint32_t Size) {
  const TNotifyEvent& before = encoding ? OnBeforeEncode : OnBeforeDecode;
  const TNotifyEvent& after = encoding ? OnAfterEncode : OnAfterDecode;
  if (before) before(this);
  uint32_t produced = 0;
  // Read after the before event, so a handler may still switch the mode. In place the capacity is
  // the input's own size, which rules out a longer output.
  if (codeInPlace_) {
    if (encoding)
      DoEncode(Data, Size, Data, Size, produced);
    else
      DoDecode(Data, Size, Data, Size, produced);
  } else {
    TMemoryStream& result = encoding ? encoded_ : decoded_;
    const uint32_t n = encoding ? CalcEncodedSize(Data, Size) : CalcDecodedSize(Data, Size);
    result.SetSize(n);
    if (encoding)
      DoEncode(Data, Size, result.Memory(), n, produced);
    else
      DoDecode(Data, Size, result.Memory(), n, produced);
  }
  if (after) after(this);
}

void TQZ_Coding::Encode(void* Data, uint32_t Size) { Code(true, Data, Size); }
void TQZ_Coding::Decode(void* Data, uint32_t Size) { Code(false, Data, Size); }

std::string TQZ_Coding::CodeString(bool encoding, const std::string& S) {
  if (S.empty()) return std::string();
  const uint32_t size = CheckedSize(S.size());
  const TNotifyEvent& before = encoding ? OnBeforeEncode : OnBeforeDecode;
  const TNotifyEvent& after = encoding ? OnAfterEncode : OnAfterDecode;
  if (before) before(this);
  const uint32_t n = encoding ? CalcEncodedSize(S.data(), size) : CalcDecodedSize(S.data(), size);
  std::string result(n, '\0');
  uint32_t produced = 0;
  if (encoding)
    DoEncode(S.data(), size, result.data(), n, produced);
  else
    DoDecode(S.data(), size, result.data(), n, produced);
  if (after) after(this);
  return result;
}

std::string TQZ_Coding::EncodeString(const std::string& S) { return CodeString(true, S); }
std::string TQZ_Coding::DecodeString(const std::string& S) { return CodeString(false, S); }

void TQZ_Coding::CodeFile(bool encoding, const std::string& FileName) {
  TMemoryStream temp;
  temp.LoadFromFile(FileName);
  // The size check comes before Code, so a file that is too large raises with no event fired and
  // the result streams as they were.
  Code(encoding, temp.Memory(), CheckedSize(static_cast<uint64_t>(temp.Size())));
  // In place, Code has written over temp, which dies with this call; the copy puts the output
  // where callers look for it in either mode.
  if (codeInPlace_) {
    TMemoryStream& result = encoding ? encoded_ : decoded_;
    result.Clear();
    result.CopyFrom(temp, 0);
  }
}

void TQZ_Coding::EncodeFile(const std::string& FileName) { CodeFile(true, FileName); }
void TQZ_Coding::DecodeFile(const std::string& FileName) { CodeFile(false, FileName); }

}  // namespace qz
