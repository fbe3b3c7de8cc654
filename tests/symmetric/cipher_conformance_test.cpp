// One row per cipher component: its vectors through the frame, its key limits and their
// messages, every mode against an independent implementation, and the many-block paths against
// the block-by-block walk.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/rc2.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;
using test::VectorRecord;

using Bytes = std::string;

// An independent implementation of one cipher in one mode; `bits` is RC2's effective bits.
using Oracle = std::function<Bytes(TCipherMode, const Bytes& key, uint32_t bits, const Bytes& iv, const Bytes& data,
                                   bool encrypt)>;

const unsigned char* U(const Bytes& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(Bytes& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// OpenSSL's low-level interface has the same four modes for each of its ciphers; `Set` installs
// the key, `Ecb`/`Cbc`/`Cfb`/`Ofb` are its functions for that cipher.
template <typename Key, typename Set, typename Ecb, typename Cbc, typename Cfb, typename Ofb>
Oracle OpenSSLOracle(Set set, Ecb ecb, Cbc cbc, Cfb cfb, Ofb ofb, int encFlag, int decFlag) {
  return [=](TCipherMode mode, const Bytes& key, uint32_t bits, const Bytes& iv, const Bytes& data, bool encrypt) {
    Key k;
    set(&k, key, bits);
    Bytes out = data;
    Bytes ivec = iv;
    const int flag = encrypt ? encFlag : decFlag;
    const long whole = long(data.size() / 8 * 8);
    int num = 0;
    switch (mode) {
      case cmECB:
        for (long o = 0; o < whole; o += 8) ecb(U(data) + o, U(out) + o, &k, flag);
        break;
      case cmCBC:
        if (whole) cbc(U(data), U(out), whole, &k, U(ivec), flag);
        break;
      case cmCFB:
        cfb(U(data), U(out), long(data.size()), &k, U(ivec), &num, flag);
        break;
      case cmOFB:
        ofb(U(data), U(out), long(data.size()), &k, U(ivec), &num);
        break;
    }
    return out;
  };
}

Bytes CryptoPPIdea(TCipherMode mode, const Bytes& key, uint32_t, const Bytes& iv, const Bytes& data, bool encrypt) {
  using namespace CryptoPP;
  Bytes out = data;
  const size_t whole = mode == cmECB || mode == cmCBC ? data.size() / 8 * 8 : data.size();
  if (whole == 0) return out;
  auto run = [&](auto&& cipher) { cipher.ProcessData(U(out), U(data), whole); };
  const size_t kl = key.size();
  switch (mode) {
    case cmECB:
      if (encrypt) run(ECB_Mode<IDEA>::Encryption(U(key), kl));
      else run(ECB_Mode<IDEA>::Decryption(U(key), kl));
      break;
    case cmCBC:
      if (encrypt) run(CBC_Mode<IDEA>::Encryption(U(key), kl, U(iv)));
      else run(CBC_Mode<IDEA>::Decryption(U(key), kl, U(iv)));
      break;
    case cmCFB:
      if (encrypt) run(CFB_Mode<IDEA>::Encryption(U(key), kl, U(iv)));
      else run(CFB_Mode<IDEA>::Decryption(U(key), kl, U(iv)));
      break;
    case cmOFB:
      run(OFB_Mode<IDEA>::Encryption(U(key), kl, U(iv)));
      break;
  }
  return out;
}

struct Cipher {
  const char* name;
  std::function<std::unique_ptr<TQZ_SymmCryptography>()> make;
  const char* vectors;
  const char* productName;
  uint32_t minKey, maxKey, extKeyBytes;
  uint32_t oracleMinKey, oracleMaxKey;  // key lengths on which the oracle is defined the same way
  Oracle oracle;
};

template <typename T>
std::function<std::unique_ptr<TQZ_SymmCryptography>()> Maker() {
  return [] { return std::make_unique<T>(nullptr); };
}

const Cipher kCiphers[] = {
    {"Blowfish", Maker<TQZ_BFCryptography>(), "blowfish.txt", "Blowfish cryptography", 0, 72, 4168,
     // OpenSSL reads a byte of an empty key, so its empty key is not this library's.
     1, 72,
     OpenSSLOracle<BF_KEY>([](BF_KEY* k, const Bytes& key, uint32_t) { BF_set_key(k, int(key.size()), U(key)); },
                           BF_ecb_encrypt, BF_cbc_encrypt, BF_cfb64_encrypt, BF_ofb64_encrypt, BF_ENCRYPT,
                           BF_DECRYPT)},
    {"CAST", Maker<TQZ_CASTCryptography>(), "cast128.txt", "CAST cryptography", 0, 16, 128,
     // OpenSSL follows RFC 2144's 12 rounds for keys of 10 bytes or fewer.
     11, 16,
     OpenSSLOracle<CAST_KEY>([](CAST_KEY* k, const Bytes& key, uint32_t) { CAST_set_key(k, int(key.size()), U(key)); },
                             CAST_ecb_encrypt, CAST_cbc_encrypt, CAST_cfb64_encrypt, CAST_ofb64_encrypt,
                             CAST_ENCRYPT, CAST_DECRYPT)},
    {"IDEA", Maker<TQZ_IDEACryptography>(), "idea.txt", "IDEA cryptography", 16, 16, 212, 16, 16, CryptoPPIdea},
    {"RC2", Maker<TQZ_RC2Cryptography>(), "rc2.txt", "RC2 cryptography", 1, 128, 128, 1, 128,
     OpenSSLOracle<RC2_KEY>(
         [](RC2_KEY* k, const Bytes& key, uint32_t bits) { RC2_set_key(k, int(key.size()), U(key), int(bits)); },
         RC2_ecb_encrypt, RC2_cbc_encrypt, RC2_cfb64_encrypt, RC2_ofb64_encrypt, RC2_ENCRYPT, RC2_DECRYPT)},
};

// Test names and failure messages show the cipher's name, not the row's bytes.
void PrintTo(const Cipher& c, std::ostream* os) { *os << c.name; }

class CipherConformance : public ::testing::TestWithParam<Cipher> {};

INSTANTIATE_TEST_SUITE_P(All, CipherConformance, ::testing::ValuesIn(kCiphers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CipherConformance, VectorsThroughTheComponent) {
  const Cipher& p = GetParam();
  auto c = p.make();
  test::ForEachVector(p.vectors, [&](const VectorRecord& r) {
    if (r.Has("iterations")) {  // CAST's maintenance test runs on the core
      for (const char* a : {"iterations", "a_in", "b_in", "a_out", "b_out"}) (void)r.Text(a);
      return;
    }
    if (r.Has("effbits")) static_cast<TQZ_RC2Cryptography&>(*c).SetEffectiveBits(uint32_t(r.Number("effbits")));
    c->SetKeyHexStr(ToHex(r.Bytes("key")));
    const std::string pt = ToHex(r.Bytes("pt")), ct = ToHex(r.Bytes("ct"));
    EXPECT_EQ(c->EncryptHexString(pt), ct);
    EXPECT_EQ(c->DecryptHexString(ct), pt);
  });
}

TEST_P(CipherConformance, KeyLimitsAndTheirMessages) {
  const Cipher& p = GetParam();
  auto c = p.make();
  EXPECT_EQ(c->GetKeyMinByteLen(), p.minKey);
  EXPECT_EQ(c->GetKeyMaxByteLen(), p.maxKey);
  EXPECT_EQ(c->GetAbout().GetProductName(), p.productName);
  const Bytes good(p.maxKey, '\x42');
  c->SetUserKey(good.data(), p.maxKey);
  const std::string ext = c->GetExtKeyHexStr();
  EXPECT_EQ(ext.size(), 2u * p.extKeyBytes);

  const Bytes tooLong(p.maxKey + 1, '\x01');
  try {
    c->SetUserKey(tooLong.data(), p.maxKey + 1);
    ADD_FAILURE() << "a key of " << p.maxKey + 1 << " bytes was accepted";
  } catch (const ErrorCipher& e) {
    EXPECT_EQ(std::string(e.what()), "Key too long: " + std::to_string(p.maxKey + 1) +
                                         " bytes, must not exceed " + std::to_string(p.maxKey) + " bytes");
  }
  if (p.minKey > 0) {
    try {
      c->SetUserKey(tooLong.data(), p.minKey - 1);
      ADD_FAILURE() << "a key of " << p.minKey - 1 << " bytes was accepted";
    } catch (const ErrorCipher& e) {
      EXPECT_EQ(std::string(e.what()), "Key too short: " + std::to_string(p.minKey - 1) +
                                           " bytes, must be at least " + std::to_string(p.minKey) + " bytes");
    }
  }
  EXPECT_EQ(c->GetKeyHexStr(), ToHex(good));  // the old key stays
  EXPECT_EQ(c->GetExtKeyHexStr(), ext);
}

// Every mode, random keys of every length the oracle shares with us, random vectors and data
// lengths (a final partial block stays as it is in ECB and CBC).
TEST_P(CipherConformance, EveryModeMatchesTheOracle) {
  const Cipher& p = GetParam();
  std::mt19937 rng(std::hash<std::string>{}(p.name));
  auto c = p.make();
  auto* rc2 = dynamic_cast<TQZ_RC2Cryptography*>(c.get());
  auto random = [&](size_t n) {
    Bytes s(n, '\0');
    for (char& ch : s) ch = char(rng());
    return s;
  };
  for (int iter = 0; iter < 400; ++iter) {
    const TCipherMode mode = TCipherMode(iter % 4);
    const uint32_t len = p.oracleMinKey + rng() % (p.oracleMaxKey - p.oracleMinKey + 1);
    const Bytes key = random(len), iv = random(8), data = random(rng() % 70);
    uint32_t bits = 0;
    if (rc2) {
      bits = 40 + rng() % 216;
      rc2->SetEffectiveBits(bits);
    }
    c->SetUserKey(key.data(), len);
    c->SetInitVector(iv.data(), 8);
    c->SetCipherMode(mode);
    SCOPED_TRACE(testing::Message() << "mode " << mode << " key " << ToHex(key) << " bits " << bits << " data "
                                    << ToHex(data));
    const Bytes expected = p.oracle(mode, key, bits, iv, data, true);
    ASSERT_EQ(c->EncryptString(data), ToHex(expected));
    ASSERT_EQ(c->DecryptHexString(ToHex(expected)), ToHex(data));
    if (mode == cmECB || mode == cmCBC) {  // the oracle's own decryption, on whole blocks
      ASSERT_EQ(ToHex(p.oracle(mode, key, bits, iv, expected, false)), ToHex(data));
    }
  }
}

// With a block event assigned the frame walks block by block; without one it takes the
// cipher's many-block paths. Both must give the same bytes.
TEST_P(CipherConformance, ManyBlockPathsEqualTheBlockByBlockWalk) {
  const Cipher& p = GetParam();
  auto fast = p.make(), slow = p.make();
  int events = 0;
  slow->OnBeforeEncryptBlock = slow->OnBeforeDecryptBlock = [&](TObject*, void*, uint32_t, uint32_t) { ++events; };
  const Bytes key(p.oracleMaxKey, '\x5C'), iv = "\x10\x32\x54\x76\x98\xBA\xDC\xFE";
  Bytes data(8 * 37 + 5, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 11 + 3);
  for (auto* c : {fast.get(), slow.get()}) {
    c->SetUserKey(key.data(), uint32_t(key.size()));
    c->SetInitVector(iv.data(), 8);
  }
  for (TCipherMode mode : {cmECB, cmCBC}) {
    fast->SetCipherMode(mode);
    slow->SetCipherMode(mode);
    const std::string ct = fast->EncryptString(data);
    EXPECT_EQ(ct, slow->EncryptString(data)) << mode;
    EXPECT_EQ(fast->DecryptHexString(ct), ToHex(data)) << mode;
    EXPECT_EQ(slow->DecryptHexString(ct), ToHex(data)) << mode;
  }
  EXPECT_EQ(events, 4 * 37);
}

}  // namespace
}  // namespace qz
