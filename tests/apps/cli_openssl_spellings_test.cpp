// The spellings openssl users type, run as they stand by qz and by the openssl tool on the same
// input: where the output is determined (a key and vector, a password without salt, a digest, a
// MAC) it is the same bytes; with a random salt each tool decrypts what the other wrote. A
// cipher this machine's openssl lacks is skipped by name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::ReadFile;
using qz::test::Shell;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_spell_", tag); }

const char* const kProviders = qz::test::kOpenSSLProviders;

struct Ran {
  int status = -1;
  std::string out;
};

// `tool ARGS` with the file $IN as input; standard output as bytes.
Ran Tool(const std::string& tool, const std::string& args, const std::string& in) {
  std::string line = args;
  for (size_t at; (at = line.find("$IN")) != std::string::npos;) line.replace(at, 3, "'" + in + "'");
  const std::string out = Temp("out");
  int raw = std::system((tool + " " + line + " >'" + out + "' 2>/dev/null").c_str());
  Ran r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(out);
  std::remove(out.c_str());
  return r;
}

std::string Qz() { return std::string("setsid -w '") + QZ_CLI_PATH + "'"; }

// Command lines that mean the same to both tools (the provider options are added for openssl's
// enc). `cipher` names what is skipped when openssl lacks it.
const struct Spelling {
  const char* cipher;
  const char* args;
} kSpellings[] = {
    {"des-cbc", "enc -e -des-cbc -K 0123456789ABCDEF -iv 1234567890ABCDEF -in $IN"},
    {"des-ecb", "enc -e -des-ecb -K 0123456789ABCDEF -in $IN"},
    {"des-cfb", "enc -e -des-cfb -K 0123456789ABCDEF -iv 1234567890ABCDEF -in $IN"},
    {"des-ofb", "enc -e -des-ofb -K 0123456789ABCDEF -iv 1234567890ABCDEF -in $IN"},
    {"des-ede3-cbc",
     "enc -e -des-ede3-cbc -K 0123456789ABCDEFFEDCBA987654321089ABCDEF01234567 -iv 1234567890ABCDEF "
     "-in $IN"},
    {"des-ede3", "enc -e -des-ede3 -K 0123456789ABCDEFFEDCBA987654321089ABCDEF01234567 -in $IN -a"},
    {"des3", "enc -e -des3 -K 0123456789ABCDEFFEDCBA987654321089ABCDEF01234567 -iv 1234567890ABCDEF -in $IN -nopad"},
    {"bf-cbc", "enc -e -bf-cbc -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in $IN -base64"},
    {"bf-ofb", "enc -e -bf-ofb -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in $IN"},
    {"blowfish", "enc -e -blowfish -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in $IN"},
    {"cast5-cbc", "enc -e -cast5-cbc -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in $IN"},
    {"cast5-ecb", "enc -e -cast5-ecb -K 00112233445566778899AABBCCDDEEFF -in $IN"},
    {"idea-cbc", "enc -e -idea-cbc -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in $IN"},
    {"rc2-cbc", "enc -e -rc2-cbc -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in $IN"},
    {"rc2-40-cbc", "enc -e -rc2-40-cbc -K 0011223344 -iv 0011223344556677 -in $IN"},
    {"rc2-64-cbc", "enc -e -rc2-64-cbc -K 0011223344556677 -iv 0011223344556677 -in $IN"},
    {"rc5-cbc", "enc -e -rc5-cbc -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in $IN"},
    {"rc4", "enc -e -rc4 -K 00112233445566778899AABBCCDDEEFF -in $IN"},
    // A password without salt derives the same key and vector in both.
    {"des-ede3-cbc", "enc -e -des-ede3-cbc -pass pass:secret -nosalt -pbkdf2 -iter 1000 -in $IN"},
    {"bf-cbc", "enc -e -bf-cbc -k secret -nosalt -md md5 -in $IN"},
    {"rc2-40-cbc", "enc -e -rc2-40-cbc -pass pass:secret -nosalt -pbkdf2 -in $IN -a"},
    // Digests and MACs (the printed lines differ; the values are compared below).
    {"dgst", "dgst -sha256 $IN"},
};

class CliOpenSSLSpelling : public testing::TestWithParam<Spelling> {};

TEST_P(CliOpenSSLSpelling, SameCommandLineSameOutput) {
  const Spelling& s = GetParam();
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "openssl: the tool is not installed";
  const std::string args = s.args;
  const bool enc = args.rfind("enc ", 0) == 0;
  if (enc &&
      Tool("openssl", "enc -e -" + std::string(s.cipher) + " -K 00 -iv 00 -nopad" + kProviders, "/dev/null").status !=
          0)
    GTEST_SKIP() << s.cipher << ": not in this machine's openssl";
  const std::string in = Temp("in");
  std::mt19937 rng(11);
  std::string data(1000, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  WriteFile(in, data);
  const Ran theirs = Tool("openssl", args + (enc ? kProviders : ""), in);
  ASSERT_EQ(theirs.status, 0) << "openssl refused it";
  const Ran ours = Tool(Qz(), args, in);
  EXPECT_EQ(ours.status, 0);
  if (enc) {
    EXPECT_EQ(ours.out, theirs.out);
  } else {
    // "SHA2-256(F)= hex" against "HEX  F": the same value.
    std::string hex = theirs.out.substr(theirs.out.rfind(' ') + 1, 64);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ours.out.substr(0, 64), hex);
  }
  std::remove(in.c_str());
}

INSTANTIATE_TEST_SUITE_P(All, CliOpenSSLSpelling, testing::ValuesIn(kSpellings),
                         [](const testing::TestParamInfo<Spelling>& info) {
                           std::string name = std::to_string(info.index) + "_" + info.param.cipher;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A random salt: each tool reads the other's file, with -a and with the password given each way
// openssl takes it.
TEST(CliOpenSSLSpellings, SaltedFilesBothWays) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "openssl: the tool is not installed";
  const std::string in = Temp("plain"), ct = Temp("ct"), passFile = Temp("pass");
  WriteFile(in, "a message that is not a whole number of blocks");
  WriteFile(passFile, "from a file\nsecond line\n");
  setenv("QZ_SPELL_PASS", "from the environment", 1);
  const char* kPasswords[] = {"-pass pass:secret", "-k secret", "-pass file:", "-pass env:QZ_SPELL_PASS"};
  for (const char* pass : kPasswords) {
    std::string p = pass;
    if (p == "-pass file:") p += passFile;
    for (const char* cipher : {"-des-ede3-cbc", "-bf-cbc -md md5", "-cast5-cbc -pbkdf2", "-rc4 -pbkdf2 -iter 7"}) {
      SCOPED_TRACE(p + " " + cipher);
      const std::string common = std::string(" ") + cipher + " " + p + " -a";
      ASSERT_EQ(Tool(Qz(), "enc -e" + common + " -in $IN -out '" + ct + "'", in).status, 0);
      const Ran theirs = Tool("openssl", "enc -d" + common + kProviders + " -in '" + ct + "'", in);
      EXPECT_EQ(theirs.status, 0);
      EXPECT_EQ(theirs.out, ReadFile(in));
      ASSERT_EQ(Tool("openssl", "enc -e" + common + kProviders + " -in $IN -out '" + ct + "'", in).status, 0);
      const Ran ours = Tool(Qz(), "enc -d" + common + " -in '" + ct + "'", in);
      EXPECT_EQ(ours.status, 0);
      EXPECT_EQ(ours.out, ReadFile(in));
    }
  }
  // -pass stdin: the first line of standard input, the data from -in.
  ASSERT_EQ(
      Tool("printf 'piped\\nrest\\n' | " + Qz(), "enc -e -des-cbc -pass stdin -pbkdf2 -in $IN -out '" + ct + "'", in)
          .status,
      0);
  EXPECT_EQ(
      Tool("openssl", std::string("enc -d -des-cbc -pass pass:piped -pbkdf2") + kProviders + " -in '" + ct + "'", in)
          .out,
      ReadFile(in));
  unsetenv("QZ_SPELL_PASS");
  for (const std::string& f : {in, ct, passFile}) std::remove(f.c_str());
}

}  // namespace
