// End-to-end runs of the command-line tool's enc and keygen commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoDES.h"

#include "support/Cli.h"

namespace {

using qz::test::FromHex;
using qz::test::ToHex;

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

CliRun Qz(const std::string& args, const std::string& input = "") { return RunQz(args, input); }

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_enc_", tag); }

// FIPS 81, appendix B: "Now is the time for all " under key 0123456789ABCDEF.
const std::string kText = "Now is the time for all ";

TEST(CliEnc, StandardExamplesThroughFilesAndPipes) {
  const std::string in = Temp("in"), out = Temp("out");
  WriteFile(in, kText);
  CliRun r = Qz("enc -e --cipher des --key 0123456789ABCDEF --in '" + in + "' --out '" + out + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ToHex(ReadFile(out)), "3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53");  // ECB by default
  r = Qz("enc -e --cipher des --mode cbc --key 0123456789abcdef --iv 1234567890ABCDEF", kText);
  EXPECT_EQ(ToHex(r.out), "E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6");
  r = Qz("enc -d --cipher des --mode cbc --key 0123456789ABCDEF --iv 1234567890ABCDEF", r.out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kText);
  // Raw bytes, no padding: a partial final block in ECB is refused, or with --keep-tail copied as
  // it is (the component's rule).
  const std::string des3 = "enc -e --cipher des3 --key 0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123";
  const std::string tailed = FromHex("54686520717566636B2062726F776E20666F78206A756D70") + "xyz";
  r = Qz(des3, tailed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  r = Qz(des3 + " --keep-tail", tailed);
  EXPECT_EQ(ToHex(r.out), "A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900" + ToHex("xyz"));
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(CliEnc, KeygenAndKeyFileMatchTheComponent) {
  const std::string keys = Temp("keys");
  CliRun r = Qz("keygen --cipher desx:4 --out '" + keys + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(keys.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  qz::TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(4);
  c.LoadKeysFromFile(keys);
  EXPECT_EQ(c.GetKeyHexStr().size(), 64u);
  EXPECT_EQ(c.GetInitVectorHexStr().size(), 16u);

  const std::string data = "twenty-one bytes long";  // CFB of any length
  c.SetCipherMaskText("EEDE");
  c.SetCipherMode(qz::cmCFB);
  r = Qz("enc -e --cipher desx:4 --mask eede --mode cfb --keyfile '" + keys + "'", data);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ToHex(r.out), c.EncryptString(data));
  r = Qz("enc -d --cipher desx:4 --mask EEDE --mode cfb --keyfile '" + keys + "'", r.out);
  EXPECT_EQ(r.out, data);
  std::remove(keys.c_str());
}

TEST(CliEnc, ErrorsAndUsage) {
  struct Case {
    const char* args;
    int status;
    const char* err;  // the first line of standard error
  } cases[] = {
      {"enc -e --cipher des3 --key 0123456789ABCDEF", 2, "qz enc: --key: 8 bytes given; des3 takes 24 bytes"},
      {"enc -e --cipher des --key 0123456789ABCDEG", 2,
       "qz enc: --key: not a hex string (two digits 0-9 or A-F for each byte): '0123456789ABCDEG'"},
      {"enc -e --cipher desx:2 --mask EX --key 0123456789ABCDEF0123456789ABCDEF", 2,
       "qz enc: --mask: 'EX' given; desx:2 takes 2 letters, E (encrypt) or D (decrypt), one per pass"},
      {"enc --cipher des --key 0123456789ABCDEF", 2, "qz enc: one of -e and -d is needed"},
      {"enc -e -d --cipher des --key 0123456789ABCDEF", 2, "qz enc: both -e and -d given"},
      {"enc -e --cipher aes --key 00", 2, "qz enc: --cipher: unknown cipher 'aes'"},
      {"enc -e --cipher desx --key 00", 2, "qz enc: --cipher: 'desx' needs its parameter: desx:N, N = 1 to 32 DES passes"},
      {"enc -e --cipher desx:33 --key 00", 2, "qz enc: --cipher: 'desx:33' given; N of desx:N is 1 to 32 DES passes"},
      {"enc -e --cipher des:2 --key 00", 2, "qz enc: --cipher: 'des' takes no parameter, 'des:2' given"},
      {"enc -e --cipher des --mode ctr --key 00", 2, "qz enc: --mode: unknown mode 'ctr'; ecb, cbc, cfb or ofb"},
      {"enc -e --cipher des", 2, "qz enc: give either --key or --keyfile"},
      {"enc -e --cipher des --key 00 --keyfile x", 2, "qz enc: give either --key or --keyfile"},
      {"keygen --cipher des", 2, "qz keygen: no output file given (--out)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    const CliRun r = Qz(k.args, "12345678");
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), k.err);
  }
}

// Blowfish, CAST, IDEA and RC2 by name, RC2's effective bits as rc2:N, and --key "" as a key of
// 0 bytes for the ciphers that take one.
TEST(CliEnc, OtherBlockCiphers) {
  struct Case {
    const char* args;
    const char* in;   // hex
    const char* out;  // hex, or the first line of standard error when status is 1
    int status;
  } cases[] = {
      {"--cipher bf --key 0123456789ABCDEF", "1111111111111111", "61F9C3802281B096", 0},
      {"--cipher cast --key 0123456712345678234567893456789A", "0123456789ABCDEF", "238B4FE5847E44B2", 0},
      {"--cipher cast --key 01234567123456782345", "0123456789ABCDEF", "753DE29F5D167D03", 0},  // 16 rounds
      {"--cipher idea --key 00010002000300040005000600070008", "0000000100020003", "11FBED2B01986DE5", 0},
      {"--cipher rc2:63 --key 0000000000000000", "0000000000000000", "EBB773F993278EFF", 0},
      {"--cipher rc2:64 --key 88BCA90E90875A7F0F79C384627BAFB2", "0000000000000000", "1A807D272BBE5DB1", 0},
      {"--cipher rc2 --key 88BCA90E90875A7F0F79C384627BAFB2", "0000000000000000", "2269552AB0F85CA6", 0},
      {"--cipher cast --key ''", "0123456789ABCDEF", nullptr, 0},  // checked below
      {"--cipher idea --key ''", "0123456789ABCDEF", "qz enc: --key: 0 bytes given; idea takes 16 bytes", 2},
      {"--cipher rc2 --key ''", "0123456789ABCDEF", "qz enc: --key: 0 bytes given; rc2 takes 1 to 128 bytes", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    const CliRun r = Qz(std::string("enc -e ") + k.args, FromHex(k.in));
    ASSERT_EQ(r.status, k.status) << r.err;
    if (!k.out) continue;
    if (k.status == 0) EXPECT_EQ(ToHex(r.out), k.out);
    else EXPECT_EQ(r.err.substr(0, r.err.find('\n')), k.out);
  }

  // A key of 0 bytes: Blowfish's unkeyed pi tables, CAST's all-zero key.
  const std::string data = "sixteen bytes!!!" "tail";
  qz::TQZ_BFCryptography bf(nullptr);
  const char none = 0;
  bf.SetUserKey(&none, 0);
  bf.SetCipherMode(qz::cmCBC);
  CliRun r = Qz("enc -e --cipher bf --mode cbc --keep-tail --key ''", data);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ToHex(r.out), bf.EncryptString(data));
  r = Qz("enc -d --cipher bf --mode cbc --keep-tail --key ''", r.out);
  EXPECT_EQ(r.out, data);
  EXPECT_EQ(ToHex(Qz("enc -e --cipher cast --keep-tail --key ''", data).out),
            ToHex(Qz("enc -e --cipher cast --keep-tail --key 00000000000000000000000000000000", data).out));

  EXPECT_EQ(Qz("enc -e --cipher bf --key " + std::string(2 * 73, 'A'), "").err.substr(0, 53),
            "qz enc: --key: 73 bytes given; bf takes 0 to 72 bytes");
  EXPECT_EQ(Qz("enc -e --cipher rc2:x --key 00", "").err.substr(0, 35), "qz enc: --cipher: 'rc2:x' given; N ");
  EXPECT_EQ(Qz("enc -e --cipher idea:3 --key 00", "").err.substr(0, 43), "qz enc: --cipher: 'idea' takes no parameter");
}

}  // namespace
