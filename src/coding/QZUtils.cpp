/*
 * Converts between bytes and hexadecimal text, in buffers, strings, string lists, streams and
 * files, whole or in pieces. The conversions rest on detail::HexEncode and detail::HexDecode,
 * which use tables built at compile time and, where SSE2 is available, handle sixteen bytes or
 * digits at once. Encoding gives upper case; decoding takes either case and raises EConvertError
 * on a pair with a non-digit. Text with separators is first reduced to letters and digits, so a
 * stray "G" is kept and fails once decoded. The two piecewise classes hold back what a piece
 * leaves incomplete and need Finish after the last Update.
 */
#include "coding/QZUtils.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/Streams.h"
#include "framework/Strings.h"
#include "framework/SysUtils.h"

namespace qz {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Both digits of every byte, so that encoding is one table load and one 2-byte store per byte.
struct HexPairTable {
  // Two characters without a terminating zero, so users copy exactly 2 bytes.
  char pair[256][2];
};
constexpr HexPairTable MakePairTable() {
  HexPairTable t{};
  for (int b = 0; b < 256; ++b) {
    t.pair[b][0] = kDigits[b >> 4];
    t.pair[b][1] = kDigits[b & 15];
  }
  return t;
}
constexpr HexPairTable kPairs = MakePairTable();

// Digit values placed for the high and the low nibble; kBad marks a non-digit, so that one OR
// over a run of pairs tells whether any of them was invalid.
constexpr uint16_t kBad = 0x100;
// Valid values of a pair OR to at most 0xF0 | 0x0F = 0xFF, which leaves bit 8 free for kBad and is
// why the entries are 16 bits wide. "A9" gives 0xA0 | 0x09 = 0xA9.
struct NibbleTables {
  uint16_t hi[256];
  uint16_t lo[256];
};
constexpr NibbleTables MakeNibbleTables() {
  NibbleTables t{};
  for (int c = 0; c < 256; ++c) {
    int v = -1;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    t.hi[c] = v < 0 ? kBad : static_cast<uint16_t>(v << 4);
    t.lo[c] = v < 0 ? kBad : static_cast<uint16_t>(v);
  }
  return t;
}
constexpr NibbleTables kNibbles = MakeNibbleTables();

inline uint16_t PairValue(char c0, char c1) {
  // The casts matter where char is signed: a byte from 0x80 up would otherwise index before the
  // table.
  return kNibbles.hi[static_cast<uint8_t>(c0)] | kNibbles.lo[static_cast<uint8_t>(c1)];
}

// The message shows the pair as decoded, including a zero that HexDecode supplied: a lone "G" is
// reported as 'G0'.
[[noreturn]] void RaiseBadPair(char c0, char c1) {
  const char text[2] = {c0, c1};
  throw EConvertError("'" + std::string(text, 2) + "' is not a valid integer value");
}

inline uint8_t DecodePair(char c0, char c1) {
  const uint16_t v = PairValue(c0, c1);
  if (v & kBad) RaiseBadPair(c0, c1);
  return static_cast<uint8_t>(v);
}

#if defined(__SSE2__)
// Sixteen digits to eight bytes; false (nothing stored) when any of them is not a hex digit.
inline bool DecodeSixteen(const char* hex, uint8_t* out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hex));
  // Bytes from 0x80 up are negative to the signed compares, so they fall out of both ranges.
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  // Digits are tested on v rather than on lower, because setting bit 0x20 turns the control bytes
  // 0x10 to 0x19 into '0' to '9'.
  const __m128i digit =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i alpha =
      _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
  if (_mm_movemask_epi8(_mm_or_si128(digit, alpha)) != 0xFFFF) return false;
  // The digit mask picks the subtraction for each byte: '7' gives 55 - 48 = 7, 'c' gives 99 - 87 =
  // 12.
  const __m128i nibbles = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                                       _mm_andnot_si128(digit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
  // Each 16-bit lane holds a pair, its first digit in the low byte.
  const __m128i hi = _mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4);
  const __m128i lo = _mm_srli_epi16(nibbles, 8);
  // For "4F" the lane is 0x0F04, so hi is 0x40, lo is 0x0F and the byte 0x4F. No lane exceeds
  // 0xFF, so the saturating pack changes nothing.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_or_si128(hi, lo), _mm_setzero_si128()));
  return true;
}

// Sixteen bytes to thirty-two upper-case digits.
inline void EncodeSixteen(const uint8_t* in, char* out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i mask = _mm_set1_epi8(0x0F);
  // SSE2 has no shift on single bytes; the 16-bit shift brings in bits of the neighbouring byte,
  // which the mask removes.
  const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), mask);
  const __m128i lo = _mm_and_si128(v, mask);
  const auto ascii = [](__m128i n) {
    // 'A' - '0' - 10 is 7, the gap between '9' and 'A' in ASCII: a nibble of 12 becomes 12 + 48 +
    // 7 = 67, 'C'.
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letter);
  };
  // Interleaving puts each byte's high digit before its low one; the low half of the input gives
  // the first 16 characters, the high half the other 16.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ascii(_mm_unpacklo_epi8(hi, lo)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), ascii(_mm_unpackhi_epi8(hi, lo)));
}
#endif

// Decodes `pairs` whole digit pairs from Hex into Out[0..pairs) or, when Reverse, into
// Out[pairs-1] downwards. Eight pairs at a time, checked before they are stored, so that on an
// invalid pair exactly the bytes before it have been written.
void DecodePairs(const char* Hex, size_t pairs, bool Reverse, uint8_t* Out) {
  size_t k = 0;
#if defined(__SSE2__)
  // Forward blocks are stored directly. If this stops at an invalid block, the next loop meets the
  // same block and breaks as well.
  if (!Reverse) {
    while (k + 8 <= pairs && DecodeSixteen(Hex + 2 * k, Out + k)) k += 8;
  }
#endif
  for (; k + 8 <= pairs; k += 8) {
    uint8_t tmp[8];
#if defined(__SSE2__)
    // Leaves k at the start of the failing block, so the last loop repeats it pair by pair, stores
    // the valid pairs and raises for the first bad one.
    if (!DecodeSixteen(Hex + 2 * k, tmp)) break;
#else
    uint16_t bad = 0;
    for (int i = 0; i < 8; ++i) {
      const uint16_t v = PairValue(Hex[2 * (k + i)], Hex[2 * (k + i) + 1]);
      // Value bits pile up here too and mean nothing; only the kBad bit is looked at afterwards.
      bad |= v;
      tmp[i] = static_cast<uint8_t>(v);
    }
    if (bad & kBad) break;
#endif
    if (Reverse) {
      // With 20 pairs and k = 0 the block lands in Out[12..19], its first byte in Out[19], just
      // where the last loop would put it.
      uint8_t* dst = Out + pairs - k - 8;
      for (int i = 0; i < 8; ++i) dst[i] = tmp[7 - i];
    } else {
      std::memcpy(Out + k, tmp, 8);
    }
  }
  for (; k < pairs; ++k) {
    const uint8_t b = DecodePair(Hex[2 * k], Hex[2 * k + 1]);
    Out[Reverse ? pairs - 1 - k : k] = b;
  }
}

}  // namespace

namespace detail {

// Out must hold 2 * Count characters; no terminating zero is added. Reverse turns the order of the
// bytes, not of the digits within one: 01 02 gives "0201".
void HexEncode(const uint8_t* In, size_t Count, bool Reverse, char* Out) {
  if (Reverse) {
    for (size_t i = 0; i < Count; ++i) std::memcpy(Out + 2 * i, kPairs.pair[In[Count - 1 - i]], 2);
  } else {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= Count; i += 16) EncodeSixteen(In + i, Out + 2 * i);
#endif
    for (; i < Count; ++i) std::memcpy(Out + 2 * i, kPairs.pair[In[i]], 2);
  }
}

// Out must hold (HexLen + 1) / 2 bytes. An odd length is completed with a zero digit on the side
// that depends on Reverse: "ABC" gives AB C0 forward, but is read as 0A BC and stored as BC 0A in
// reverse.
void HexDecode(const char* Hex, size_t HexLen, bool Reverse, uint8_t* Out) {
  const size_t n = (HexLen + 1) / 2;
  if (HexLen % 2 == 0) {
    DecodePairs(Hex, n, Reverse, Out);
  } else if (!Reverse) {
    // Read as if a "0" followed: the last digit is a high nibble.
    DecodePairs(Hex, n - 1, false, Out);
    Out[n - 1] = DecodePair(Hex[HexLen - 1], '0');
  } else {
    // Read as if a "0" preceded: the first digit alone is the most significant byte, stored last.
    Out[n - 1] = DecodePair('0', Hex[0]);
    DecodePairs(Hex + 1, n - 1, true, Out);
  }
}

std::string HexLinesText(const char* Hex, size_t HexLen, int32_t PairsPerLine, const char* LineEnd) {
  const size_t per_line = PairsPerLine <= 0 ? 16 : static_cast<size_t>(PairsPerLine);
  const size_t end_len = std::strlen(LineEnd);
  const size_t groups = (HexLen + 1) / 2;
  const size_t lines = (groups + per_line - 1) / per_line;
  std::string out;
  out.reserve(groups * 3 + lines * end_len);
  for (size_t g = 0; g < groups; ++g) {
    if (g % per_line != 0) out += ' ';
    // With an odd length the last group is a single character: "ABC" comes out as "AB C".
    out.append(Hex + 2 * g, 2 * g + 1 < HexLen ? 2 : 1);
    // The last line gets its line end too, and only one when it is exactly full. Without any
    // digits there is no line and no line end.
    if ((g + 1) % per_line == 0 || g + 1 == groups) out.append(LineEnd, end_len);
  }
  return out;
}

std::string KeepAlphaNumeric(const char* Text, size_t Len) {
  std::string out;
  out.reserve(Len);
  for (size_t i = 0; i < Len; ++i) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    // Letters beyond F are kept on purpose of the test's range, so that wrong text is not silently
    // shortened into valid hex.
    if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) out += static_cast<char>(c);
  }
  return out;
}

}  // namespace detail

std::string BytesToHexStr(const void* Data, int32_t Count, bool Reverse) {
  if (Data == nullptr || Count <= 0) return std::string();
  // Widened before doubling, since Count * 2 could overflow 32 bits.
  std::string out(static_cast<size_t>(Count) * 2, '\0');
  detail::HexEncode(static_cast<const uint8_t*>(Data), static_cast<size_t>(Count), Reverse, out.data());
  return out;
}

// Data must have room for HexStrNeedsBytes(Hex) bytes, as no capacity is passed.
void HexStrToBytes(const std::string& Hex, void* Data, bool Reverse) {
  if (Data == nullptr || Hex.empty()) return;
  detail::HexDecode(Hex.data(), Hex.size(), Reverse, static_cast<uint8_t*>(Data));
}

int32_t HexStrNeedsBytes(const std::string& Hex) { return static_cast<int32_t>((Hex.size() + 1) / 2); }

// Looks at the characters alone: an empty string and an odd number of digits both give true.
bool IsHexStr(const std::string& S) {
  uint16_t bad = 0;
  for (const char c : S) bad |= kNibbles.lo[static_cast<uint8_t>(c)];
  return (bad & kBad) == 0;
}

std::string BytesToStr(const void* Data, int32_t Count, bool Reverse) {
  if (Data == nullptr || Count <= 0) return std::string();
  const char* p = static_cast<const char*>(Data);
  std::string out(p, static_cast<size_t>(Count));
  if (Reverse) std::string(out.rbegin(), out.rend()).swap(out);
  return out;
}

std::string StrToHexStr(const std::string& S, bool Reverse) {
  std::string out(S.size() * 2, '\0');
  detail::HexEncode(reinterpret_cast<const uint8_t*>(S.data()), S.size(), Reverse, out.data());
  return out;
}

std::string HexStrToStr(const std::string& Hex, bool Reverse) {
  std::string out((Hex.size() + 1) / 2, '\0');
  if (!Hex.empty()) detail::HexDecode(Hex.data(), Hex.size(), Reverse, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// Reads the bytes as big-endian and uses only the last four: 01 02 gives 258, and 01 02 03 04 05
// gives 0x02030405. Shorter input is not sign-extended, so a single FF is 255, while four of them
// give -1.
int32_t BytesToInt(const void* Data, int32_t Count) {
  if (Data == nullptr || Count <= 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(Data);
  uint32_t r = 0;
  for (int32_t i = Count > 4 ? Count - 4 : 0; i < Count; ++i) r = (r << 8) | p[i];
  return static_cast<int32_t>(r);
}

int CompareBytes(const void* A, const void* B, int32_t Count) {
  if (A == nullptr || B == nullptr || Count <= 0) return 0;
  const int c = std::memcmp(A, B, static_cast<size_t>(Count));
  // memcmp promises only the sign of its result; this narrows it to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The buffers must not overlap: reversing 1 2 3 onto itself would give 3 2 3, the first byte being
// overwritten before it is read.
void CopyReverse(const void* Source, void* Dest, int32_t Count) {
  if (Source == nullptr || Dest == nullptr || Count <= 0) return;
  const uint8_t* s = static_cast<const uint8_t*>(Source);
  uint8_t* d = static_cast<uint8_t*>(Dest);
  for (int32_t i = 0; i < Count; ++i) d[i] = s[Count - 1 - i];
}

void BytesToHexStrings(const void* Data, int32_t Count, TStrings& Strings, int32_t PairsPerLine) {
  HexStrToHexStrings(BytesToHexStr(Data, Count), Strings, PairsPerLine);
}

void HexStrToHexStrings(const std::string& Hex, TStrings& Strings, int32_t PairsPerLine) {
  const size_t per_line = PairsPerLine <= 0 ? 16 : static_cast<size_t>(PairsPerLine);
  Strings.BeginUpdate();
  Strings.Clear();
  // Line by line: the characters are not validated, so a line end among them is just data.
  for (size_t first = 0; first < Hex.size(); first += 2 * per_line) {
    // Each item takes two digits per pair, so 40 digits at 16 pairs a line make items of 32 and 8
    // digits.
    const size_t len = std::min(Hex.size() - first, 2 * per_line);
    Strings.Add(detail::HexLinesText(Hex.data() + first, len, static_cast<int32_t>(per_line), ""));
  }
  Strings.EndUpdate();
}

// Lines are joined after filtering, so a pair split over two of them comes together again: "A" and
// "B" give "AB".
std::string HexStringsToHexStr(const TStrings& Strings) {
  std::string out;
  for (const std::string& line : Strings.Lines()) out += detail::KeepAlphaNumeric(line.data(), line.size());
  return out;
}

bool AreHexLines(const TStrings& Strings) {
  for (const std::string& line : Strings.Lines()) {
    for (const char ch : line) {
      const unsigned char c = static_cast<unsigned char>(ch);
      // Accepts control bytes 1 to 32, colons and hex digits, but not a zero byte. Digits are not
      // counted, and a list without lines passes.
      if (!((c >= 1 && c <= 32) || c == ':' || (kNibbles.lo[c] & kBad) == 0)) return false;
    }
  }
  return true;
}

THexLinesEncoder::THexLinesEncoder(int32_t PairsPerLine, std::string LineEnd)
    : perLine_(PairsPerLine <= 0 ? 16 : static_cast<size_t>(PairsPerLine)), lineEnd_(std::move(LineEnd)) {}

// The count must be at least 1, or the size below would wrap around. A line of 16 bytes takes 3 *
// 16 - 1 = 47 characters before its line end.
void THexLinesEncoder::Line(const uint8_t* bytes, size_t count, std::string& Out) const {
  const size_t at = Out.size();
  Out.resize(at + 3 * count - 1);
  char* out = Out.data() + at;
  char hex[2 * 256];
  for (size_t first = 0; first < count;) {
    // Encoded a few hundred bytes at a time, so a long line needs no buffer of its size.
    const size_t n = std::min<size_t>(count - first, 256);
    detail::HexEncode(bytes + first, n, false, hex);
    for (size_t i = 0; i < n; ++i, out += 3) {
      // The separator goes into the gap left after the previous pair, so neither the first nor the
      // last pair of the line has one on its outer side.
      if (first + i != 0) out[-1] = ' ';
      std::memcpy(out, hex + 2 * i, 2);
    }
    first += n;
  }
  Out += lineEnd_;
}

void THexLinesEncoder::Update(const void* Data, size_t Size, std::string& Out) {
  const uint8_t* in = static_cast<const uint8_t*>(Data);
  if (in == nullptr || Size == 0) return;
  // Between calls carry_ holds less than one full line. With 16 pairs a line, 10 bytes carried and
  // 30 arriving, 6 complete the first line, 16 make a second and 8 are carried on.
  if (!carry_.empty()) {
    const size_t take = std::min(Size, perLine_ - carry_.size());
    carry_.append(reinterpret_cast<const char*>(in), take);
    in += take;
    Size -= take;
    if (carry_.size() < perLine_) return;
    Line(reinterpret_cast<const uint8_t*>(carry_.data()), perLine_, Out);
    carry_.clear();
  }
  Out.reserve(Out.size() + Size / perLine_ * (3 * perLine_ + lineEnd_.size()));
  for (; Size >= perLine_; in += perLine_, Size -= perLine_) Line(in, perLine_, Out);
  carry_.assign(reinterpret_cast<const char*>(in), Size);
}

void THexLinesEncoder::Finish(std::string& Out) {
  // The short last line gets its line end as well; input that ended on a full line adds nothing
  // here.
  if (!carry_.empty()) Line(reinterpret_cast<const uint8_t*>(carry_.data()), carry_.size(), Out);
  carry_.clear();
}

void THexTextDecoder::Update(const void* Text, size_t Size, std::string& Out) {
  const char* in = static_cast<const char*>(Text);
  if (in == nullptr || Size == 0) return;
  // The kept characters go to a buffer the decoder keeps, so pieces cost no allocation.
  kept_.clear();
  // Zero can mark "none pending" because only letters and digits are ever kept. After "A", the
  // piece "B C" gives "ABC": AB is decoded and C waits.
  if (pending_ != 0) kept_ += pending_;
  for (size_t i = 0; i < Size; ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) kept_ += static_cast<char>(c);
  }
  pending_ = 0;
  if (kept_.size() % 2 != 0) {
    pending_ = kept_.back();
    kept_.pop_back();
  }
  if (kept_.empty()) return;
  const size_t at = Out.size();
  Out.resize(at + kept_.size() / 2);
  try {
    detail::HexDecode(kept_.data(), kept_.size(), false, reinterpret_cast<uint8_t*>(Out.data()) + at);
  } catch (...) {
    // HexDecode may have stored bytes before the bad pair; cutting Out back leaves it as it was
    // before this piece, and the waiting digit is dropped as well.
    Out.resize(at);
    pending_ = 0;
    throw;
  }
}

void THexTextDecoder::Finish(std::string& Out) {
  if (pending_ != 0) {
    const char last[1] = {pending_};
    // Cleared before decoding, so nothing stays pending even if the digit proves invalid. A last
    // "C" becomes C0, the same as for an odd length in HexDecode.
    pending_ = 0;
    uint8_t b;
    detail::HexDecode(last, 1, false, &b);
    Out += static_cast<char>(b);
  }
}

void BytesToHexStream(const void* Data, int32_t Count, bool Reverse, TStream& Stream) {
  const std::string hex = BytesToHexStr(Data, Count, Reverse);
  Stream.WriteString(detail::HexLinesText(hex.data(), hex.size(), 16, "\r\n"));
}

std::string StreamToHexStr(TStream& Stream) {
  // Rewinds first, so the whole stream is converted; HexStreamToHexStr does not rewind.
  Stream.SetPosition(0);
  return StrToHexStr(Stream.ReadRest());
}

std::string HexStreamToHexStr(TStream& Stream) {
  const std::string text = Stream.ReadRest();
  return detail::KeepAlphaNumeric(text.data(), text.size());
}

// The whole string is decoded before the write, so invalid hex raises with the stream untouched.
void HexStrToStream(TStream& Stream, const std::string& Hex) { Stream.WriteString(HexStrToStr(Hex)); }

// Only lays the characters out in lines: they are neither checked nor decoded.
void HexStrToHexStream(TStream& Stream, const std::string& Hex) {
  Stream.WriteString(detail::HexLinesText(Hex.data(), Hex.size(), 16, "\r\n"));
}

std::string LoadHexStrFromFile(const std::string& FileName) { return StrToHexStr(LoadFileToString(FileName)); }

// Takes the file as hex text and keeps its letters and digits, where LoadHexStrFromFile gives the
// hex of the file's raw bytes.
std::string LoadHexStrFromHexFile(const std::string& FileName) {
  const std::string text = LoadFileToString(FileName);
  return detail::KeepAlphaNumeric(text.data(), text.size());
}

void SaveHexStrToFile(const std::string& FileName, const std::string& Hex) {
  // Decoding comes first, so invalid hex raises before the file is opened for writing.
  SaveStringToFile(FileName, HexStrToStr(Hex));
}

void SaveHexStrToHexFile(const std::string& FileName, const std::string& Hex) {
  SaveStringToFile(FileName, detail::HexLinesText(Hex.data(), Hex.size(), 16, "\r\n"));
}

}  // namespace qz
