// qz enc with a password: the "Salted__" files of openssl enc, checked against the openssl tool in
// both directions for every cipher both have, with the default derivation, -md md5, -pbkdf2 and
// -nosalt; a cipher this machine's openssl lacks is skipped by name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_encpass_", tag); }

// std::system returns a wait status, not the exit code. A command that did not exit normally gives
// -1, which no check for 0 accepts.
int Shell(const std::string& command) {
  const int s = std::system(command.c_str());
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// The commands append this directly after another option and go on with " -in", so it has to bring
// its own leading blank.
const char* const kProviders = qz::test::kOpenSSLProviders;

// The same seed gives the same bytes in each run; the low 8 bits of each draw are kept.
std::string RandomData(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

struct Shared {
  const char* ours;     // --cipher
  const char* openssl;  // the openssl enc name in CBC (or the stream cipher's name)
};

// The first name also becomes the test's name, so it may hold only letters, digits and
// underscores.
const Shared kShared[] = {{"des", "des-cbc"},   {"des3", "des-ede3-cbc"}, {"bf", "bf-cbc"}, {"cast", "cast5-cbc"},
                          {"idea", "idea-cbc"}, {"rc2", "rc2-cbc"},       {"rc4", "rc4"},   {"rc5", "rc5-cbc"}};

struct Variant {
  const char* name;
  const char* ours;
  const char* openssl;
};

// The option strings are pasted into the command lines as they are, so each one that is not empty
// starts with a blank.
const Variant kVariants[] = {
    {"default", "", ""},
    {"md5", " --md md5", " -md md5"},
    {"pbkdf2", " --pbkdf2 --iter 1000", " -pbkdf2 -iter 1000"},
    {"nosalt", " --nosalt", " -nosalt"},
};

// Test names and failure messages show the cipher, not the row's bytes.
void PrintTo(const Shared& s, std::ostream* os) { *os << s.ours; }

class CliEncPass : public ::testing::TestWithParam<Shared> {};

// For each variant and length, our tool encrypts and openssl decrypts, then the other way round,
// both through the same three files.
TEST_P(CliEncPass, BothDirectionsWithOpenSSL) {
  const Shared& c = GetParam();
  if (!qz::test::OpenSSLHasCipher(c.openssl)) GTEST_SKIP() << "openssl here has no " << c.openssl;
  const std::string plain = Temp(std::string(c.ours) + ".plain"), enc = Temp(std::string(c.ours) + ".enc"),
                    back = Temp(std::string(c.ours) + ".back");
  unsigned seed = 1;
  for (const Variant& v : kVariants) {
    // Nothing, one whole 8-byte block, and 125 blocks with one byte over.
    for (size_t len : {0u, 8u, 1001u}) {
      SCOPED_TRACE(std::string(v.name) + ", " + std::to_string(len) + " bytes");
      const std::string data = RandomData(len, seed++);
      WriteFile(plain, data);
      // Ours to openssl.
      CliRun r = RunQz("enc -e --cipher " + std::string(c.ours) + " --pass 'pass word'" + v.ours + " --in '" + plain +
                       "' --out '" + enc + "'");
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(Shell("openssl enc -d -" + std::string(c.openssl) + " -pass 'pass:pass word'" + v.openssl + kProviders +
                      " -in '" + enc + "' -out '" + back + "' 2>/dev/null"),
                0);
      EXPECT_EQ(ReadFile(back), data);
      // Our ciphertext has to be read here, before openssl writes its own to the same path.
      const std::string ours = ReadFile(enc);
      // Without a salt there is no header; the file is the ciphertext alone.
      if (std::string(v.name) != "nosalt") {
        EXPECT_EQ(ours.substr(0, 8), "Salted__");
      }
      // openssl to ours.
      ASSERT_EQ(Shell("openssl enc -e -" + std::string(c.openssl) + " -pass 'pass:pass word'" + v.openssl + kProviders +
                      " -in '" + plain + "' -out '" + enc + "' 2>/dev/null"),
                0);
      // The input is now openssl's file, so a salt, where there is one, is taken from a header
      // that our tool did not write.
      r = RunQz("enc -d --cipher " + std::string(c.ours) + " --pass 'pass word'" + v.ours + " --in '" + enc +
                "' --out '" + back + "'");
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadFile(back), data);
    }
  }
  for (const std::string& f : {plain, enc, back}) std::remove(f.c_str());
}

// The suite is named by our cipher names, so a skipped or failed cipher can be told from the test
// list.
INSTANTIATE_TEST_SUITE_P(Ciphers, CliEncPass, ::testing::ValuesIn(kShared),
                         [](const auto& info) { return std::string(info.param.ours); });

// The other modes of openssl enc for one cipher: ECB pads, CFB and OFB do not.
TEST(CliEncPassModes, ModesAndNoPadding) {
  const std::string plain = Temp("m.plain"), enc = Temp("m.enc"), back = Temp("m.back");
  const std::string data = RandomData(1003, 99);
  WriteFile(plain, data);
  // The last row turns padding off for CBC, which pads by default with a password.
  const struct {
    const char* mode;
    const char* openssl;
    const char* extra;
  } rows[] = {{"ecb", "bf-ecb", ""}, {"cfb", "bf-cfb", ""}, {"ofb", "bf-ofb", ""}, {"cbc", "bf-cbc", " --nopad"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.mode) + row.extra);
    // Without padding CBC takes only whole blocks: 1000 bytes are 125 blocks of 8, while 1003
    // would leave 3 bytes over.
    const std::string input = std::string(row.extra).empty() ? data : data.substr(0, 1000);
    WriteFile(plain, input);
    CliRun r = RunQz("enc -e --cipher bf --mode " + std::string(row.mode) + row.extra + " --pass pw --in '" + plain +
                     "' --out '" + enc + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // openssl has to be told as well, or it would take the end of the data for padding and check
    // it.
    const std::string nopad = std::string(row.extra).empty() ? "" : " -nopad";
    ASSERT_EQ(Shell("openssl enc -d -" + std::string(row.openssl) + nopad + " -pass pass:pw" + kProviders + " -in '" +
                    enc + "' -out '" + back + "' 2>/dev/null"),
              0);
    EXPECT_EQ(ReadFile(back), input);
    // The header and salt take 16 bytes. ECB pads 1003 to 1008, giving 1024; CFB and OFB give
    // 1019; CBC without padding gives 1016.
    const size_t expected = 16 + (std::string(row.mode) == "ecb" ? (input.size() / 8 + 1) * 8 : input.size());
    EXPECT_EQ(ReadFile(enc).size(), expected);
  }
  for (const std::string& f : {plain, enc, back}) std::remove(f.c_str());
}

// Inputs of several pieces: the register carries from piece to piece in every mode, and the
// held-back last block is padded or checked at the end.
TEST(CliEncPassModes, LargeInputsAcrossPieces) {
  const std::string plain = Temp("l.plain"), enc = Temp("l.enc"), back = Temp("l.back");
  // 196621 bytes leave 5 in the last 8-byte block, so ECB and CBC add 3 bytes of padding, and CFB
  // and OFB end inside a block.
  const std::string data = RandomData(3 * 65536 + 13, 7);
  WriteFile(plain, data);
  for (const char* mode : {"ecb", "cbc", "cfb", "ofb"}) {
    SCOPED_TRACE(mode);
    CliRun r = RunQz("enc -e --cipher des3 --mode " + std::string(mode) + " --pass pw --in '" + plain + "' --out '" +
                     enc + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Shell("openssl enc -d -des-ede3-" + std::string(mode) + " -pass pass:pw" + kProviders + " -in '" + enc +
                    "' -out '" + back + "' 2>/dev/null"),
              0);
    EXPECT_EQ(ReadFile(back), data);
    // This decrypts our own file, which openssl has just read correctly, so a failure here points
    // to our decryption.
    r = RunQz("enc -d --cipher des3 --mode " + std::string(mode) + " --pass pw --in '" + enc + "' --out '" + back +
              "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(back), data);
  }
  // RC4 is a stream cipher with no mode to choose, so it stands outside the loop. Its key stream
  // has to run on across the whole input.
  CliRun r = RunQz("enc -e --cipher rc4 --pass pw --in '" + plain + "' --out '" + enc + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // The std::string is needed because two character pointers cannot be joined with +.
  ASSERT_EQ(Shell("openssl enc -d -rc4 -pass pass:pw" + std::string(kProviders) + " -in '" + enc + "' -out '" + back +
                  "' 2>/dev/null"),
            0);
  EXPECT_EQ(ReadFile(back), data);
  for (const std::string& f : {plain, enc, back}) std::remove(f.c_str());
}

TEST(CliEncPassSources, FileAndEnvironmentGiveTheSamePassword) {
  const std::string passFile = Temp("pass"), plain = Temp("s.plain"), enc = Temp("s.enc");
  // Only the first line counts, without its line end. The decryption below gives that text
  // literally, so an extra newline or the second line in the password would make it fail.
  WriteFile(passFile, "from a file\nsecond line ignored\n");
  WriteFile(plain, "secret text");
  ASSERT_EQ(
      RunQz("enc -e --cipher cast --pass-file '" + passFile + "' --in '" + plain + "' --out '" + enc + "'").status, 0);
  // With no --out the plain text goes to standard output, where r.out picks it up.
  CliRun r = RunQz("enc -d --cipher cast --pass 'from a file' --in '" + enc + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "secret text");
  ::setenv("QZ_TEST_PASSWORD", "from a file", 1);
  // The tool inherits the variable from this process, so it has to be set before the run.
  r = RunQz("enc -d --cipher cast --pass-env QZ_TEST_PASSWORD --in '" + enc + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "secret text");
  for (const std::string& f : {passFile, plain, enc}) std::remove(f.c_str());
}

}  // namespace

namespace {

// Without a key or password and with a terminal, the password is asked for without echo, twice
// when encrypting; two different answers are refused.
TEST(CliEncPassSources, PromptOnTheTerminal) {
  if (!qz::test::HaveTerminalRunner()) GTEST_SKIP() << "python3: not installed (runs the tool on a pseudo-terminal)";
  const std::string plain = Temp("prompt.in"), ct = Temp("prompt.ct");
  WriteFile(plain, "typed on the terminal");
  // The second list holds the answers typed, one for each prompt: the password and its repetition.
  EXPECT_EQ(qz::test::RunQzOnTerminal({"enc", "-e", "--cipher", "des3", "--pbkdf2", "--in", plain, "--out", ct},
                                      {"hunter2", "hunter2"})
                .status,
            0);
  // Giving the same password as an option shows that the typed one was taken without its line end.
  const CliRun d = RunQz("enc -d --cipher des3 --pbkdf2 --pass hunter2 --in '" + ct + "'");
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out, "typed on the terminal");
  // Decrypting asks only once, so there is a single answer. The options are in openssl's spelling,
  // with one dash and the mode in the cipher's name.
  EXPECT_EQ(qz::test::RunQzOnTerminal({"enc", "-d", "-des-ede3-cbc", "-pbkdf2", "-in", ct}, {"hunter2"}).status, 0);
  // The file from the first run has to go, or the check for an empty result below would find the
  // old ciphertext.
  std::remove(ct.c_str());
  // Answers that differ end the run with status 1, before any output is written.
  EXPECT_EQ(qz::test::RunQzOnTerminal({"enc", "-e", "--cipher", "des3", "--pbkdf2", "--in", plain, "--out", ct},
                                      {"hunter2", "hunter3"})
                .status,
            1);
  EXPECT_EQ(ReadFile(ct), "");  // nothing written
  std::remove(plain.c_str());
}

}  // namespace
