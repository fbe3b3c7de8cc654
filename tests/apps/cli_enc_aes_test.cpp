// qz enc with AES beside the openssl tool, both directions, for every key size and every mode
// both have: with a password (the "Salted__" file, the default derivation and PBKDF2) and with
// a key and vector given in hex; our names (aes-256 --mode ctr) and openssl's (aes-256-ctr).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_encaes_", tag); }

// The command's output is dropped. The status starts at -1, so a run that stores none does not
// pass for success.
int Status(const std::string& command) {
  int status = -1;
  qz::test::Shell(command, &status);
  return status;
}

// Writes n bytes of a fixed sequence to `path` and returns them.
std::string WriteData(const std::string& path, size_t n, unsigned seed) {
  return ReadFile(qz::test::WriteRandomFile(path, n, seed));
}

struct Case {
  int bits;
  const char* mode;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as Case;
// otherwise failures would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << "aes-" << c.bits << "-" << c.mode; }

std::vector<Case> Cases() {
  std::vector<Case> v;
  for (int bits : {128, 192, 256})
    for (const char* mode : {"ecb", "cbc", "cfb", "ofb", "ctr"}) v.push_back({bits, mode});
  return v;
}

// SetUp skips a case that the local openssl cannot run and names the three files; the tests then
// pass data through them from one tool to the other, and TearDown removes them.
class CliEncAES : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    openssl_ = "aes-" + std::to_string(c.bits) + "-" + c.mode;
    if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
    // Encrypting empty input is the probe: a status other than 0 means this openssl does not offer
    // the cipher.
    if (Status("openssl enc -" + openssl_ + " -pass pass:x </dev/null >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "openssl here has no " << openssl_;
    // The cipher's name is part of each tag, so two cases never ask for the same one.
    plain_ = Temp(openssl_ + ".plain");
    enc_ = Temp(openssl_ + ".enc");
    back_ = Temp(openssl_ + ".back");
  }
  void TearDown() override {
    // This runs after a skip too; the paths are then still empty and the removals do nothing.
    for (const std::string& f : {plain_, enc_, back_}) std::remove(f.c_str());
  }
  // ECB and CBC work on whole 16-byte blocks and need padding; CFB, OFB and CTR keep the input's
  // length.
  bool Padded() const { return std::string(GetParam().mode) == "ecb" || std::string(GetParam().mode) == "cbc"; }

  std::string openssl_, plain_, enc_, back_;
};

// GoogleTest allows only letters, digits and underscores in these names, hence "aes128_cbc"
// without dashes.
INSTANTIATE_TEST_SUITE_P(Modes, CliEncAES, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return "aes" + std::to_string(info.param.bits) + "_" + info.param.mode;
});

TEST_P(CliEncAES, PasswordBothWaysWithOpenSSL) {
  const Case& c = GetParam();
  // Our spelling and openssl's for the same cipher.
  const std::string spellings[] = {"aes-" + std::to_string(c.bits) + " --mode " + c.mode, openssl_};
  // The first row gives neither tool a derivation option, so it checks that their defaults agree.
  const struct {
    const char *name, *ours, *openssl;
  } variants[] = {{"default", "", ""},
                  {"pbkdf2", " --pbkdf2 --iter 1000 --md sha256", " -pbkdf2 -iter 1000 -md sha256"}};
  unsigned seed = static_cast<unsigned>(c.bits);
  for (const auto& v : variants) {
    // An empty input, exactly one block, and 62 blocks with 9 bytes over.
    for (size_t len : {0u, 16u, 1001u}) {
      // The even lengths 0 and 16 take our spelling, the odd 1001 takes openssl's.
      const std::string& cipher = spellings[len % 2];
      SCOPED_TRACE(std::string(v.name) + ", " + std::to_string(len) + " bytes, --cipher " + cipher);
      const std::string data = WriteData(plain_, len, seed++);
      CliRun r = RunQz("enc -e --cipher " + cipher + " --pass 'pass word'" + v.ours + " --in '" + plain_ + "' --out '" +
                       enc_ + "'");
      ASSERT_EQ(r.status, 0) << r.err;
      // Padding is added even to whole blocks: 0 becomes 16, 16 becomes 32 and 1001 becomes 1008.
      // The 16 bytes in front are "Salted__" and the 8-byte salt.
      const size_t body = Padded() ? (len / 16 + 1) * 16 : len;
      EXPECT_EQ(ReadFile(enc_).size(), 16 + body);
      ASSERT_EQ(Status("openssl enc -d -" + openssl_ + " -pass 'pass:pass word'" + v.openssl + " -in '" + enc_ +
                       "' -out '" + back_ + "' 2>/dev/null"),
                0);
      EXPECT_EQ(ReadFile(back_), data);
      // This overwrites our ciphertext, so the decryption that follows reads a file made by
      // openssl.
      ASSERT_EQ(Status("openssl enc -e -" + openssl_ + " -pass 'pass:pass word'" + v.openssl + " -in '" + plain_ +
                       "' -out '" + enc_ + "' 2>/dev/null"),
                0);
      r = RunQz("enc -d --cipher " + cipher + " --pass 'pass word'" + v.ours + " --in '" + enc_ + "' --out '" + back_ +
                "'");
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadFile(back_), data);
    }
  }
}

TEST_P(CliEncAES, KeyAndVectorBothWaysWithOpenSSL) {
  const Case& c = GetParam();
  // Two hex digits make a byte, so bits / 4 is the number of digits: 32, 48 or 64.
  const std::string key =
      std::string("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F").substr(0, c.bits / 4);
  const std::string iv = "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";
  // ECB has no vector, so the option is left out for both tools.
  const std::string ivOption = std::string(c.mode) == "ecb" ? "" : " --iv " + iv;
  const std::string ivOpenSSL = std::string(c.mode) == "ecb" ? "" : " -iv " + iv;
  // With a key given in hex, our tool is told to pad, while openssl enc pads the block modes
  // unless told otherwise.
  const std::string pad = Padded() ? " --pad" : "";
  const std::string data = WriteData(plain_, 1003, 7);
  CliRun r = RunQz("enc -e --cipher " + openssl_ + " --key " + key + ivOption + pad + " --in '" + plain_ + "' --out '" +
                   enc_ + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Status("openssl enc -d -" + openssl_ + " -K " + key + ivOpenSSL + " -in '" + enc_ + "' -out '" + back_ +
                   "' 2>/dev/null"),
            0);
  EXPECT_EQ(ReadFile(back_), data);
  ASSERT_EQ(Status("openssl enc -e -" + openssl_ + " -K " + key + ivOpenSSL + " -in '" + plain_ + "' -out '" + enc_ +
                   "' 2>/dev/null"),
            0);
  // The encryption above used openssl's cipher name; the decryption uses ours with --mode, so both
  // spellings are tried with a raw key.
  r = RunQz("enc -d --cipher aes-" + std::to_string(c.bits) + " --mode " + c.mode + " --key " + key + ivOption + pad +
            " --in '" + enc_ + "' --out '" + back_ + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(back_), data);
}

// The size in the name is the only key length taken; the message names it.
TEST(CliEncAESKeys, KeyOfAnotherSizeIsAUsageError) {
  // The 48 digits are 24 bytes, a length AES itself knows, so it is the 128 in the name that rules
  // the key out.
  const CliRun r = RunQz(
      "enc -e --cipher aes-128 --mode ctr --key 000102030405060708090A0B0C0D0E0F1011121314151617 "
      "--iv 00000000000000000000000000000000 --in /dev/null");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--key: 24 bytes given; aes-128 takes 16 bytes"), std::string::npos) << r.err;
}

}  // namespace
