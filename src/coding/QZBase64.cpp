#include "coding/QZBase64.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "coding/QZUtils.h"
#include "core/QZResStr.h"

namespace qz {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12-bit value as its two characters in output order, so that three input bytes become
// two loads and one 4-byte store.
struct EncodeTable {
  char pair[4096][2];
};
constexpr EncodeTable MakeEncodeTable() {
  EncodeTable t{};
  for (int v = 0; v < 4096; ++v) {
    t.pair[v][0] = kAlphabet[v >> 6];
    t.pair[v][1] = kAlphabet[v & 63];
  }
  return t;
}
constexpr EncodeTable kEncode = MakeEncodeTable();

// Character classes for the slow path.
constexpr uint8_t kWhite = 0x40;
constexpr uint8_t kPad = 0x41;
constexpr uint8_t kInvalid = 0x80;

constexpr bool IsWhite(uint8_t c) { return c <= 0x20; }

struct DecodeTables {
  uint8_t value[256];  // 0..63, or one of the classes above
  // One per position in a group of four: the character's bits already placed in the three
  // output bytes of a little-endian word; kBadBits marks anything outside the alphabet, so one
  // OR over a group tells whether all four were plain alphabet characters.
  uint32_t pos[4][256];
};
constexpr uint32_t kBadBits = 0xFF000000u;
constexpr DecodeTables MakeDecodeTables() {
  DecodeTables t{};
  for (int c = 0; c < 256; ++c) {
    t.value[c] = IsWhite(static_cast<uint8_t>(c)) ? kWhite : (c == '=' ? kPad : kInvalid);
    for (int p = 0; p < 4; ++p) t.pos[p][c] = kBadBits;
  }
  for (uint32_t v = 0; v < 64; ++v) {
    const uint8_t c = static_cast<uint8_t>(kAlphabet[v]);
    t.value[c] = static_cast<uint8_t>(v);
    // Group p q r s gives (p << 2 | q >> 4), ((q & 15) << 4 | r >> 2), ((r & 3) << 6 | s).
    t.pos[0][c] = v << 2;
    t.pos[1][c] = (v >> 4) | ((v & 15) << 12);
    t.pos[2][c] = ((v >> 2) << 8) | ((v & 3) << 22);
    t.pos[3][c] = v << 16;
  }
  return t;
}
constexpr DecodeTables kDecode = MakeDecodeTables();

[[noreturn]] void RaiseInvalidChar(uint8_t c) {
  throw ErrorBase64(Format(sBase64InvalidChar.Text(), {static_cast<unsigned>(c)}));
}

inline uint32_t GroupWord(const uint8_t* s) {
  return kDecode.pos[0][s[0]] | kDecode.pos[1][s[1]] | kDecode.pos[2][s[2]] | kDecode.pos[3][s[3]];
}

inline void StoreGroupPair(uint8_t* out, uint32_t w1, uint32_t w2) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t v = static_cast<uint64_t>(w1) | (static_cast<uint64_t>(w2) << 24);
    std::memcpy(out, &v, 6);
  } else {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(w1 >> (8 * i));
    for (int i = 0; i < 3; ++i) out[3 + i] = static_cast<uint8_t>(w2 >> (8 * i));
  }
}

// The fast path of both decoders: whole groups of plain alphabet characters, two at a time,
// then one. True when a single group was taken (more may follow); false when the next group
// needs the careful path (whitespace, padding, a bad character, or the end).
[[gnu::always_inline]] inline bool TakePlainGroups(const uint8_t*& in, const uint8_t* end, uint8_t*& out) {
  while (end - in >= 8) {
    const uint32_t w1 = GroupWord(in);
    const uint32_t w2 = GroupWord(in + 4);
    if ((w1 | w2) & kBadBits) break;
    StoreGroupPair(out, w1, w2);
    in += 8;
    out += 6;
  }
  if (end - in >= 4) {
    const uint32_t w = GroupWord(in);
    if ((w & kBadBits) == 0) {
      out[0] = static_cast<uint8_t>(w);
      out[1] = static_cast<uint8_t>(w >> 8);
      out[2] = static_cast<uint8_t>(w >> 16);
      in += 4;
      out += 3;
      return true;
    }
  }
  return false;
}

// Number of bytes in [p, end) that are not whitespace, eight at a time: adding 0x5F to each
// byte's low seven bits sets its top bit exactly when they are 0x21 or more (no carry leaves a
// byte), so a byte is whitespace when neither that bit nor its own top bit is set.
uint64_t CountNonWhite(const uint8_t* p, const uint8_t* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  uint64_t white = 0;
  const size_t len = static_cast<size_t>(end - p);
  for (; end - p >= 8; p += 8) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    const uint64_t t = (x & (kOnes * 0x7F)) + kOnes * 0x5F;
    // One bit per whitespace byte, summed by a multiply (no popcount in the base instruction set).
    white += (((~(t | x) & (kOnes * 0x80)) >> 7) * kOnes) >> 56;
  }
  for (; p < end; ++p) white += IsWhite(*p);
  return len - white;
}

// Where the trailing padding starts: the padding is every "=" of the text's tail of "=" and
// whitespace. Whitespace is ignored wherever it stands, between the "=" too; counting only the
// "=" after the last whitespace would announce bytes that the text does not hold.
const uint8_t* PaddingStart(const uint8_t* text, const uint8_t* end, uint32_t& padding) {
  padding = 0;
  const uint8_t* p = end;
  for (; p > text; --p) {
    if (p[-1] == '=')
      ++padding;
    else if (!IsWhite(p[-1]))
      break;
  }
  return p;
}

}  // namespace

uint32_t Base64EncodedSize(uint32_t Size) {
  const uint64_t n = (static_cast<uint64_t>(Size) + 2) / 3 * 4;
  if (n > UINT32_MAX) throw ErrorBase64(Format("Base64 input too large: %u bytes", {Size}));
  return static_cast<uint32_t>(n);
}

bool Base64Encode(const void* Data, uint32_t Size, void* Output, uint32_t Capacity, uint32_t& Produced) {
  if (Size == 0) {
    Produced = 0;
    return true;
  }
  Produced = Base64EncodedSize(Size);
  if (Produced > Capacity) return false;
  const uint8_t* in = static_cast<const uint8_t*>(Data);
  char* out = static_cast<char*>(Output);
  size_t left = Size;
  // Six bytes to eight characters per step, loading eight (so two bytes of slack must remain).
  while (left >= 8) {
    uint64_t x;
    std::memcpy(&x, in, 8);
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    const uint32_t g1 = static_cast<uint32_t>(x >> 40);
    const uint32_t g2 = static_cast<uint32_t>(x >> 16) & 0xFFFFFF;
    std::memcpy(out, kEncode.pair[g1 >> 12], 2);
    std::memcpy(out + 2, kEncode.pair[g1 & 0xFFF], 2);
    std::memcpy(out + 4, kEncode.pair[g2 >> 12], 2);
    std::memcpy(out + 6, kEncode.pair[g2 & 0xFFF], 2);
    in += 6;
    out += 8;
    left -= 6;
  }
  for (; left >= 3; left -= 3, in += 3, out += 4) {
    const uint32_t g = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, kEncode.pair[g >> 12], 2);
    std::memcpy(out + 2, kEncode.pair[g & 0xFFF], 2);
  }
  if (left > 0) {
    const uint32_t g = (uint32_t{in[0]} << 16) | (left == 2 ? uint32_t{in[1]} << 8 : 0);
    std::memcpy(out, kEncode.pair[g >> 12], 2);
    out[2] = left == 2 ? kAlphabet[(g >> 6) & 63] : '=';
    out[3] = '=';
  }
  return true;
}

uint32_t Base64DecodedSize(const void* Text, uint32_t Size, uint32_t& Padding) {
  Padding = 0;
  if (Text == nullptr || Size == 0) return 0;
  const uint8_t* text = static_cast<const uint8_t*>(Text);
  const uint8_t* data_end = PaddingStart(text, text + Size, Padding);
  return static_cast<uint32_t>(CountNonWhite(text, data_end) * 6 / 8);
}

bool Base64Decode(const void* Text, uint32_t Size, void* Output, uint32_t Capacity, uint32_t& Produced) {
  Produced = 0;
  if (Text == nullptr || Size == 0) return true;
  const uint8_t* in = static_cast<const uint8_t*>(Text);
  uint32_t padding;
  const uint8_t* end = PaddingStart(in, in + Size, padding);
  // The data before the padding decodes to at most 3/4 of its length; only when the caller's
  // buffer is smaller than that is the exact length needed before writing.
  const uint64_t bound = static_cast<uint64_t>(end - in) * 6 / 8;
  if (bound > Capacity) {
    Produced = static_cast<uint32_t>(CountNonWhite(in, end) * 6 / 8);
    if (Produced > Capacity) return false;
  }
  uint8_t* const first = static_cast<uint8_t*>(Output);
  uint8_t* out = first;
  for (;;) {
    if (TakePlainGroups(in, end, out)) continue;
    // Whitespace between groups (line ends of 64- or 76-character lines): skip it and go back to
    // whole groups.
    if (in < end && IsWhite(*in)) {
      do ++in;
      while (in < end && IsWhite(*in));
      continue;
    }
    // One group character by character, skipping whitespace; or the final partial group.
    uint32_t acc = 0;
    int n = 0;
    while (n < 4 && in < end) {
      const uint8_t c = *in++;
      const uint8_t v = kDecode.value[c];
      if (v < 64) {
        acc = (acc << 6) | v;
        ++n;
      } else if (v != kWhite) {
        RaiseInvalidChar(c);  // also an "=" with data after it
      }
    }
    if (n == 4) {
      out[0] = static_cast<uint8_t>(acc >> 16);
      out[1] = static_cast<uint8_t>(acc >> 8);
      out[2] = static_cast<uint8_t>(acc);
      out += 3;
      continue;
    }
    // A final group of two or three values gives one or two bytes; the bits that do not fill a
    // byte are dropped, and a lone value gives none.
    if (n == 2) {
      *out++ = static_cast<uint8_t>(acc >> 4);
    } else if (n == 3) {
      out[0] = static_cast<uint8_t>(acc >> 10);
      out[1] = static_cast<uint8_t>(acc >> 2);
      out += 2;
    }
    break;
  }
  Produced = static_cast<uint32_t>(out - first);
  return true;
}

std::string Base64EncodeHexString(const std::string& Hex) {
  if (Hex.empty()) return std::string();
  std::string bytes((Hex.size() + 1) / 2, '\0');
  detail::HexDecode(Hex.data(), Hex.size(), false, reinterpret_cast<uint8_t*>(bytes.data()));
  if (bytes.size() > UINT32_MAX) throw ErrorBase64(Format("Base64 input too large: %u bytes", {bytes.size()}));
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  std::string out(Base64EncodedSize(size), '\0');
  uint32_t produced;
  if (!Base64Encode(bytes.data(), size, out.data(), static_cast<uint32_t>(out.size()), produced)) return std::string();
  return out;
}

std::string Base64DecodeString(const std::string& S) {
  if (S.empty()) return std::string();
  if (S.size() > UINT32_MAX) throw ErrorBase64(Format("Base64 input too large: %u bytes", {S.size()}));
  const uint32_t size = static_cast<uint32_t>(S.size());
  uint32_t padding;
  std::string bytes(Base64DecodedSize(S.data(), size, padding), '\0');
  uint32_t produced;
  Base64Decode(S.data(), size, bytes.data(), static_cast<uint32_t>(bytes.size()), produced);
  return StrToHexStr(bytes.substr(0, produced));
}

// ---- In pieces ------------------------------------------------------------------------------

namespace {

// Base64Encode over any count of bytes that is a multiple of three (so no padding is written).
void EncodeWholeGroups(const uint8_t* in, size_t size, std::string& out) {
  constexpr size_t kSlice = size_t{3} << 28;  // keeps each call's text within 32 bits
  while (size != 0) {
    const size_t n = std::min(size, kSlice);
    const size_t at = out.size();
    out.resize(at + n / 3 * 4);
    uint32_t produced;
    Base64Encode(in, static_cast<uint32_t>(n), out.data() + at, static_cast<uint32_t>(n / 3 * 4), produced);
    in += n;
    size -= n;
  }
}

}  // namespace

void TBase64Encoder::Update(const void* Data, size_t Size, std::string& Out) {
  const uint8_t* in = static_cast<const uint8_t*>(Data);
  if (in == nullptr || Size == 0) return;
  if (carried_ != 0) {
    while (carried_ < 2 && Size != 0) carry_[carried_++] = *in++, --Size;
    if (Size == 0) return;
    const uint8_t group[3] = {carry_[0], carry_[1], *in++};
    --Size;
    carried_ = 0;
    EncodeWholeGroups(group, 3, Out);
  }
  const size_t whole = Size / 3 * 3;
  EncodeWholeGroups(in, whole, Out);
  for (size_t i = whole; i < Size; ++i) carry_[carried_++] = in[i];
}

void TBase64Encoder::Finish(std::string& Out) {
  if (carried_ != 0) {
    const size_t at = Out.size();
    Out.resize(at + 4);
    uint32_t produced;
    Base64Encode(carry_, static_cast<uint32_t>(carried_), Out.data() + at, 4, produced);
  }
  carried_ = 0;
}

void TBase64Decoder::Update(const void* Text, size_t Size, std::string& Out) {
  const uint8_t* in = static_cast<const uint8_t*>(Text);
  if (in == nullptr || Size == 0) return;
  const uint8_t* const end = in + Size;
  const size_t at = Out.size();
  Out.resize(at + Size / 4 * 3 + 3);  // the carried values and the piece give at most this
  uint8_t* out = reinterpret_cast<uint8_t*>(Out.data()) + at;
  try {
    while (in < end) {
      if (padding_) {
        if (*in != '=' && !IsWhite(*in)) RaiseInvalidChar('=');  // an "=" with data after it
        ++in;
        continue;
      }
      if (values_ == 0) {
        if (TakePlainGroups(in, end, out)) continue;
        if (in == end) break;
      }
      const uint8_t c = *in++;
      const uint8_t v = kDecode.value[c];
      if (v < 64) {
        acc_ = (acc_ << 6) | v;
        if (++values_ == 4) {
          out[0] = static_cast<uint8_t>(acc_ >> 16);
          out[1] = static_cast<uint8_t>(acc_ >> 8);
          out[2] = static_cast<uint8_t>(acc_);
          out += 3;
          acc_ = 0;
          values_ = 0;
        }
      } else if (v == kPad) {
        padding_ = true;
      } else if (v != kWhite) {
        RaiseInvalidChar(c);
      }
    }
  } catch (...) {
    Out.resize(static_cast<size_t>(out - reinterpret_cast<uint8_t*>(Out.data())));
    acc_ = 0, values_ = 0, padding_ = false;
    throw;
  }
  Out.resize(static_cast<size_t>(out - reinterpret_cast<uint8_t*>(Out.data())));
}

void TBase64Decoder::Finish(std::string& Out) {
  // As Base64Decode's final group: the bits that do not fill a byte are dropped.
  if (values_ == 2) {
    Out += static_cast<char>(acc_ >> 4);
  } else if (values_ == 3) {
    Out += static_cast<char>(acc_ >> 10);
    Out += static_cast<char>(acc_ >> 2);
  }
  acc_ = 0, values_ = 0, padding_ = false;
}

QZ_IMPLEMENT_COMPONENT(TQZ_Base64Coding, TQZ_Coding) {}

TQZ_Base64Coding::TQZ_Base64Coding(TComponent* AOwner) : TQZ_Coding(AOwner) {
  GetAbout().SetProductName("Base64 coding");
}

void TQZ_Base64Coding::SetCodeInPlace(bool) {}

void TQZ_Base64Coding::DoEncode(const void* Input, uint32_t InSize, void* Output, uint32_t OutCapacity,
                                uint32_t& Produced) {
  Base64Encode(Input, InSize, Output, OutCapacity, Produced);
}

void TQZ_Base64Coding::DoDecode(const void* Input, uint32_t InSize, void* Output, uint32_t OutCapacity,
                                uint32_t& Produced) {
  Base64Decode(Input, InSize, Output, OutCapacity, Produced);
}

uint32_t TQZ_Base64Coding::CalcEncodedSize(const void*, uint32_t Size) { return Base64EncodedSize(Size); }

uint32_t TQZ_Base64Coding::CalcDecodedSize(const void* Data, uint32_t Size) {
  uint32_t padding;
  return Base64DecodedSize(Data, Size, padding);
}

}  // namespace qz
