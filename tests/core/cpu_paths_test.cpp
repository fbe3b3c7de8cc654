// Every path chosen at run time by processor feature, forced in turn through the feature mask
// and checked against an independent implementation: the same checks on every path, and a path
// this processor cannot run reported as skipped by its name.
#include <gtest/gtest.h>

#include <gmp.h>
#include <openssl/sha.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "bigint/GiantSupport.h"
#include "core/internal/CpuFeatures.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "support/CipherPeer.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoSAFER.h"

namespace qz {
namespace {

std::string Random(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

const unsigned char* B(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

void CheckSHA1() {
  std::mt19937_64 rng(1);
  // One block and many: the vector paths schedule the next block beside the rounds.
  for (size_t n : {0, 1, 55, 56, 64, 65, 119, 128, 191, 192, 256, 1000, 4097}) {
    const std::string m = Random(rng, n);
    const auto ours = ExtractDigestSHA1(m.data(), static_cast<uint32_t>(n));
    uint8_t peer[20];
    SHA1(B(m), n, peer);
    ASSERT_EQ(0, std::memcmp(ours.data(), peer, 20)) << n;
  }
}

// SHA-224/256 and SHA-384/512 on random lengths around their block sizes, and several blocks
// (odd and even counts for the two-block schedule).
void CheckSHA2() {
  std::mt19937_64 rng(3);
  for (size_t n : {0, 1, 55, 56, 64, 111, 112, 128, 129, 256, 1000, 4097}) {
    const std::string m = Random(rng, n);
    uint8_t peer[64];
    SHA224(B(m), n, peer);
    ASSERT_EQ(0, std::memcmp(ExtractDigestSHA224(m.data(), static_cast<uint32_t>(n)).data(), peer, 28)) << n;
    SHA256(B(m), n, peer);
    ASSERT_EQ(0, std::memcmp(ExtractDigestSHA256(m.data(), static_cast<uint32_t>(n)).data(), peer, 32)) << n;
    SHA384(B(m), n, peer);
    ASSERT_EQ(0, std::memcmp(ExtractDigestSHA384(m.data(), static_cast<uint32_t>(n)).data(), peer, 48)) << n;
    SHA512(B(m), n, peer);
    ASSERT_EQ(0, std::memcmp(ExtractDigestSHA512(m.data(), static_cast<uint32_t>(n)).data(), peer, 64)) << n;
  }
}

void CheckRC4() {
  std::mt19937_64 rng(2);
  for (size_t n : {1, 7, 8, 9, 255, 256, 1000, 4099}) {
    const std::string key = Random(rng, 1 + rng() % 32), data = Random(rng, n);
    RC4ExtendedKey x;
    RC4KeySetup(key.data(), static_cast<uint32_t>(key.size()), &x);
    std::string ours = data;
    RC4BlockCipher(&x, ours.data(), static_cast<uint32_t>(n));
    test::PeerCall call;
    call.cipher = test::PeerCipher::RC4;
    call.mode = test::PeerMode::Stream;
    call.key = key;
    call.data = data;
    ASSERT_EQ(ours, test::PeerRunAny(call).value_or("(refused)")) << n;
  }
}

// ECB and CBC over many blocks (the wide path takes eight at a time) against the peer.
void CheckSafer() {
  std::mt19937_64 rng(3);
  for (int rounds : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {  // decryption unrolls 6..13
    for (size_t blocks : {1, 7, 8, 9, 16, 63, 130}) {
      const std::string key = Random(rng, 16), data = Random(rng, 8 * blocks), iv = Random(rng, 8);
      SaferExtendedKey x;
      SaferKeySetup(key.data(), x.Bytes, rounds, true);
      test::PeerCall call;
      call.cipher = test::PeerCipher::SaferSK;
      call.rounds = rounds;
      call.key = key;
      call.data = data;
      const std::string peer = test::PeerRun(test::PeerLibrary::CryptoPP, call).value_or("(refused)");
      std::string ours = data;
      SaferEncryptBlocks(x.Bytes, ours.data(), static_cast<uint32_t>(blocks));
      ASSERT_EQ(ours, peer) << rounds << " rounds, " << blocks << " blocks";
      SaferDecryptBlocks(x.Bytes, ours.data(), static_cast<uint32_t>(blocks));
      ASSERT_EQ(ours, data);
      if (rounds < 6) continue;  // the component's least
      TQZ_SaferCryptography c(nullptr);
      c.SetNumRounds(rounds);
      c.SetKeyText(key);
      c.SetInitVectorText(iv);
      c.SetCipherMode(cmCBC);
      c.SetCipherInPlace(true);
      c.Encrypt(ours.data(), static_cast<uint32_t>(ours.size()));
      c.Decrypt(ours.data(), static_cast<uint32_t>(ours.size()));
      ASSERT_EQ(ours, data);
    }
  }
}

// Montgomery exponentiation runs on the multiply-accumulate kernel the features choose.
void CheckPowerMod() {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 4);
  mpz_t x, e, m, want;
  mpz_inits(x, e, m, want, nullptr);
  for (int bits : {64, 512, 1024, 2048}) {
    mpz_urandomb(m, state, bits);
    mpz_setbit(m, bits - 1);
    mpz_setbit(m, 0);
    mpz_urandomm(x, state, m);
    mpz_urandomb(e, state, bits);
    mpz_powm(want, x, e, m);
    test::Giant gx, ge, gm, gw;
    test::FromMpz(x, gx);
    test::FromMpz(e, ge);
    test::FromMpz(m, gm);
    test::FromMpz(want, gw);
    powermodg(gx, ge, gm);
    ASSERT_EQ(gx.Hex(), gw.Hex()) << bits << " bits";
  }
  mpz_clears(x, e, m, want, nullptr);
  gmp_randclear(state);
}

struct Path {
  const char* name;
  uint32_t needs;  // features the path runs on
  uint32_t masks;  // features masked to force it (those of the faster paths)
  std::function<void()> check;
};

constexpr uint32_t kSHANI = cpu::kSHA | cpu::kSSSE3 | cpu::kSSE41;
constexpr uint32_t kSHA1AVX2 = cpu::kAVX2 | cpu::kBMI1 | cpu::kBMI2;
constexpr uint32_t kWideSafer = cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI;
constexpr uint32_t kMulx = cpu::kBMI2 | cpu::kADX;
constexpr uint32_t kSHA512Vector = cpu::kAVX2 | cpu::kBMI1 | cpu::kBMI2;

void PrintTo(const Path& p, std::ostream* os) { *os << p.name; }

class DispatchedPath : public ::testing::TestWithParam<Path> {};

TEST_P(DispatchedPath, SameResultsAsThePeer) {
  const Path& p = GetParam();
  if ((cpu::Detected() & p.needs) != p.needs)
    GTEST_SKIP() << "path " << p.name << " needs " << cpu::Names(p.needs & ~cpu::Detected())
                 << ", which this processor lacks";
  // A run with QZ_CPU_MASK set (to force the slower paths) cannot run the ones it masks.
  if (!cpu::Has(p.needs))
    GTEST_SKIP() << "path " << p.name << ": " << cpu::Names(p.needs & cpu::Mask()) << " masked (QZ_CPU_MASK)";
  cpu::ScopedMask mask(p.masks);
  ASSERT_TRUE(cpu::Has(p.needs));
  p.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cpu, DispatchedPath,
    ::testing::Values(Path{"SHA1_SHANI", kSHANI, 0, CheckSHA1}, Path{"SHA1_AVX2", kSHA1AVX2, cpu::kSHA, CheckSHA1},
                      Path{"SHA1_SSSE3", cpu::kSSSE3, cpu::kSHA | kSHA1AVX2, CheckSHA1},
                      Path{"SHA1_Portable", 0, cpu::kSHA | kSHA1AVX2 | cpu::kSSSE3, CheckSHA1},
                      Path{"SHA256_SHANI", kSHANI, 0, CheckSHA2}, Path{"SHA512_AVX2", kSHA512Vector, 0, CheckSHA2},
                      Path{"SHA256_AVX2", kSHA1AVX2, cpu::kSHA, CheckSHA2},
                      Path{"SHA2_Portable", 0, cpu::kSHA | cpu::kAVX2, CheckSHA2},
                      Path{"RC4_X86_64Assembly", cpu::kX86_64, 0, CheckRC4},
                      Path{"RC4_Portable", 0, cpu::kX86_64, CheckRC4}, Path{"Safer_AVX512", kWideSafer, 0, CheckSafer},
                      Path{"Safer_Portable", 0, cpu::kAVX512VBMI, CheckSafer},
                      Path{"PowerMod_MulxAdx", kMulx, 0, CheckPowerMod},
                      Path{"PowerMod_Portable", 0, kMulx, CheckPowerMod}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CpuFeatures, MaskHidesAFeatureUntilRestored) {
  const uint32_t before = cpu::Mask();
  {
    cpu::ScopedMask all(~uint32_t{0});
    EXPECT_FALSE(cpu::Has(cpu::kX86_64 | cpu::kSSSE3));
    EXPECT_TRUE(cpu::Has(0));
  }
  EXPECT_EQ(cpu::Mask(), before);
  EXPECT_EQ(cpu::Names(cpu::kSHA | cpu::kAVX2), "sha,avx2");
}

}  // namespace
}  // namespace qz
