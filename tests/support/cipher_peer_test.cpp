// The peer harness itself: where two peers have the same cipher and mode they must give the
// same bytes, and each decryption must undo its encryption, so that a fault in an adapter (a
// byte order, a parameter not passed) shows here and not as a fault of the library.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "support/CipherPeer.h"
#include "support/VectorFile.h"

namespace qz::test {
namespace {

struct Pair {
  PeerCipher cipher;
  PeerMode mode;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << PeerCipherName(p.cipher) << " " << PeerModeName(p.mode); }

std::string Random(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

class CipherPeerHarness : public ::testing::TestWithParam<Pair> {};

TEST_P(CipherPeerHarness, PeersAgreeAndDecryptionUndoesEncryption) {
  const Pair p = GetParam();
  std::vector<PeerLibrary> have;
  for (PeerLibrary lib : kPeerLibraries)
    if (PeerHas(lib, p.cipher, p.mode)) have.push_back(lib);
  if (have.empty()) GTEST_SKIP() << "no peer has " << PeerCipherName(p.cipher) << " " << PeerModeName(p.mode);
  std::mt19937_64 rng(uint64_t(p.cipher) * 16 + uint64_t(p.mode));
  int compared = 0;
  for (int t = 0; t < 24; ++t) {
    PeerCall call;
    call.cipher = p.cipher;
    call.mode = p.mode;
    // A key length every peer with the cipher takes.
    uint32_t lo = 0, hi = 1u << 30;
    for (PeerLibrary lib : have) {
      lo = std::max(lo, PeerKeyLengths(lib, p.cipher).min);
      hi = std::min(hi, PeerKeyLengths(lib, p.cipher).max);
    }
    ASSERT_LE(lo, hi);
    call.key = Random(rng, lo + rng() % (hi - lo + 1));
    call.iv = Random(rng, 8);
    call.data = Random(rng, rng() % 60);
    if (p.cipher == PeerCipher::RC2) call.effectiveBits = 40 + uint32_t(rng() % 216);
    if (p.cipher == PeerCipher::RC5) call.rounds = 12;
    if (p.cipher == PeerCipher::SaferK || p.cipher == PeerCipher::SaferSK) call.rounds = 6 + int(rng() % 8);
    SCOPED_TRACE(testing::Message() << "key " << ToHex(call.key) << " data " << ToHex(call.data));
    std::optional<std::string> first;
    for (PeerLibrary lib : have) {
      SCOPED_TRACE(PeerLibraryName(lib));
      call.encrypt = true;
      const std::optional<std::string> ct = PeerRun(lib, call);
      ASSERT_TRUE(ct.has_value()) << "refused a key of " << call.key.size() << " bytes";
      ASSERT_EQ(ct->size(), call.data.size());
      if (first) {
        ASSERT_EQ(ToHex(*ct), ToHex(*first));
        ++compared;
      } else {
        first = ct;
      }
      PeerCall back = call;
      back.encrypt = false;
      back.data = *ct;
      ASSERT_EQ(ToHex(PeerRun(lib, back).value_or("(refused)")), ToHex(call.data));
    }
  }
  if (have.size() == 1) GTEST_SKIP() << "only " << PeerLibraryName(have[0]) << " has this; nothing to compare";
  EXPECT_GT(compared, 0);
}

std::vector<Pair> AllPairs() {
  std::vector<Pair> v;
  for (PeerCipher c :
       {PeerCipher::DES, PeerCipher::TripleDES, PeerCipher::Blowfish, PeerCipher::CAST128, PeerCipher::IDEA,
        PeerCipher::RC2, PeerCipher::RC5, PeerCipher::SaferK, PeerCipher::SaferSK, PeerCipher::Skipjack})
    for (PeerMode m : {PeerMode::ECB, PeerMode::CBC, PeerMode::CFB, PeerMode::OFB}) v.push_back({c, m});
  v.push_back({PeerCipher::RC4, PeerMode::Stream});
  return v;
}

INSTANTIATE_TEST_SUITE_P(All, CipherPeerHarness, ::testing::ValuesIn(AllPairs()), [](const auto& info) {
  return std::string(PeerCipherName(info.param.cipher)) + "_" + PeerModeName(info.param.mode);
});

// Known answers through every peer that has the cipher: FIPS 81's DES ECB and CBC example,
// RFC 2268's RC2 with 63 effective bits and Skipjack's published example (which Crypto++
// reads byte-reversed).
TEST(CipherPeerHarness, KnownAnswers) {
  const struct {
    PeerCipher cipher;
    PeerMode mode;
    const char *key, *iv, *pt, *ct;
    uint32_t bits;
  } rows[] = {
      {PeerCipher::DES, PeerMode::ECB, "0123456789ABCDEF", "", "4E6F772069732074", "3FA40E8A984D4815", 0},
      {PeerCipher::DES, PeerMode::CBC, "0123456789ABCDEF", "1234567890ABCDEF", "4E6F772069732074", "E5C7CDDE872BF27C",
       0},
      {PeerCipher::RC2, PeerMode::ECB, "0000000000000000", "", "0000000000000000", "EBB773F993278EFF", 63},
      {PeerCipher::Skipjack, PeerMode::ECB, "00998877665544332211", "", "33221100DDCCBBAA", "2587CAE27A12D300", 0},
  };
  for (const auto& r : rows) {
    for (PeerLibrary lib : kPeerLibraries) {
      if (!PeerHas(lib, r.cipher, r.mode)) continue;
      SCOPED_TRACE(testing::Message() << PeerLibraryName(lib) << " " << PeerCipherName(r.cipher));
      PeerCall call;
      call.cipher = r.cipher;
      call.mode = r.mode;
      call.key = FromHex(r.key);
      call.iv = FromHex(r.iv);
      call.data = FromHex(r.pt);
      if (r.bits) call.effectiveBits = r.bits;
      EXPECT_EQ(ToHex(PeerRun(lib, call).value_or("")), r.ct);
    }
  }
}

}  // namespace
}  // namespace qz::test
