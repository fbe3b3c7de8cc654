// End-to-end runs of the command-line tool's keygen command: the key files it writes, read back
// by the component and by qz enc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/Cli.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoDES.h"

namespace {

using qz::test::ToHex;

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;

CliRun Qz(const std::string& args, const std::string& input = "") { return RunQz(args, input); }

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_keygen_", tag); }

// Checks one key file two ways: the library class loads it and encrypts, then the tool encrypts
// the same text with it, and both ciphertexts must agree.
TEST(CliKeygen, KeyFileMatchesTheComponent) {
  const std::string keys = Temp("keys");
  CliRun r = Qz("keygen --cipher desx:4 --out '" + keys + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(keys.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  qz::TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(4);
  c.LoadKeysFromFile(keys);
  // 64 hex digits are 32 bytes, four 8-byte keys for desx:4; 16 digits are one 8-byte initial
  // vector.
  EXPECT_EQ(c.GetKeyHexStr().size(), 64u);
  EXPECT_EQ(c.GetInitVectorHexStr().size(), 16u);

  const std::string data = "twenty-one bytes long";  // CFB of any length
  c.SetCipherMaskText("EEDE");
  c.SetCipherMode(qz::cmCFB);
  r = Qz("enc -e --cipher desx:4 --mask eede --mode cfb --keyfile '" + keys + "'", data);
  EXPECT_EQ(r.status, 0) << r.err;
  // The tool writes raw bytes while EncryptString returns hex, so the tool's output is converted
  // before comparing. The mask was given in lower case here and in upper case to the component.
  EXPECT_EQ(ToHex(r.out), c.EncryptString(data));
  r = Qz("enc -d --cipher desx:4 --mask EEDE --mode cfb --keyfile '" + keys + "'", r.out);
  EXPECT_EQ(r.out, data);
  std::remove(keys.c_str());
}

TEST(CliKeygen, KeyFilesOfRC4RC5SaferSkipjackInOFB) {
  const std::string data = "twenty-three bytes long";
  for (const char* cipher : {"rc4", "rc5:31", "safer:13", "safer-k", "skipjack"}) {
    SCOPED_TRACE(cipher);
    const std::string keys = Temp("keys");
    CliRun r = Qz(std::string("keygen --cipher ") + cipher + " --out '" + keys + "'");
    // A failed assertion leaves the whole test, so the remaining ciphers are not tried.
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = ReadFile(keys);
    // With a 16-byte key the CR stands at offset 36, and 36 - 4 gives 32 digits. Without a CR LF,
    // npos - 4 matches neither expected length.
    const size_t keyHex = file.find("\r\n") - 4;  // "key=" .. CR LF
    EXPECT_EQ(keyHex, std::string(cipher) == "skipjack" ? 20u : 32u);
    const std::string mode = std::string(cipher) == "rc4" ? "" : " --mode ofb";  // a stream cipher takes none
    r = Qz("enc -e" + mode + " --cipher " + cipher + " --keyfile '" + keys + "'", data);
    // 23 bytes is no multiple of a block, so equal sizes show that nothing was padded.
    EXPECT_EQ(r.out.size(), data.size());
    EXPECT_NE(r.out, data);
    EXPECT_EQ(Qz("enc -d" + mode + " --cipher " + cipher + " --keyfile '" + keys + "'", r.out).out, data);
    std::remove(keys.c_str());
  }
}

TEST(CliKeygen, TakesTheKeyLengthAsked) {
  const std::string keys = Temp("lengths");
  for (const char* bytes : {"1", "5", "72"}) {
    SCOPED_TRACE(bytes);
    // The file stays between rounds, so the later runs must replace an existing key file.
    ASSERT_EQ(Qz(std::string("keygen --cipher bf --key-bytes ") + bytes + " --out '" + keys + "'").status, 0);
    const std::string text = ReadFile(keys);
    // For 5 bytes the CR is at offset 14, leaving 10 digits.
    EXPECT_EQ(text.find("\r\n") - 4, 2u * std::stoul(bytes)) << text;  // "key=" HEX CR LF
    const CliRun r = Qz("enc -e --cipher bf --mode cfb --keyfile '" + keys + "'", "round trip");
    EXPECT_EQ(Qz("enc -d --cipher bf --mode cfb --keyfile '" + keys + "'", r.out).out, "round trip");
  }
  std::remove(keys.c_str());
}

}  // namespace
