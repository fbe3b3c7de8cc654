#include "digest/QZDigest.h"

#include <string>

#include "coding/QZUtils.h"
#include "core/QZOID.h"

namespace qz {

QZ_IMPLEMENT_ABSTRACT(TQZ_Digest, TQZ_Component) {
  using T = TQZ_Digest;
  b.Event("OnBeforeCalcDigest", &T::OnBeforeCalcDigest);
  b.Event("OnAfterCalcDigest", &T::OnAfterCalcDigest);
}

namespace {

// The calculation counts in 32 bits; a larger input is refused rather than cut short.
uint32_t CheckedSize(uint64_t size) {
  if (size > UINT32_MAX) throw ErrorCipher(Format("Input too large to digest: %u bytes", {size}));
  return static_cast<uint32_t>(size);
}

}  // namespace

TQZ_Digest::TQZ_Digest(TComponent* AOwner) : TQZ_Component(AOwner) {}

TQZ_Digest::~TQZ_Digest() = default;

void TQZ_Digest::CalcDigest(const void* Data, uint32_t DataSize) {
  if (OnBeforeCalcDigest) OnBeforeCalcDigest(this);
  DoCalcDigest(Data, DataSize);
  if (OnAfterCalcDigest) OnAfterCalcDigest(this);
}

std::string TQZ_Digest::CalcDigestOfString(std::string S) {
  CalcDigest(S.data(), CheckedSize(S.size()));
  return GetDigestHex();
}

std::string TQZ_Digest::CalcDigestOfHexStr(const std::string& HexStr) {
  std::string bytes(static_cast<size_t>(HexStrNeedsBytes(HexStr)), '\0');
  HexStrToBytes(HexStr, bytes.data());
  return CalcDigestOfString(std::move(bytes));
}

std::string TQZ_Digest::CalcDigestOfLines(const TStrings& Lines) {
  return CalcDigestOfString(Lines.GetText());
}

void TQZ_Digest::CalcDigestOfStream(TStream& Stream) {
  TMemoryStream temp;
  temp.CopyFrom(Stream, 0);
  CalcDigest(temp.Memory(), CheckedSize(static_cast<uint64_t>(temp.Size())));
}

void TQZ_Digest::CalcDigestOfFile(const std::string& FileName) {
  TMemoryStream temp;
  temp.LoadFromFile(FileName);
  CalcDigest(temp.Memory(), CheckedSize(static_cast<uint64_t>(temp.Size())));
}

std::string TQZ_Digest::GetDigestHex() const { return BytesToHexStr(GetDigest(), digestByteLen_); }

std::unique_ptr<TQZ_Digest> CreateDigest(const std::string& OID) {
  std::unique_ptr<TComponent> c(CreateComponentByOID(OID, nullptr));
  if (!dynamic_cast<TQZ_Digest*>(c.get())) return nullptr;  // frees a non-digest
  return std::unique_ptr<TQZ_Digest>(static_cast<TQZ_Digest*>(c.release()));
}

void InitializeDigestUnit() { RegisterClass(TQZ_Digest::StaticClass()); }

}  // namespace qz
