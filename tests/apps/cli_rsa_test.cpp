// End-to-end runs of qz rsa, with the openssl tool on the other side: keys it accepts, signatures
// it verifies and that equal its own (with the SHA-2 digests too), ciphertexts it decrypts and
// makes, keys it writes read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"
#include "support/VectorFile.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::Shell;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_rsa_", tag); }

std::string RandomFile(const std::string& tag, size_t n, unsigned seed) {
  return qz::test::WriteRandomFile(Temp(tag), n, seed);
}

int Sh(const std::string& cmd) {
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// One 2048-bit key of ours and one of openssl's, made once for the whole file.
struct Keys {
  std::string ours = Temp("ours.pem"), theirs = Temp("theirs.pem"), msg = Temp("msg");
  Keys() {
    EXPECT_EQ(RunQz("rsa genkey --bits 2048 --out " + ours).status, 0);
    EXPECT_EQ(Sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + theirs + " 2>/dev/null"), 0);
    WriteFile(msg, "The quick brown fox jumps over the lazy dog\n");
  }
};
const Keys& K() {
  static Keys k;
  return k;
}

TEST(CliRsa, GenkeyOutputPassesOpenSSLCheck) {
  struct stat st {};
  ASSERT_EQ(stat(K().ours.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(K().ours).rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
  EXPECT_EQ(Sh("openssl rsa -check -noout -in " + K().ours + " >/dev/null 2>&1"), 0);
  const std::string der = Temp("k.der");
  ASSERT_EQ(RunQz("rsa genkey --bits=1024 --e 3 --der --out=" + der).status, 0);
  EXPECT_EQ(Sh("openssl rsa -check -noout -inform DER -in " + der + " >/dev/null 2>&1"), 0);
  const CliRun show = RunQz("rsa show --in " + der);
  EXPECT_EQ(show.status, 0);
  EXPECT_NE(show.out.find("bits: 1024\n"), std::string::npos);
  EXPECT_NE(show.out.find("public exponent: 03\n"), std::string::npos);
  EXPECT_NE(show.out.find("private key: present\n"), std::string::npos);
}

TEST(CliRsa, SignaturesEqualOpenSSLsAndVerifyBothWays) {
  for (const char* digest : {"sha1", "md5"}) {
    SCOPED_TRACE(digest);
    for (const std::string& key : {K().ours, K().theirs}) {
      const std::string sig = Temp("sig"), ref = Temp("ref"), pub = Temp("pub.pem");
      ASSERT_EQ(RunQz("rsa sign --key " + key + " --digest " + digest + " --in " + K().msg + " --out " + sig).status,
                0);
      ASSERT_EQ(Sh("openssl dgst -" + std::string(digest) + " -sign " + key + " -out " + ref + " " + K().msg), 0);
      EXPECT_EQ(ReadFile(sig), ReadFile(ref));
      EXPECT_EQ(ReadFile(sig).size(), 256u);
      ASSERT_EQ(RunQz("rsa pubout --spki --in " + key + " --out " + pub).status, 0);
      EXPECT_EQ(Sh("openssl dgst -" + std::string(digest) + " -verify " + pub + " -signature " + sig + " " + K().msg +
                   " >/dev/null"),
                0);
      const CliRun v = RunQz("rsa verify --pubkey " + pub + " --sig " + ref + " --in " + K().msg);
      EXPECT_EQ(v.status, 0);
      EXPECT_EQ(v.out, "Verified OK\n");
    }
  }
  // Without --digest the signature is SHA-256's, as openssl dgst -sign with -sha256.
  const std::string sig = Temp("sig"), ref = Temp("ref");
  ASSERT_EQ(RunQz("rsa sign --key " + K().theirs + " --in " + K().msg + " --out " + sig).status, 0);
  ASSERT_EQ(Sh("openssl dgst -sha256 -sign " + K().theirs + " -out " + ref + " " + K().msg), 0);
  EXPECT_EQ(ReadFile(sig), ReadFile(ref));
  // Every digest the tool signs with verifies (a changed message is refused in cli_errors_test.cpp).
  for (const char* digest : {"md2", "md4", "md5", "sha1", "ripemd160"}) {
    SCOPED_TRACE(digest);
    const std::string sig = Temp("sig");
    ASSERT_EQ(RunQz("rsa sign --key " + K().ours + " --digest=" + digest + " --out " + sig, "data").status, 0);
    const CliRun v = RunQz("rsa verify --key " + K().ours + " --sig " + sig, "data");
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.out, "Verified OK\n");
  }
}

TEST(CliRsa, CiphertextsBothWays) {
  const std::string pub = Temp("pub.pem"), ct = Temp("ct"), pt = Temp("pt");
  ASSERT_EQ(RunQz("rsa pubout --in " + K().theirs + " --out " + pub).status, 0);
  EXPECT_EQ(ReadFile(pub).rfind("-----BEGIN RSA PUBLIC KEY-----\n", 0), 0u);
  const struct {
    const char* scheme;  // qz's options
    const char* mode;    // openssl pkeyutl's
  } kSchemes[] = {
      {"pkcs1", ""},
      {"oaep", " -pkeyopt rsa_padding_mode:oaep"},
      {"oaep --oaep-digest sha256 --oaep-label hello",
       " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha256 -pkeyopt rsa_mgf1_md:sha256"
       " -pkeyopt rsa_oaep_label:68656c6c6f"},
      {"oaep --oaep-digest=sha512",
       " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha512 -pkeyopt rsa_mgf1_md:sha512"},
  };
  for (const auto& [scheme, mode] : kSchemes) {
    SCOPED_TRACE(scheme);
    ASSERT_EQ(RunQz("rsa encrypt --pubkey " + pub + " --scheme " + scheme + " --in " + K().msg + " --out " + ct).status,
              0);
    EXPECT_EQ(Sh("openssl pkeyutl -decrypt -inkey " + K().theirs + mode + " -in " + ct + " -out " + pt), 0);
    EXPECT_EQ(ReadFile(pt), ReadFile(K().msg));
    ASSERT_EQ(Sh("openssl pkeyutl -encrypt -inkey " + K().theirs + mode + " -in " + K().msg + " -out " + ct), 0);
    const CliRun d = RunQz("rsa decrypt --key " + K().theirs + " --scheme=" + scheme + " --in " + ct);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out, ReadFile(K().msg));
  }
  // Unpadded, through our own key file round trip of the plain scheme.
  ASSERT_EQ(RunQz("rsa encrypt --key " + K().ours + " --scheme plain --out " + ct, "abc").status, 0);
  const CliRun d = RunQz("rsa decrypt --key " + K().ours + " --scheme plain --in " + ct);
  EXPECT_EQ(d.out, std::string(252, '\0') + "abc");
}

// Long work shows its progress on a terminal, on one line rewritten in place and cleared at
// the end; -q and a standard error that is no terminal show nothing.
TEST(CliRsa, ProgressOnATerminalOnly) {
  if (!qz::test::HaveTerminalRunner()) GTEST_SKIP() << "python3: not installed (runs the tool on a pseudo-terminal)";
  const std::string key = Temp("progress.pem"), big = RandomFile("progress.in", 300000, 9), ct = Temp("progress.ct");
  CliRun r = qz::test::RunQzOnTerminal({"rsa", "genkey", "--bits", "1024", "--out", key});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("generating a 1024-bit RSA key: prime 1 of 2, candidate 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("prime 2 of 2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\033[K");  // cleared at the end
  r = qz::test::RunQzOnTerminal({"rsa", "genkey", "-q", "--bits", "1024", "--out", key});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = qz::test::RunQzOnTerminal({"rsa", "encrypt", "--key", key, "--in", big, "--out", ct});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("encrypting: "), std::string::npos) << r.out;
  r = qz::test::RunQzOnTerminal({"rsa", "decrypt", "--key", key, "--in", ct, "--out", Temp("progress.out")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" blocks, "), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(Temp("progress.out")), ReadFile(big));
  const CliRun quiet = RunQz("rsa genkey --bits 1024 --out " + key);
  EXPECT_EQ(quiet.err, "");
  for (const std::string& f : {key, big, ct, Temp("progress.out")}) std::remove(f.c_str());
}

TEST(CliRsa, LongInputGoesThroughInPiecesOfWholeBlocks) {
  const std::string key = Temp("k512.pem"), ct = Temp("long.ct");
  ASSERT_EQ(RunQz("rsa genkey --bits 512 --out " + key).status, 0);
  std::string msg;
  for (int i = 0; msg.size() < 30000; ++i) msg += std::to_string(i) + ",";
  for (const char* scheme : {"pkcs1", "oaep"}) {
    SCOPED_TRACE(scheme);
    ASSERT_EQ(RunQz("rsa encrypt --key " + key + " --scheme " + scheme + " --out " + ct, msg).status, 0);
    const size_t chunk = std::string(scheme) == "pkcs1" ? 53 : 22;  // 512-bit key: k = 64
    EXPECT_EQ(ReadFile(ct).size(), (msg.size() + chunk - 1) / chunk * 64);
    const CliRun d = RunQz("rsa decrypt --key " + key + " --scheme " + scheme + " --in " + ct);
    EXPECT_EQ(d.status, 0);
    EXPECT_TRUE(d.out == msg) << d.err;
  }
  // Equal chunks give blocks that differ: each block has its own OAEP seed, as it has its own
  // PKCS#1 padding, so the ciphertext does not show where the input repeats.
  for (const char* scheme : {"pkcs1", "oaep"}) {
    SCOPED_TRACE(scheme);
    const size_t chunk = std::string(scheme) == "pkcs1" ? 53 : 22;
    const std::string same(3 * chunk, 'A');
    ASSERT_EQ(RunQz("rsa encrypt --key " + key + " --scheme " + scheme + " --out " + ct, same).status, 0);
    const std::string blocks = ReadFile(ct);
    ASSERT_EQ(blocks.size(), 3u * 64);
    EXPECT_NE(blocks.substr(0, 64), blocks.substr(64, 64));
    EXPECT_NE(blocks.substr(64, 64), blocks.substr(128, 64));
    EXPECT_EQ(RunQz("rsa decrypt --key " + key + " --scheme " + scheme + " --in " + ct).out, same);
  }
}

TEST(CliRsa, EveryKeyFormatIsRead) {
  const std::string p8 = Temp("p8.pem"), p8der = Temp("p8.der"), spkiDer = Temp("spki.der"),
                    rsapub = Temp("rsapub.pem"), keyfile = Temp("keys.txt");
  ASSERT_EQ(Sh("openssl pkcs8 -topk8 -nocrypt -in " + K().ours + " -out " + p8), 0);
  ASSERT_EQ(Sh("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + K().ours + " -out " + p8der), 0);
  ASSERT_EQ(Sh("openssl rsa -pubout -outform DER -in " + K().ours + " -out " + spkiDer + " 2>/dev/null"), 0);
  ASSERT_EQ(Sh("openssl rsa -RSAPublicKey_out -in " + K().ours + " -out " + rsapub + " 2>/dev/null"), 0);
  const std::string modulus = RunQz("rsa show --in " + K().ours).out;
  for (const std::string& f : {p8, p8der}) EXPECT_EQ(RunQz("rsa show --in " + f).out, modulus) << f;
  const std::string pubShow = modulus.substr(0, modulus.find("private key:")) + "private key: absent\n";
  for (const std::string& f : {spkiDer, rsapub}) EXPECT_EQ(RunQz("rsa show --in " + f).out, pubShow) << f;
  // The component's key file: n and e as hex lines.
  const std::string n = modulus.substr(modulus.find("modulus: ") + 9, 512);
  WriteFile(keyfile, "npub=00" + n + "\r\ne=00010001\r\n");
  EXPECT_EQ(RunQz("rsa show --in " + keyfile).out, pubShow);
}

// PKCS#1 v1.5 signatures with the SHA-2 digests, in both directions with the openssl tool.
TEST(CliRsa, SHA2SignaturesBothWaysWithOpenSSL) {
  const std::string key = Temp("key.pem"), pub = Temp("pub.pem"), sig = Temp("sig"),
                    data = RandomFile("signed", 5000, 3);
  int status = 0;
  Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + key + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  Shell("openssl pkey -in '" + key + "' -pubout -out '" + pub + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  for (const char* name : {"sha224", "sha256", "sha384", "sha512"}) {
    SCOPED_TRACE(name);
    CliRun r = RunQz("rsa sign --key '" + key + "' --digest " + name + " --in '" + data + "' --out '" + sig + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string verified = Shell("openssl dgst -" + std::string(name) + " -verify '" + pub + "' -signature '" +
                                       sig + "' '" + data + "' 2>&1");
    EXPECT_NE(verified.find("Verified OK"), std::string::npos) << verified;
    Shell("openssl dgst -" + std::string(name) + " -sign '" + key + "' -out '" + sig + "' '" + data + "'", &status);
    ASSERT_EQ(status, 0);
    r = RunQz("rsa verify --pubkey '" + pub + "' --sig '" + sig + "' --in '" + data + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Verified OK\n");
  }
  for (const std::string& f : {key, pub, sig, data}) std::remove(f.c_str());
}

// Keys of shapes a reader may trip over, made by openssl, through the tool: one bit past whole
// bytes with a 170-bit exponent, three primes, and the longest key (16384 bits, from the test
// data). Signatures of an empty and of a multi-megabyte input equal openssl's and verify both
// ways; openssl's ciphertexts decrypt.
TEST(CliRsa, KeysOfUnusualShapesFromOpenSSL) {
  const std::string odd = Temp("odd.pem"), three = Temp("three.pem"), longest = qz::test::VectorPath("rsa-16384.pem");
  ASSERT_EQ(Sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1025 -pkeyopt "
               "rsa_keygen_pubexp:1000000000000000000000000000000000000000000000000001 -out " +
               odd + " 2>/dev/null"),
            0);
  ASSERT_EQ(Sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -pkeyopt rsa_keygen_primes:3 -out " +
               three + " 2>/dev/null"),
            0);
  const std::string none = Temp("none"), big = RandomFile("big", 5 << 20, 7);
  WriteFile(none, "");
  const std::string sig = Temp("sig"), ref = Temp("ref"), pub = Temp("pub.pem"), ct = Temp("ct"), msg = Temp("secret");
  WriteFile(msg, "a secret");
  for (const std::string& key : {odd, three, longest}) {
    SCOPED_TRACE(key);
    ASSERT_EQ(Sh("openssl pkey -in '" + key + "' -pubout -out " + pub), 0);
    for (const std::string& data : {none, big}) {
      if (key == longest && data == big) continue;  // its private operation is the slow part
      ASSERT_EQ(RunQz("rsa sign --key '" + key + "' --digest sha256 --in " + data + " --out " + sig).status, 0);
      ASSERT_EQ(Sh("openssl dgst -sha256 -sign '" + key + "' -out " + ref + " " + data), 0);
      EXPECT_EQ(ReadFile(sig), ReadFile(ref));
      EXPECT_EQ(Sh("openssl dgst -sha256 -verify " + pub + " -signature " + sig + " " + data + " >/dev/null"), 0);
      const CliRun v = RunQz("rsa verify --pubkey " + pub + " --sig " + ref + " --in " + data);
      EXPECT_EQ(v.status, 0) << v.err;
    }
    ASSERT_EQ(Sh("openssl pkeyutl -encrypt -pubin -inkey " + pub + " -in " + msg + " -out " + ct), 0);
    const CliRun d = RunQz("rsa decrypt --key '" + key + "' --in " + ct);
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out, "a secret");
  }
  for (const std::string& f : {odd, three, none, big, sig, ref, pub, ct, msg}) std::remove(f.c_str());
}

}  // namespace
