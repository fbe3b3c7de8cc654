#include "digest/QZDigest.h"

#include <algorithm>
#include <string>

#include "coding/QZUtils.h"
#include "core/QZOID.h"
#include "digest/internal/DigestUnits.h"

namespace qz {

QZ_IMPLEMENT_ABSTRACT(TQZ_Digest, TQZ_Component) {
  using T = TQZ_Digest;
  b.Event("OnBeforeCalcDigest", &T::OnBeforeCalcDigest);
  b.Event("OnAfterCalcDigest", &T::OnAfterCalcDigest);
}

namespace {

uint32_t CheckedSize(uint64_t size) { return CheckedInputSize(size, "Input too large to digest: %u bytes"); }

// The stream and file forms read this much at a time.
constexpr int64_t kPieceBytes = 64 * 1024;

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

std::string TQZ_Digest::CalcDigestOfLines(const TStrings& Lines) { return CalcDigestOfString(Lines.GetText()); }

template <class Feed>
void TQZ_Digest::CalcDigestIncrementally(Feed feed) {
  if (OnBeforeCalcDigest) OnBeforeCalcDigest(this);
  std::unique_ptr<TDigestContext> context = NewDigestContext();
  feed(*context);
  // GetDigest points at the component's own stored bytes, room for what its contexts produce.
  context->Finish(const_cast<void*>(GetDigest()));
  // The context states the length of what it wrote. For an HMAC keyed over another HMAC, the
  // length taken when the reference was set goes stale once the inner one is re-pointed, and
  // the hex would show too few bytes, or the previous MAC's tail after the new one.
  SetDigestByteLen(static_cast<int32_t>(context->DigestByteLen()));
  if (OnAfterCalcDigest) OnAfterCalcDigest(this);
}

void TQZ_Digest::CalcDigestOfStream(TStream& Stream) {
  // What CopyFrom with a count of 0 would copy: the stream's size, from its first byte.
  Stream.SetPosition(0);
  const int64_t size = Stream.GetSize();
  CalcDigestIncrementally([&](TDigestContext& context) {
    std::string piece(kPieceBytes, '\0');
    for (int64_t done = 0; done < size;) {
      const int64_t want = std::min<int64_t>(size - done, kPieceBytes);
      Stream.ReadBuffer(piece.data(), want);
      context.Update(piece.data(), static_cast<size_t>(want));
      done += want;
    }
  });
}

void TQZ_Digest::CalcDigestOfFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead);
  CalcDigestIncrementally([&](TDigestContext& context) {
    std::string piece(kPieceBytes, '\0');
    while (const int64_t got = file.Read(piece.data(), kPieceBytes))
      context.Update(piece.data(), static_cast<size_t>(got));
  });
}

std::string TQZ_Digest::GetDigestHex() const { return BytesToHexStr(GetDigest(), digestByteLen_); }

std::unique_ptr<TQZ_Digest> CreateDigest(const std::string& OID) {
  std::unique_ptr<TComponent> c(CreateComponentByOID(OID, nullptr));
  if (!dynamic_cast<TQZ_Digest*>(c.get())) return nullptr;  // frees a non-digest
  return std::unique_ptr<TQZ_Digest>(static_cast<TQZ_Digest*>(c.release()));
}

void InitializeDigestUnit() { RegisterClass(TQZ_Digest::StaticClass()); }

}  // namespace qz
