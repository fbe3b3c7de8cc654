#include "digest/QZDigestMDX.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "core/QZOID.h"
#include "core/QZOIDNames.h"
#include "digest/internal/DigestUnits.h"
#include "digest/internal/QZDigestEngines.h"
#include "digest/internal/QZMerkleDamgard.h"
#include "framework/SecureMem.h"

namespace qz {

namespace {

using std::rotl;

// ---- MD2 (RFC 1319) -------------------------------------------------------------------------

// RFC 1319, 3.2: the permutation of 0..255 built from the digits of pi.
alignas(64) constexpr uint8_t kMD2S[256] = {
    // clang-format off
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    // clang-format on
    26, 219, 153, 141, 51, 159, 17, 131, 20};

constexpr bool IsPermutation(const uint8_t (&t)[256]) {
  bool seen[256] = {};
  for (uint8_t v : t) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(IsPermutation(kMD2S), "the MD2 table must be a permutation of 0..255");

// The table widened to words, for the lookups whose result is used as a word.
struct MD2Table {
  uint32_t s[256];
  constexpr MD2Table() : s() {
    for (int i = 0; i < 256; ++i) s[i] = kMD2S[i];
  }
};
alignas(64) constexpr MD2Table kMD2W;

// Two steps of the state chain as one lookup: kMD2Pair.p[x][t] = S[S[t] ^ x]. MD2's speed is
// bounded by the chain t -> S[t] ^ x[k] -> ..., 864 dependent loads per block; with the pair
// table the chain takes one load per two steps, and the skipped step's value, needed only as
// state, is computed beside it. 64 KiB, which mostly stays in a first-level data cache.
struct MD2PairTable {
  uint8_t p[256][256];
  constexpr MD2PairTable() : p() {
    for (int x = 0; x < 256; ++x)
      for (int t = 0; t < 256; ++t) p[x][t] = kMD2S[kMD2S[t] ^ x];
  }
};
alignas(64) constexpr MD2PairTable kMD2Pair;

// State bytes kept in 32-bit words, so that no step narrows its result.
struct MD2State {
  uint32_t x[48] = {};
  uint32_t c[16] = {};
};

// RFC 1319, 3.3-3.4 for one 16-byte block: the checksum (the reference code's xor form) and
// the 18 rounds over the 48-byte state. The checksum chain is independent of the state chain,
// so the processor runs it in the latter's shadow.
//
// Each round reads one copy of the state and writes the other: updated in place, compilers
// make a step a read-modify-write of x[k] followed by a reload, which puts a store-to-load
// forwarding into the chain.
inline void MD2Block(MD2State& s, const uint8_t* m, bool updateChecksum) {
  if (updateChecksum) {
    uint32_t c[16];
    uint32_t l = s.c[15];
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) c[j] = l = s.c[j] ^ kMD2W.s[m[j] ^ l];
    std::memcpy(s.c, c, sizeof c);
  }
  uint32_t x[2][48];
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) {
    x[0][j] = s.x[j];
    x[0][16 + j] = m[j];
    x[0][32 + j] = m[j] ^ s.x[j];
  }
  uint32_t t = 0;
  for (unsigned round = 0; round < 18; round += 2) {
    for (unsigned half = 0; half < 2; ++half) {
      const uint32_t* in = x[half];
      uint32_t* out = x[half ^ 1];
      const unsigned r = round + half;
      if (r != 0) t = (t + r - 1) & 0xFF;
#pragma GCC unroll 24
      for (int k = 0; k < 48; k += 2) {
        out[k] = in[k] ^ kMD2W.s[t];
        t = kMD2Pair.p[in[k]][t] ^ in[k + 1];
        out[k + 1] = t;
      }
    }
  }
  std::memcpy(s.x, x[0], sizeof s.x);
}

// ---- MD4 (RFC 1320) and MD5 (RFC 1321) ------------------------------------------------------

// The four state words rotate one place per step; step J works on a = v[(4 - J % 4) % 4].
#define QZ_MD_WORDS(J)                 \
  constexpr int o = (4 - (J) % 4) % 4; \
  uint32_t& a = v[o];                  \
  const uint32_t b = v[(o + 1) % 4];   \
  const uint32_t c = v[(o + 2) % 4];   \
  const uint32_t d = v[(o + 3) % 4]

constexpr uint8_t kMD4Order[48] = {0, 1, 2,  3,  4, 5, 6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 0, 4, 8, 12, 1, 5,  9, 13,
                                   2, 6, 10, 14, 3, 7, 11, 15, 0, 8, 4,  12, 2,  10, 6,  14, 1, 9, 5, 13, 3, 11, 7, 15};
constexpr uint8_t kMD4Shift[12] = {3, 7, 11, 19, 3, 5, 9, 13, 3, 9, 11, 15};

template <int J>
inline __attribute__((always_inline)) void MD4Step(uint32_t (&v)[4], const uint32_t* m) {
  QZ_MD_WORDS(J);
  constexpr int s = kMD4Shift[(J / 16) * 4 + J % 4];
  const uint32_t w = m[kMD4Order[J]];
  if constexpr (J < 16) {
    a += w + (((c ^ d) & b) ^ d);
  } else if constexpr (J < 32) {
    // Majority as a sum of two disjoint terms, so that c and d are combined before b arrives.
    a += (w + 0x5A827999u) + (c & d) + (b & (c ^ d));
  } else {
    a += (w + 0x6ED9EBA1u) + (b ^ c ^ d);
  }
  a = rotl(a, s);
}

template <size_t... J>
inline __attribute__((always_inline)) void MD4Steps(uint32_t (&v)[4], const uint32_t* m, std::index_sequence<J...>) {
  (MD4Step<J>(v, m), ...);
}

struct MD4Hash {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Little;
  static constexpr size_t kStateWords = 4, kDigestWords = 4;
  static constexpr std::array<uint32_t, 4> kInit = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  static void Compress(uint32_t* state, const uint8_t* p, size_t count) {
    uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    for (; count != 0; --count, p += md::kBlockBytes) {
      uint32_t m[16];
      for (int i = 0; i < 16; ++i) m[i] = md::Load32<kOrder>(p + 4 * i);
      const uint32_t a = v[0], b = v[1], c = v[2], d = v[3];
      MD4Steps(v, m, std::make_index_sequence<48>());
      v[0] += a, v[1] += b, v[2] += c, v[3] += d;
    }
    state[0] = v[0], state[1] = v[1], state[2] = v[2], state[3] = v[3];
  }
};

// RFC 1321, 3.4: T[i] = floor(2^32 * |sin(i + 1)|).
constexpr uint32_t kMD5T[64] = {
    // clang-format off
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    // clang-format on
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr uint8_t kMD5Shift[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

constexpr int MD5Word(int j) {
  switch (j / 16) {
    case 0:
      return j;
    case 1:
      return (1 + 5 * j) % 16;
    case 2:
      return (5 + 3 * j) % 16;
    default:
      return (7 * j) % 16;
  }
}

template <int J>
inline __attribute__((always_inline)) void MD5Step(uint32_t (&v)[4], const uint8_t* p) {
  QZ_MD_WORDS(J);
  constexpr int s = kMD5Shift[(J / 16) * 4 + J % 4];
  // The word and constant go in first: they do not wait for the previous step's result.
  a += md::Load32<md::ByteOrder::Little>(p + 4 * MD5Word(J)) + kMD5T[J];
  if constexpr (J < 16) {
    a += ((c ^ d) & b) ^ d;
  } else if constexpr (J < 32) {
    // G = (b & d) | (c & ~d): the two terms share no bit, so they can be added one by one and
    // the half that does not need b goes in early.
    a += c & ~d;
    a += b & d;
  } else if constexpr (J < 48) {
    a += b ^ c ^ d;
  } else {
    a += c ^ (b | ~d);
  }
  a = rotl(a, s) + b;
}

template <size_t... J>
inline __attribute__((always_inline)) void MD5Steps(uint32_t (&v)[4], const uint8_t* p, std::index_sequence<J...>) {
  (MD5Step<J>(v, p), ...);
}

struct MD5Hash {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Little;
  static constexpr size_t kStateWords = 4, kDigestWords = 4;
  static constexpr std::array<uint32_t, 4> kInit = MD4Hash::kInit;
  static void Compress(uint32_t* state, const uint8_t* p, size_t count) {
    uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    for (; count != 0; --count, p += md::kBlockBytes) {
      const uint32_t a = v[0], b = v[1], c = v[2], d = v[3];
      MD5Steps(v, p, std::make_index_sequence<64>());
      v[0] += a, v[1] += b, v[2] += c, v[3] += d;
    }
    state[0] = v[0], state[1] = v[1], state[2] = v[2], state[3] = v[3];
  }
};

#undef QZ_MD_WORDS

}  // namespace

namespace md {
const Engine& MD4Engine() {
  static constexpr Engine engine = MakeEngine<MD4Hash>();
  return engine;
}
const Engine& MD5Engine() {
  static constexpr Engine engine = MakeEngine<MD5Hash>();
  return engine;
}
}  // namespace md

namespace {

// MD2 is not Merkle–Damgård (its padding and checksum block differ), so it buffers its own
// 16-byte blocks the same way: whole blocks where they lie, one partial block carried.
class MD2Engine {
 public:
  void Start() {
    s_ = MD2State();
    buffered_ = 0;
  }

  void Update(const void* data, size_t size) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (in == nullptr || size == 0) return;
    if (buffered_ != 0) {
      const size_t take = std::min(size, 16 - buffered_);
      std::memcpy(buffer_ + buffered_, in, take);
      buffered_ += take;
      in += take;
      size -= take;
      if (buffered_ < 16) return;
      MD2Block(s_, buffer_, true);
      buffered_ = 0;
    }
    for (; size >= 16; size -= 16, in += 16) MD2Block(s_, in, true);
    if (size != 0) {
      std::memcpy(buffer_, in, size);
      buffered_ = size;
    }
  }

  // RFC 1319, 3.1: i bytes of value i, 1 <= i <= 16; then (3.2) the checksum as a last block.
  void Finish(uint8_t* out) {
    std::memset(buffer_ + buffered_, static_cast<int>(16 - buffered_), 16 - buffered_);
    MD2Block(s_, buffer_, true);
    for (int j = 0; j < 16; ++j) buffer_[j] = static_cast<uint8_t>(s_.c[j]);
    MD2Block(s_, buffer_, false);
    for (int j = 0; j < 16; ++j) out[j] = static_cast<uint8_t>(s_.x[j]);
    Start();
  }

 private:
  MD2State s_;
  size_t buffered_ = 0;
  uint8_t buffer_[16];
};

class MD2Context final : public TDigestContext {
 public:
  MD2Context() = default;
  ~MD2Context() override { SecureWipe(&engine_, sizeof engine_); }
  void Start() override { engine_.Start(); }
  void Update(const void* Data, size_t Size) override { engine_.Update(Data, Size); }
  void Finish(void* Digest) override { engine_.Finish(static_cast<uint8_t*>(Digest)); }
  using TDigestContext::Finish;
  size_t DigestByteLen() const override { return 16; }
  size_t BlockByteLen() const override { return 16; }

 private:
  MD2Engine engine_;
};

}  // namespace

std::array<uint8_t, 16> ExtractDigestMD2(const void* Data, uint32_t DataSize) {
  MD2Engine e;
  e.Update(Data, DataSize);
  std::array<uint8_t, 16> out;
  e.Finish(out.data());
  return out;
}

std::array<uint8_t, 16> ExtractDigestMD4(const void* Data, uint32_t DataSize) {
  return md::Digest<MD4Hash>(Data, DataSize);
}

std::array<uint8_t, 16> ExtractDigestMD5(const void* Data, uint32_t DataSize) {
  return md::Digest<MD5Hash>(Data, DataSize);
}

std::unique_ptr<TDigestContext> NewMD2Context() { return std::make_unique<MD2Context>(); }
std::unique_ptr<TDigestContext> NewMD4Context() { return std::make_unique<md::Context<MD4Hash>>(); }
std::unique_ptr<TDigestContext> NewMD5Context() { return std::make_unique<md::Context<MD5Hash>>(); }

std::unique_ptr<TDigestContext> NewMDXContext(TMDXVersion Version) {
  switch (Version) {
    case dgMD2:
      return NewMD2Context();
    case dgMD4:
      return NewMD4Context();
    default:
      return NewMD5Context();
  }
}

std::array<uint8_t, 16> ExtractDigestMDX(const void* Data, uint32_t DataSize, TMDXVersion Version) {
  switch (Version) {
    case dgMD2:
      return ExtractDigestMD2(Data, DataSize);
    case dgMD4:
      return ExtractDigestMD4(Data, DataSize);
    default:
      return ExtractDigestMD5(Data, DataSize);
  }
}

// ---- The component ---------------------------------------------------------------------------

namespace {
constexpr const char* kOIDMD2 = OIDOf("md2");
constexpr const char* kOIDMD4 = OIDOf("md4");
constexpr const char* kOIDMD5 = OIDOf("md5");
}  // namespace

QZ_IMPLEMENT_COMPONENT(TQZ_DigestMDX, TQZ_Digest) {
  using T = TQZ_DigestMDX;
  b.Enumeration("Version", &T::GetVersion, &T::SetVersion, {"dgMD2", "dgMD4", "dgMD5"}, dgMD5, false).Doc =
      "The algorithm, read from and written to ObjectID (which alone is stored): dgMD2, "
      "dgMD4, or dgMD5 for any identifier other than the MD2 and MD4 ones. Default dgMD5.";
}

TQZ_DigestMDX::TQZ_DigestMDX(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest MDx");
  SetObjectID(kOIDMD5);
  SetDigestByteLen(16);
}

TMDXVersion TQZ_DigestMDX::GetVersion() const {
  const std::string& oid = GetObjectID();
  if (oid == kOIDMD2) return dgMD2;
  if (oid == kOIDMD4) return dgMD4;
  return dgMD5;
}

void TQZ_DigestMDX::SetVersion(TMDXVersion Value) {
  SetObjectID(Value == dgMD2 ? kOIDMD2 : Value == dgMD4 ? kOIDMD4 : kOIDMD5);
}

void TQZ_DigestMDX::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestMDX(Data, DataSize, GetVersion());
}

void InitializeDigestMDXUnit() {
  RegisterClass(TQZ_DigestMDX::StaticClass());
  RegisterComponentOID(kOIDMD2, TQZ_DigestMDX::StaticClass());
  RegisterComponentOID(kOIDMD4, TQZ_DigestMDX::StaticClass());
  RegisterComponentOID(kOIDMD5, TQZ_DigestMDX::StaticClass());
}

}  // namespace qz
