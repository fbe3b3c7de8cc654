// The incremental digests against the one-shot functions: every split of a short message into
// two and three pieces, random multi-piece splits of longer ones, reuse after Finish, and the
// engine's bit count past 32 bits (over a hash whose compression only records the last block,
// so that gigabytes cost nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "digest/QZDigestContext.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/internal/QZMerkleDamgard.h"

namespace qz {
namespace {

template <size_t N>
std::string Str(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

struct Algorithm {
  const char* name;
  std::function<std::unique_ptr<TDigestContext>()> make;
  std::function<std::string(const std::string&)> oneShot;
  size_t digestLen, blockLen;
};

std::vector<Algorithm> Algorithms() {
  auto u = [](const std::string& m) { return static_cast<uint32_t>(m.size()); };
  return {
      {"MD2", NewMD2Context, [u](const std::string& m) { return Str(ExtractDigestMD2(m.data(), u(m))); }, 16, 16},
      {"MD4", NewMD4Context, [u](const std::string& m) { return Str(ExtractDigestMD4(m.data(), u(m))); }, 16, 64},
      {"MD5", NewMD5Context, [u](const std::string& m) { return Str(ExtractDigestMD5(m.data(), u(m))); }, 16, 64},
      {"SHA1", NewSHA1Context, [u](const std::string& m) { return Str(ExtractDigestSHA1(m.data(), u(m))); }, 20, 64},
      {"RIPEMD160", NewRIPEMD160Context,
       [u](const std::string& m) { return Str(ExtractDigestRIPEMD160(m.data(), u(m))); }, 20, 64},
  };
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Feeds `msg` cut at the given points (ascending), then finishes.
std::string Pieces(TDigestContext& c, const std::string& msg, const std::vector<size_t>& cuts) {
  size_t at = 0;
  for (size_t cut : cuts) {
    c.Update(msg.data() + at, cut - at);
    at = cut;
  }
  c.Update(msg.data() + at, msg.size() - at);
  return c.Finish();
}

TEST(DigestIncremental, EverySplitOfAShortMessage) {
  std::mt19937 rng(1);
  // Two blocks and a bit of the 128-byte digests, so that pieces end on, before and after every
  // block boundary and in the padding's two-block zone.
  const std::string msg = RandomBytes(rng, 260);
  for (const Algorithm& a : Algorithms()) {
    SCOPED_TRACE(a.name);
    std::unique_ptr<TDigestContext> c = a.make();
    EXPECT_EQ(c->DigestByteLen(), a.digestLen);
    EXPECT_EQ(c->BlockByteLen(), a.blockLen);
    for (size_t len : {size_t{0}, size_t{15}, size_t{16}, size_t{17}, size_t{55}, size_t{56}, size_t{63}, size_t{64},
                       size_t{65}, size_t{111}, size_t{112}, size_t{128}, size_t{129}, msg.size()}) {
      const std::string m = msg.substr(0, len);
      const std::string expected = a.oneShot(m);
      for (size_t i = 0; i <= len; ++i) {
        for (size_t j = i; j <= len; ++j) {
          ASSERT_EQ(Pieces(*c, m, {i, j}), expected) << "len " << len << " cut at " << i << ", " << j;
        }
      }
    }
  }
}

TEST(DigestIncremental, RandomSplitsOfLongMessages) {
  std::mt19937 rng(2);
  for (const Algorithm& a : Algorithms()) {
    SCOPED_TRACE(a.name);
    std::unique_ptr<TDigestContext> c = a.make();
    for (int trial = 0; trial < 12; ++trial) {
      const std::string msg = RandomBytes(rng, 1000 + rng() % 70000);
      std::vector<size_t> cuts;
      // Pieces from empty to a few blocks, with now and then one large piece.
      for (size_t at = 0;;) {
        at += rng() % 8 == 0 ? rng() % 20000 : rng() % (3 * a.blockLen + 1);
        if (at >= msg.size()) break;
        cuts.push_back(at);
      }
      ASSERT_EQ(Pieces(*c, msg, cuts), a.oneShot(msg)) << "trial " << trial << ", " << cuts.size() << " pieces";
    }
  }
}

TEST(DigestIncremental, FinishStartsANewMessageAndStartForgets) {
  for (const Algorithm& a : Algorithms()) {
    SCOPED_TRACE(a.name);
    std::unique_ptr<TDigestContext> c = a.make();
    EXPECT_EQ(c->Finish(), a.oneShot(""));
    c->Update("abc", 3);
    EXPECT_EQ(c->Finish(), a.oneShot("abc"));
    EXPECT_EQ(c->Finish(), a.oneShot(""));
    c->Update("something else entirely", 20);
    c->Start();
    c->Update(nullptr, 0);
    c->Update("ab", 2);
    c->Update("c", 1);
    EXPECT_EQ(c->Finish(), a.oneShot("abc"));
  }
}

// Hashes whose compression only keeps the last block, to read the engine's bit count after more
// than 2^32 bytes: 64-bit counts of 32-bit-word hashes in both byte orders, and the 128-bit
// count of the 64-bit-word ones.
template <md::ByteOrder O, class W>
struct Recorder {
  using Word = W;
  static constexpr md::ByteOrder kOrder = O;
  static constexpr size_t kStateWords = 1, kDigestWords = 1;
  static constexpr std::array<W, 1> kInit = {0};
  static constexpr size_t kBlock = 16 * sizeof(W);
  static inline std::array<uint8_t, kBlock> last{};
  static void Compress(W* state, const uint8_t* p, size_t count) {
    std::copy(p + (count - 1) * kBlock, p + count * kBlock, last.begin());
    *state += static_cast<W>(count);
  }
};

template <class H>
void CheckCountAfter(uint64_t bytes, const std::array<uint8_t, 16>& expected) {
  md::Context<H> c;
  const std::vector<uint8_t> piece(1 << 20, 0xAB);
  uint64_t left = bytes;
  for (; left >= piece.size(); left -= piece.size()) c.Update(piece.data(), piece.size());
  c.Update(piece.data(), static_cast<size_t>(left));
  const std::string out = c.Finish();
  const size_t n = 2 * sizeof(typename H::Word);
  EXPECT_EQ(std::vector<uint8_t>(H::last.end() - n, H::last.end()),
            std::vector<uint8_t>(expected.begin() + 16 - n, expected.end()));
  // Every whole block, plus the padding's one block, or two when the count does not fit.
  const uint64_t blocks = bytes / H::kBlock + (bytes % H::kBlock + 1 > H::kBlock - n ? 2 : 1);
  const uint8_t* o = reinterpret_cast<const uint8_t*>(out.data());
  EXPECT_EQ(n == 16 ? md::Load64<H::kOrder>(o) : md::Load32<H::kOrder>(o), blocks);
}

TEST(DigestIncremental, BitCountPast32Bits) {
  // 5 GiB + 3 bytes = 0xA00000018 bits.
  const uint64_t bytes = (uint64_t{5} << 30) + 3;
  CheckCountAfter<Recorder<md::ByteOrder::Big, uint32_t>>(bytes,
                                                          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0x18});
  CheckCountAfter<Recorder<md::ByteOrder::Little, uint32_t>>(bytes,
                                                             {0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0, 0, 0, 0x0A, 0, 0, 0});
  CheckCountAfter<Recorder<md::ByteOrder::Big, uint64_t>>(bytes,
                                                          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0x18});
}

}  // namespace
}  // namespace qz
