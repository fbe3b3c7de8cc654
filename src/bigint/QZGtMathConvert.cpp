/*
 * Moves values between big-integer records and machine integers, word arrays, byte buffers and hex
 * text, and answers questions about sign, size and single bits. The converters that build a record
 * fill its digits first and set the signed size last, trimming leading zero digits where the input
 * may have them, so that zero ends with size 0. Length checks come before the first write, so an
 * input refused as too long leaves the target unchanged.
 */
#include "bigint/QZGtMath.h"

#include "coding/QZUtils.h"

#include "bigint/internal/QZGtMathInternal.h"

namespace qz {

using namespace gt;

// ---- Assignment and conversion ---------------------------------------------------------------

void gtog(const TGiantInt* Src, GiantInt Dst) {
  if (Src == Dst) return;
  const int n = CountedSize(Src);
  const int old = CountedSize(Dst);
  mp::CopyWords(Dst->Digits, Src->Digits, n);
  // Keeps the clean tail: copying a 2-digit number over a 5-digit one must zero digits 2 to 4,
  // which later operations take to be zero.
  if (old > n) mp::ZeroWords(Dst->Digits + n, old - n);
  Dst->SignedSize = Src->SignedSize;
}

void itog(int32_t I, GiantInt G) {
  clearg(G);
  if (I == 0) return;
  const u32 mag = I < 0 ? 0u - static_cast<u32>(I) : static_cast<u32>(I);  // -2^31 gives 2^31
  G->Digits[0] = mag;
  G->SignedSize = I < 0 ? -1 : 1;
}

void utog(uint32_t U, GiantInt G) {
  clearg(G);
  G->Digits[0] = U;
  G->SignedSize = U ? 1 : 0;
}

int32_t gtoi(const TGiantInt* G) {
  const int n = CountedSize(G);
  if (n == 0) return 0;
  if (n >= 2) Fail("Giant too large for gtoi");
  const u32 d = G->Digits[0];
  return static_cast<int32_t>(Negative(G) ? 0u - d : d);  // wraps as 32-bit arithmetic does
}

void pdwtog(const uint32_t* Words, int32_t Count, GiantInt G) {
  // Widened before negating, because the negative of -2^31 does not fit in 32 bits.
  int64_t n = Count < 0 ? -static_cast<int64_t>(Count) : Count;
  if (n > kMaxDigits) n = kMaxDigits;
  if (n > 0) std::memmove(G->Digits, Words, sizeof(u32) * n);
  const int t = mp::Trim(G->Digits, static_cast<int>(n));
  G->SignedSize = t == 0 ? 0 : (Count < 0 ? -t : t);
}

void pbtog(const void* Bytes, int32_t Count, GiantInt G, bool Reverse) {
  // Bytes must not point into G, which is cleared before they are read.
  if (Count > 4 * kMaxDigits) Fail("Assignment overflow in pbtog");
  clearg(G);
  if (Count <= 0) return;
  const auto* p = static_cast<const uint8_t*>(Bytes);
  for (int32_t i = 0; i < Count; ++i) {
    const uint8_t byte = Reverse ? p[Count - 1 - i] : p[i];
    // Byte i counts from the least significant end: byte 5 lands in digit 1, shifted left by 8.
    G->Digits[i / 4] |= static_cast<u32>(byte) << (8 * (i % 4));
  }
  G->SignedSize = mp::Trim(G->Digits, (Count + 3) / 4);
}

void gtopb(const TGiantInt* G, void* Dest, int32_t Count, bool Reverse) {
  if (Count > 4 * kMaxDigits) Fail("Assignment overflow in gtopb");
  if (Count <= 0) return;
  const int n = Len(G);
  auto* out = static_cast<uint8_t*>(Dest);
  for (int32_t i = 0; i < Count; ++i) {
    // Positions above the number are written as zero, which pads to the fixed width; magnitude
    // bytes beyond Count are dropped without an error.
    const uint8_t byte = i / 4 < n ? static_cast<uint8_t>(G->Digits[i / 4] >> (8 * (i % 4))) : 0;
    out[Reverse ? Count - 1 - i : i] = byte;
  }
}

// ---- Inspection and sign ---------------------------------------------------------------------

bool iszero(const TGiantInt* G) { return Len(G) == 0; }

bool isone(const TGiantInt* G) { return G->SignedSize == 1 && G->Digits[0] == 1; }

bool isodd(const TGiantInt* G) { return G->SignedSize != 0 && (G->Digits[0] & 1); }

int32_t signg(const TGiantInt* G) {
  if (Len(G) == 0) return 0;
  return Negative(G) ? -1 : 1;
}

void absg(GiantInt G) {
  CountedSize(G);
  if (G->SignedSize < 0) G->SignedSize = -G->SignedSize;
}

void negg(GiantInt G) {
  CountedSize(G);
  G->SignedSize = -G->SignedSize;
}

void justg(GiantInt G) {
  const int n = Len(G);
  G->SignedSize = n == 0 ? 0 : (Negative(G) ? -n : n);
}

int32_t bytelen(const TGiantInt* G) {
  const int n = Len(G);
  return n == 0 ? 0 : (BitLength(G->Digits, n) + 7) / 8;
}

int32_t bitlen(const TGiantInt* G) {
  const int n = Len(G);
  return BitLength(G->Digits, n);
}

int32_t bitval(const TGiantInt* G, int32_t Bit) {
  if (Bit < 0 || Bit >= kGiantIntBits) Fail("Bit index out of range in bitval");
  const int n = Len(G);
  if (Bit / 32 >= n) return 0;
  // Bit 31 of a digit comes back as a negative value, so callers must test for non-zero, not for
  // greater than zero.
  return static_cast<int32_t>(G->Digits[Bit / 32] & (u32{1} << (Bit % 32)));
}

// ---- Hexadecimal text ------------------------------------------------------------------------

// The digit array is little-endian bytes on every supported host, so the text is the array's
// bytes in reverse order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are read as little-endian bytes");

std::string GiantIntToHex(const TGiantInt* G, bool AddZeroByte) {
  if (!G || iszero(G) || Negative(G)) return std::string();
  std::string text = BytesToHexStr(G->Digits, 4 * CountedSize(G), true);
  // A value of 1 already starts with 00 and stays 00000001, while 80000000 becomes 0080000000.
  if (AddZeroByte && text.compare(0, 2, "00") != 0) text.insert(0, "00");
  return text;
}

void HexToGiantInt(const std::string& Hex, GiantInt G) {
  if (Hex.size() > 8u * kMaxDigits) Fail("Assignment overflow in HexToGiantInt");
  // Decoded aside first, so that a bad character leaves G as it was.
  u32 digits[kMaxDigits];
  const int32_t bytes = HexStrNeedsBytes(Hex);
  const int n = (bytes + 3) / 4;
  // The decoded bytes may fill only part of the top digit: 5 bytes take 2 digits, and the upper
  // three bytes of the second would otherwise be uninitialised.
  if (n) digits[n - 1] = 0;
  HexStrToBytes(Hex, digits, true);
  clearg(G);
  std::memcpy(G->Digits, digits, sizeof(u32) * n);
  G->SignedSize = mp::Trim(G->Digits, n);
}

}  // namespace qz
