// PKCS #8 EncryptedPrivateKeyInfo: the keys OpenSSL encrypted under every scheme it has (kept in
// tests/vectors/pkcs8) open to the key they hold; wrong passwords and damaged bodies are
// EBadPassword; and hostile AlgorithmIdentifiers are refused with a message naming the fault.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "coding/QZPEM.h"
#include "containers/QZPKCS8.h"
#include "der/QZDER.h"
#include "support/Cli.h"
#include "support/ErrorOf.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::ErrorOf;

std::string Vector(const std::string& name) { return test::ReadFile(test::VectorPath("pkcs8/" + name)); }

// Gives the DER bytes inside plain.pem, the one key that the encrypted files must open to. EXPECT
// is used because gtest's ASSERT macros can't return from a function that yields a value; if the
// block isn't found the test is marked failed but still runs on.
std::string PlainDER() {
  TPEMBlock block;
  EXPECT_TRUE(FindPEMBlock(Vector("plain.pem"), "plain.pem", {kPEMPrivateKey}, block));
  return block.bytes;
}

// The last letter of a name matters: the test below takes 'r' to mean a DER file and anything else
// to mean PEM, so a file added here needs a .der or .pem ending that matches its content.
const char* const kOpenSSLFiles[] = {
    "v1-PBE-MD5-DES.pem",
    "v1-PBE-MD5-RC2-64.pem",
    "v1-PBE-SHA1-DES.pem",
    "v1-PBE-SHA1-RC2-64.pem",
    "v1-PBE-SHA1-2DES.pem",
    "v1-PBE-SHA1-3DES.pem",
    "v1-PBE-SHA1-RC2-128.pem",
    "v1-PBE-SHA1-RC2-40.pem",
    "v1-PBE-SHA1-RC4-128.pem",
    "v1-PBE-SHA1-RC4-40.pem",
    "v2-des.pem",
    "v2-des3.pem",
    "v2-des3-sha1.pem",
    "v2-rc2.pem",
    "v2-rc2-40-cbc.pem",
    "v2-aes-128-cbc.pem",
    "v2-aes-192-cbc.pem",
    "v2-aes-256-cbc.pem",
    "v2-aes-256-cbc-sha512.der",
};

// Takes each file through form detection, decryption with the right password, and decryption with
// one that differs only in the case of its last letter. The file name passed to DecryptKeyBytes
// comes back in quotes at the front of the error, so the expected message is built from it.
TEST(PKCS8, OpensWhatOpenSSLEncryptsAndRefusesAnotherPassword) {
  const std::string plain = PlainDER();
  const TPBELimits limits;
  for (const char* name : kOpenSSLFiles) {
    SCOPED_TRACE(name);
    const std::string text = Vector(name);
    // Stops at once on an empty file, since the checks after it would then fail for a reason
    // unrelated to the scheme under test.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(EncryptedKeyForm(text),
              name[std::string(name).size() - 1] == 'r' ? TEncryptedKeyForm::PKCS8DER : TEncryptedKeyForm::PKCS8PEM);
    EXPECT_EQ(DecryptKeyBytes(text, name, "qz-test", limits), plain);
    // Under RC4 only the structure of the plaintext can tell.
    EXPECT_EQ(ErrorOf([&] { DecryptKeyBytes(text, name, "qz-tesT", limits); }),
              "'" + std::string(name) + "': bad password or damaged file");
  }
}

// Damages a good file without touching its DER structure, so that parsing succeeds and the fault
// shows only after decryption. The shortened file at the end is the opposite case: the outer
// length no longer fits the bytes, so it is turned away before any password is tried and gets a
// different message.
TEST(PKCS8, DamagedBodiesAreBadPasswordOrDamaged) {
  std::string der = Vector("v2-aes-256-cbc-sha512.der");
  const TPBELimits limits;
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"last byte flipped", der.substr(0, der.size() - 1) + static_cast<char>(der.back() ^ 0x55)},
      // The first block holds the PrivateKeyInfo's header; damage further in lands in the key's
      // numbers, which only the key's own checks can tell (PKCS #8 has no MAC).
      {"first block flipped",
       [&] {
         TDERNode root;
         root.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size()));
         std::string d = der;
         // The encrypted body is the root's second child and ends the file, so the file size less
         // the body size is the index of its first byte: in a 100-byte file with a 64-byte body,
         // index 36. Under CBC one flipped bit there garbles the whole first plaintext block.
         d[d.size() - root.GetChild(1)->GetDataSize()] ^= 1;
         return d;
       }()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Calls the DER-level function directly, so that the exception type is checked rather than the
    // text DecryptKeyBytes puts the file name into.
    EXPECT_THROW(DecryptPrivateKeyInfo(c.bytes, "qz-test", false, limits), EBadPassword);
  }
  // A body cut short is no EncryptedPrivateKeyInfo at all.
  EXPECT_EQ(ErrorOf([&] { DecryptKeyBytes(der.substr(0, der.size() - 8), "k.der", "qz-test", limits); }),
            "'k.der': not an encrypted key");
}

// PKCS #12 derivation, which this scheme uses, tells an absent password from an empty one, so the
// flag saying it is absent has to be the same for encrypting and decrypting.
TEST(PKCS8, EncryptedKeyRoundTripsWithTheAbsentPassword) {
  const std::string plain = PlainDER();
  TPBEScheme s;
  s.Scheme = PBESchemeByName("PBE-SHA1-3DES");
  const std::string enc = EncryptPrivateKeyInfo(plain, s, "", true);
  EXPECT_TRUE(IsEncryptedPrivateKeyInfo(enc));
  EXPECT_EQ(DecryptPrivateKeyInfo(enc, "", true, TPBELimits()), plain);
  EXPECT_EQ(PrivateKeyInfoAlgorithm(plain), OIDOf("rsaEncryption"));
  EXPECT_EQ(PrivateKeyInfoAlgorithm(enc), "");
}

// ---- Hostile AlgorithmIdentifiers ---------------------------------------------------------------

std::string TLV(uint8_t tag, const std::string& content) {
  // Builds a DER element by hand, so the cases below can hold contents a proper encoder would not
  // write. Content under 128 bytes gets one length byte; longer content gets a count byte with the
  // top bit set, then the length in big-endian order. So 200 bytes give 81 C8, and 300 give 82 01
  // 2C.
  std::string len;
  if (content.size() < 0x80) {
    len = std::string(1, static_cast<char>(content.size()));
  } else {
    for (size_t n = content.size(); n; n >>= 8) len.insert(len.begin(), static_cast<char>(n & 0xFF));
    // The size is taken before the insertion, so the count leaves out the count byte itself.
    len.insert(len.begin(), static_cast<char>(0x80 | len.size()));
  }
  return std::string(1, static_cast<char>(tag)) + len + content;
}
// An empty part adds nothing to the content, which lets callers leave out an optional field by
// passing an empty string.
std::string Seq(std::initializer_list<std::string> parts) {
  std::string c;
  for (const std::string& p : parts) c += p;
  return TLV(0x30, c);
}
std::string Oid(const std::string& dotted) {
  TDERNode n;
  n.SetOIDVal(dotted);
  return n.GetDERBytes();
}
// Takes the content bytes as they are, with no check of sign or length. The cases use it for
// values the numeric overload can't write, such as FF, which is -1, or 01 followed by nine zero
// bytes, which is 2^72.
std::string Int(const std::string& bytes) { return TLV(0x02, bytes); }
// Writes the shortest non-negative INTEGER. A zero byte goes in front when the top bit would
// otherwise make the value negative: 200 becomes 00 C8, and 4000000000 becomes 00 EE 6B 28 00.
// Zero leaves the loop with no bytes and gets its single 00 the same way.
std::string Int(uint32_t v) {
  std::string b;
  for (; v; v >>= 8) b.insert(b.begin(), static_cast<char>(v & 0xFF));
  if (b.empty() || (static_cast<uint8_t>(b[0]) & 0x80)) b.insert(b.begin(), '\0');
  return Int(b);
}
std::string Oct(const std::string& bytes) { return TLV(0x04, bytes); }
// The explicit length keeps the second byte, which a plain C string constructor would take as the
// terminator.
const std::string kNull("\x05\x00", 2);
const std::string kSalt(8, 'S');

// Nests the two algorithm identifiers as PBES2 wants them, key derivation first and cipher second.
// Both arguments must already be encoded.
std::string PBES2(const std::string& kdfParams, const std::string& enc) {
  return Seq({Oid(kOIDPBES2), Seq({Seq({Oid(kOIDPBKDF2), kdfParams}), enc})});
}
// The rest follows the iteration count as encoded bytes, so a key length has to come before a PRF
// when both are given.
std::string Pbkdf2(uint32_t iter, const std::string& rest = "") { return Seq({Oct(kSalt), Int(iter), rest}); }
// The IV length is left unchecked on purpose of use: the short-IV case passes 8 bytes here to
// reach the refusal.
std::string Aes128(const std::string& iv) { return Seq({Oid(OIDOf("aes128-CBC")), Oct(iv)}); }

TEST(PBE, HostileAlgorithmIdentifiersAreRefusedNamingTheFault) {
  const std::string md5des = OIDOf("pbeWithMD5AndDES-CBC");
  const std::string rc2 = OIDOf("rc2CBC"), rc5 = OIDOf("rc5-CBC-PAD");
  const std::string iv8(8, 'I'), iv16(16, 'I');
  // Each entry is meant to fail at the point its label names, so the fields read before that point
  // have to be acceptable. The RC2 key length case, for instance, carries version 58, because
  // version 1 is refused with a message of its own. In the first entry the SEQUENCE announces 5
  // content bytes and has only one.
  const struct {
    const char* what;
    std::string alg;
    std::string error;  // the start of the message
  } kCases[] = {
      {"not DER", std::string("\x30\x05\x06", 3),
       "malformed password-based encryption parameters: the AlgorithmIdentifier is not DER"},
      {"trailing bytes", Seq({Oid(md5des), Seq({Oct(kSalt), Int(1)})}) + "x",
       "malformed password-based encryption parameters: the AlgorithmIdentifier is not DER"},
      {"not an AlgorithmIdentifier", Seq({Int(1)}),
       "malformed password-based encryption parameters: the encryption algorithm is not an AlgorithmIdentifier"},
      {"unknown identifier", Seq({Oid("1.2.3.4")}),
       "unsupported password-based encryption scheme 1.2.3.4; supported: PBES1 (pbeWithMD2AndDES-CBC, "},
      {"a digest, not a scheme", Seq({Oid(OIDOf("sha256")), kNull}),
       "unsupported password-based encryption scheme 2.16.840.1.101.3.4.2.1 (sha256); supported: "},
      {"PBES1 without parameters", Seq({Oid(md5des)}),
       "malformed password-based encryption parameters: the parameters are not SEQUENCE { salt, iterations }"},
      {"PBES1 salt not octets", Seq({Oid(md5des), Seq({Int(5), Int(1)})}),
       "malformed password-based encryption parameters: the salt is not an OCTET STRING"},
      {"iteration count 0", Seq({Oid(md5des), Seq({Oct(kSalt), Int(std::string(1, '\0'))})}),
       "malformed password-based encryption parameters: an iteration count of 0"},
      {"negative iteration count", Seq({Oid(md5des), Seq({Oct(kSalt), Int(std::string(1, '\xFF'))})}),
       "malformed password-based encryption parameters: the iteration count is not a non-negative INTEGER"},
      {"iteration count past 64 bits",
       Seq({Oid(md5des), Seq({Oct(kSalt), Int(std::string("\x01") + std::string(9, '\0'))})}),
       "an iteration count of 2^64 or more is above the limit of 2000000 (TPBELimits::MaxIterations raises it)"},
      {"PBES2 iteration count of 4e9", PBES2(Pbkdf2(4000000000u), Aes128(iv16)),
       "an iteration count of 4000000000 is above the limit of 2000000"},
      {"PBES2 with another KDF", Seq({Oid(kOIDPBES2), Seq({Seq({Oid(OIDOf("id-PBMAC1"))}), Aes128(iv16)})}),
       "unsupported key derivation function 1.2.840.113549.1.5.14 (id-PBMAC1); supported: "},
      {"PBKDF2 salt from another source", PBES2(Seq({Seq({Oid("1.2.3")}), Int(1)}), Aes128(iv16)),
       "malformed password-based encryption parameters: the PBKDF2 salt is not specified as an OCTET STRING"},
      {"PRF HMAC-MD5", PBES2(Pbkdf2(1, Seq({Oid("1.2.840.113549.2.6"), kNull})), Aes128(iv16)),
       "unsupported PBKDF2 PRF 1.2.840.113549.2.6; supported: "},
      {"PRF with parameters", PBES2(Pbkdf2(1, Seq({Oid(kOIDHmacWithSHA256), Int(1)})), Aes128(iv16)),
       "malformed password-based encryption parameters: the PRF's parameters are not NULL"},
      {"cipher RC4", PBES2(Pbkdf2(1), Seq({Oid(OIDOf("rc4")), kNull})),
       "unsupported PBES2 encryption scheme 1.2.840.113549.3.4 (rc4); supported: "},
      {"key length against AES-128", PBES2(Pbkdf2(1, Int(32)), Aes128(iv16)),
       "malformed password-based encryption parameters: a key length of 32 bytes for AES-128-CBC"},
      {"short AES IV", PBES2(Pbkdf2(1), Aes128(iv8)),
       "malformed password-based encryption parameters: an IV of 8 bytes for AES-128-CBC"},
      {"RC2 version unknown", PBES2(Pbkdf2(1, Int(16)), Seq({Oid(rc2), Seq({Int(1), Oct(iv8)})})),
       "malformed password-based encryption parameters: an RC2 parameter version of 1"},
      {"RC2 without version: 32 bits", PBES2(Pbkdf2(1, Int(16)), Seq({Oid(rc2), Seq({Oct(iv8)})})),
       "unsupported RC2 with 32 effective key bits in PBES2; supported: 40 to 255"},
      {"RC2 key of 200 bytes", PBES2(Pbkdf2(1, Int(200)), Seq({Oid(rc2), Seq({Int(58), Oct(iv8)})})),
       "malformed password-based encryption parameters: a key length of 200 bytes for RC2-CBC"},
      {"RC5 with 128-bit blocks",
       PBES2(Pbkdf2(1, Int(16)), Seq({Oid(rc5), Seq({Int(16), Int(12), Int(128), Oct(iv16)})})),
       "unsupported RC5-CBC-Pad with blocks of 128 bits; supported: 64 (RC5-32)"},
      {"RC5 with 8 rounds", PBES2(Pbkdf2(1, Int(16)), Seq({Oid(rc5), Seq({Int(16), Int(8), Int(64), Oct(iv8)})})),
       "unsupported RC5-CBC-Pad with 8 rounds; supported: 12 to 31"},
      {"RC5 version 1", PBES2(Pbkdf2(1, Int(16)), Seq({Oid(rc5), Seq({Int(1), Int(12), Int(64)})})),
       "malformed password-based encryption parameters: an RC5 parameter version other than 16"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The ciphertext is just filler of 16 bytes; the expected message has to come from the
    // parameters.
    const std::string e = ErrorOf([&] { PBEDecrypt(c.alg, "x", false, std::string(16, '\0'), TPBELimits()); });
    // Compares only as many characters as the entry gives, since several messages go on to list
    // what is supported. The whole message is printed on failure.
    EXPECT_EQ(e.substr(0, c.error.size()), c.error) << e;
  }
}

// What the parameters leave to their defaults: PBKDF2's PRF (HMAC-SHA-1) and RC5's IV (zeros).
TEST(PBE, AbsentParametersTakeTheirDefaults) {
  TPBEScheme s;
  s.Cipher = "aes-128-cbc";
  s.PRF = kOIDHmacWithSHA1;
  s.Salt = kSalt;
  s.IV = std::string(16, 'I');
  s.Iterations = 7;
  std::string alg;
  const std::string ct = PBEEncrypt(s, "pw", "data", alg);
  EXPECT_EQ(alg, PBES2(Pbkdf2(7), Aes128(s.IV)));  // hmacWithSHA1 is written by leaving it out
  // Only the PRF changes while salt, IV and count stay, so a different ciphertext shows that the
  // PRF takes part in the derivation.
  s.PRF = kOIDHmacWithSHA256;
  EXPECT_NE(PBEEncrypt(s, "pw", "data", alg), ct);

  s.Cipher = "rc5";
  // Back to the default PRF, because the parameters built below name none.
  s.PRF = kOIDHmacWithSHA1;
  s.IV = std::string(8, '\0');
  const std::string rc5ct = PBEEncrypt(s, "pw", "data", alg);
  // The scheme sets neither key length nor rounds, so the 16 bytes and 12 rounds written here must
  // be what PBEEncrypt picks for RC5. The first 16 is the key length, the second the parameter
  // version.
  const std::string noIV =
      PBES2(Pbkdf2(7, Int(16)), Seq({Oid(OIDOf("rc5-CBC-PAD")), Seq({Int(16), Int(12), Int(64)})}));
  EXPECT_EQ(PBEDecrypt(noIV, "pw", false, rc5ct, TPBELimits()), "data");
}

// RC5-CBC-Pad as another implementation runs it, with the key lengths and round counts its
// parameters carry (OpenSSL 3 has no RC5).
TEST(PBE, RC5MatchesTheVectorFile) {
  const int n = test::ForEachVector("pbes2_rc5.txt", [](const test::VectorRecord& r) {
    // SHA-1 is the default and is left out; any other value in the record is taken as
    // HMAC-SHA-256, so a vector with a third PRF needs a branch here.
    const std::string prf = r.Text("prf") == "sha1" ? "" : Seq({Oid(OIDOf("hmacWithSHA256")), kNull});
    const std::string alg =
        PBES2(Seq({Oct(r.Bytes("salt")), Int(static_cast<uint32_t>(r.Number("iterations"))),
                   Int(static_cast<uint32_t>(r.Number("keylength"))), prf}),
              Seq({Oid(OIDOf("rc5-CBC-PAD")),
                   Seq({Int(16), Int(static_cast<uint32_t>(r.Number("rounds"))), Int(64), Oct(r.Bytes("iv"))})}));
    EXPECT_EQ(PBEDecrypt(alg, r.Bytes("password"), false, r.Bytes("ciphertext"), TPBELimits()), r.Bytes("plaintext"));
  });
  // Pins the number of records, as a file that yielded none would otherwise pass without a single
  // check. Adding a vector means raising it.
  EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace qz
