// Separate components in separate threads: every kind of component, one set per thread and
// nothing shared, run by eight threads at once. Each thread's results must be those that one
// thread alone computes. The suite is also built with ThreadSanitizer (the tsan preset), which
// reports any state that the threads share without order, whether or not a result comes out
// wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qz.h"

namespace qz {
namespace {

constexpr int kThreads = 8;

// Runs work(thread) on kThreads threads released together and returns what each returned, or
// the text of what it raised.
std::vector<std::string> OnThreads(const std::function<std::string(int)>& work) {
  std::vector<std::string> results(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      try {
        results[t] = work(t);
      } catch (const std::exception& e) {
        results[t] = std::string("raised: ") + e.what();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  return results;
}

// Each thread's result equals the one computed first on this thread alone.
void ExpectAll(const std::string& expected, const std::vector<std::string>& got) {
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], expected) << "thread " << t;
}

std::string Bytes(int seed, size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed * 131 + i * 7 + (i >> 3));
  return s;
}

template <class Base>
std::vector<const TClass*> ClassesOf() {
  std::vector<const TClass*> out;
  for (const TClass* cls : RegisteredClasses())
    if (cls->CanCreate() && cls->InheritsFrom(Base::StaticClass())) out.push_back(cls);
  return out;
}

// ---- Ciphers and digests ------------------------------------------------------------------

// Every cipher class, each thread with its own instances, encrypting and decrypting several
// messages under its own key.
std::string CipherWork() {
  std::string out;
  for (const TClass* cls : ClassesOf<TQZ_SymmCryptography>()) {
    std::unique_ptr<TComponent> c(cls->Create(nullptr));
    auto& cipher = dynamic_cast<TQZ_SymmCryptography&>(*c);
    // The first of these lengths that the cipher takes (triple DES wants its whole 24 bytes).
    const std::string key = Bytes(3, 24);
    for (uint32_t len : {cipher.GetKeyMinByteLen(), 16u, 24u}) {
      if (len == 0 || len > cipher.GetKeyMaxByteLen()) continue;
      try {
        cipher.SetUserKey(key.data(), len);
        break;
      } catch (const ErrorCipher&) {
      }
    }
    if (!cipher.IsReadyToEncrypt()) return std::string(cls->Name()) + " took none of the keys";
    for (int round = 0; round < 4; ++round) {
      const std::string text = Bytes(round, 200 + 8 * round);
      const std::string ct = cipher.EncryptString(text);
      if (cipher.DecryptHexString(ct) != BytesToHexStr(text.data(), static_cast<int32_t>(text.size())))
        return std::string(cls->Name()) + " does not decrypt what it encrypted";
      out += ct.substr(0, 32);
    }
  }
  return out;
}

TEST(Threads, CiphersInSeparateThreads) {
  ASSERT_GE(ClassesOf<TQZ_SymmCryptography>().size(), 9u);
  ExpectAll(CipherWork(), OnThreads([](int) { return CipherWork(); }));
}

std::string DigestWork() {
  std::string out;
  for (const TClass* cls : ClassesOf<TQZ_Digest>()) {
    if (cls == &TQZ_HMAC::StaticClass()) continue;
    std::unique_ptr<TComponent> c(cls->Create(nullptr));
    auto& digest = dynamic_cast<TQZ_Digest&>(*c);
    for (int round = 0; round < 4; ++round) out += digest.CalcDigestOfString(Bytes(round, 100 + 64 * round));
  }
  // HMAC over its own digest component, the key changed between messages.
  TQZ_DigestSHA1 sha(nullptr);
  TQZ_HMAC mac(nullptr);
  mac.SetDigestComponent(&sha);
  for (int round = 0; round < 4; ++round) {
    mac.SetKeyText(Bytes(round + 10, 20 + 30 * round));
    out += mac.CalcDigestOfString(Bytes(round, 300));
  }
  return out;
}

TEST(Threads, DigestsAndHMACInSeparateThreads) {
  ASSERT_GE(ClassesOf<TQZ_Digest>().size(), 4u);
  ExpectAll(DigestWork(), OnThreads([](int) { return DigestWork(); }));
}

// ---- Big numbers, random numbers and primes ----------------------------------------------

// The unit's functions themselves, with the state they leave behind: the prepared divisor of
// each thread is the one that thread prepared.
std::string GiantWork(int t) {
  TGiantIntPtr m = MakeGiantInt(), x = MakeGiantInt(), e = MakeGiantInt(), r = MakeGiantInt();
  std::string out;
  for (int round = 0; round < 20; ++round) {
    HexToGiantInt(BytesToHexStr(Bytes(t * 100 + round, 64).data(), 64) + "01", m.get());  // odd, 520 bits
    HexToGiantInt(BytesToHexStr(Bytes(round, 60).data(), 60), x.get());
    HexToGiantInt("010001", e.get());
    powermodg(x.get(), e.get(), m.get());  // also prepares m
    gtog(x.get(), r.get());
    mulg(x.get(), r.get());
    iaddg(12345, r.get());
    modgnext(r.get());  // by this thread's prepared divisor
    out += GiantIntToHex(r.get(), false).substr(0, 8);
    gtog(x.get(), r.get());
    powermodg_sec(r.get(), e.get(), m.get());
    gcdg(m.get(), r.get());
    out += GiantIntToHex(r.get(), false).substr(0, 8);
  }
  if (GiantIntTemporariesInUse() != 0) out += " temporaries left in use";
  return out;
}

TEST(Threads, GiantIntegersAndThePreparedDivisorPerThread) {
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) expected.push_back(GiantWork(t));
  const std::vector<std::string> got = OnThreads(GiantWork);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], expected[t]) << "thread " << t;
}

TEST(Threads, RandomAndPrimeGeneratorsInSeparateThreads) {
  ExpectAll("", OnThreads([](int) -> std::string {
              TQZ_RandomGenerator rnd(nullptr);
              TQZ_PrimeGenerator primes(nullptr);
              primes.SetLengthBits(256);
              TGiantIntPtr copy = MakeGiantInt();
              for (int round = 0; round < 4; ++round) {
                rnd.SetLengthBits(512 + 32 * round);
                rnd.GenerateRandom();
                if (bitlen(rnd.GetRandomNumber()) != 512 + 32 * round) return "random number of the wrong length";
                primes.GenerateRandom();
                gtog(primes.GetRandomNumber(), copy.get());
                if (bitlen(copy.get()) < 256 || !isprime(copy.get(), 20))
                  return "prime generator gave " + primes.GetRandomHex();
              }
              return "";
            }));
}

// ---- RSA ---------------------------------------------------------------------------------

const TRSAKeyParts& SharedKeyText() {
  static const TRSAKeyParts key = [] {
    TQZ_PrimeGenerator gen(nullptr);
    return RSAGenerateKeyParts(1024, 65537, gen);
  }();
  return key;
}

// Each thread its own component over the same key text: signing (deterministic), verifying,
// encrypting and decrypting.
std::string RSAWork() {
  TComponent form(nullptr);
  auto* sha = new TQZ_DigestSHA1(&form);
  auto* rsa = new TQZ_RSACryptography(&form);
  AssignRSAKeyParts(*rsa, SharedKeyText());
  rsa->SetSigningDigest(sha);
  std::string out;
  for (int round = 0; round < 4; ++round) {
    const std::string message = Bytes(round, 50 + round);
    rsa->SignString(message);
    const std::string signature = rsa->GetSignatureValueHexStr();
    out += signature.substr(0, 16);
    rsa->SetSignatureToVerifyHexStr(signature);
    rsa->VerifyStringSignature(message);
    try {
      rsa->VerifyStringSignature(message + "x");
      return "a signature of another message verifies";
    } catch (const ErrorCipher&) {
    }
    const std::string ct = rsa->EncryptString(message);
    if (rsa->DecryptHexString(ct) != BytesToHexStr(message.data(), static_cast<int32_t>(message.size())))
      return "decryption does not give the message back";
  }
  return out;
}

TEST(Threads, RSASignVerifyEncryptDecryptInSeparateThreads) {
  ExpectAll(RSAWork(), OnThreads([](int) { return RSAWork(); }));
}

TEST(Threads, RSAKeyGenerationInSeparateThreads) {
  ExpectAll("", OnThreads([](int) -> std::string {
              TQZ_PrimeGenerator gen(nullptr);
              TQZ_RSACryptography rsa(nullptr);
              rsa.SetPrimeGenerator(&gen);
              for (int round = 0; round < 2; ++round) {
                rsa.GenerateKeys(64);  // 512 bits
                if (!rsa.TestKeyPair()) return "generated key fails its own test";
              }
              const TRSAKeyParts parts = RSAGenerateKeyParts(768, 65537, gen);
              TQZ_RSACryptography check(nullptr);
              AssignRSAKeyParts(check, parts);
              if (!check.TestKeyPair()) return "generated key parts fail the test";
              return "";
            }));
}

// ---- Coding, DER, certificates, persistence, registry --------------------------------------

TEST(Threads, CodingInSeparateThreads) {
  auto work = [](int) {
    TQZ_Base64Coding b64(nullptr);
    std::string out;
    for (int round = 0; round < 8; ++round) {
      const std::string text = Bytes(round, 100 + 17 * round);
      const std::string coded = b64.EncodeString(text);
      if (b64.DecodeString(coded) != text) return std::string("Base64 does not decode what it encoded");
      out += coded.substr(0, 12) + BytesToHexStr(text.data(), 4);
    }
    return out;
  };
  ExpectAll(work(0), OnThreads(work));
}

// A self-signed certificate made, signed, read back and verified by each thread's own
// components; the DER component and the node tree read the same code.
std::string CertificateWork() {
  TComponent form(nullptr);
  auto* rsa = new TQZ_RSACryptography(&form);
  AssignRSAKeyParts(*rsa, SharedKeyText());
  const std::string publicKey = RSAPublicKeyToDER(SharedKeyText());
  rsa->SetPublicKeyBitValue(BytesToHexStr(publicKey.data(), static_cast<int32_t>(publicKey.size())));
  auto* cert = new TQZ_X509Certificate(&form);
  cert->SetName("Cert1");
  cert->SetCACryptoHelper(rsa);
  cert->SetSerialNumber("0A");
  cert->GetIssuer().Add("2.5.4.3=Threads");
  cert->GetSubject().Add("2.5.4.3=Threads");
  cert->SetNotValidBefore("200101000000Z");
  cert->SetNotValidAfter("491231235959Z");
  cert->UpdateSignature();
  cert->VerifySignature();
  const std::string code = cert->GetDERCode();

  TQZ_X509Certificate back(nullptr);
  back.SetDERCode(code);
  back.VerifySignature();
  if (back.GetTBSCode() != cert->GetTBSCode()) return "the certificate reads back other fields";

  TQZ_DERComponent der(nullptr);
  der.SetDERCode(code);
  der.ParseDERCode();
  der.BuildDERCode();
  if (der.GetDERCode() != code) return "the DER component does not rebuild the code";
  return code;
}

TEST(Threads, DERAndCertificatesInSeparateThreads) {
  ExpectAll(CertificateWork(), OnThreads([](int) { return CertificateWork(); }));
}

std::string PersistenceWork() {
  TComponent owner(nullptr);
  auto* des = new TQZ_DESCryptography(&owner);
  des->SetName("DES1");
  des->SetKeyHexStr("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
  auto* rsa = new TQZ_RSACryptography(&owner);
  rsa->SetName("RSA1");
  AssignRSAKeyParts(*rsa, SharedKeyText());
  auto* gen = new TQZ_PrimeGenerator(&owner);
  gen->SetName("Primes1");
  rsa->SetPrimeGenerator(gen);
  const std::string text = ComponentToText(owner);
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  if (ComponentToText(*back) != text) return "the form does not read back as written";
  return text;
}

TEST(Threads, PersistenceInSeparateThreads) {
  ExpectAll(PersistenceWork(), OnThreads([](int) { return PersistenceWork(); }));
}

std::string RegistryWork() {
  std::string out;
  for (const char* oid : {"1.2.840.113549.1.1.1", "1.3.14.3.2.26", "1.2.840.113549.2.5", "1.3.14.3.2.7"}) {
    const TClass* cls = FindComponentClassByOID(oid);
    out += cls ? cls->Name() : "-";
    std::unique_ptr<TComponent> c(CreateComponentByOID(oid, nullptr));
    out += c ? c->ClassName() : "-";
  }
  for (const TClass* cls : RegisteredClasses()) out += cls->Name();
  return out;
}

TEST(Threads, RegistryReadFromSeparateThreads) {
  ExpectAll(RegistryWork(), OnThreads([](int) { return RegistryWork(); }));
}

}  // namespace
}  // namespace qz
