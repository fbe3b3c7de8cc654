// End-to-end runs of the command-line tool's enc command with a key: the standard examples of
// every cipher by name, the cipher parameters after the colon, the zero-length key, the rule for
// a final partial block, and streaming against the component's one-shot result.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "coding/QZUtils.h"
#include "support/Cli.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoRC5.h"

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
  CliRun r = Qz("enc -e --cipher des --mode ecb --key 0123456789ABCDEF --in '" + in + "' --out '" + out + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ToHex(ReadFile(out)), "3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53");
  r = Qz("enc -e --cipher des --mode cbc --key 0123456789abcdef --iv 1234567890ABCDEF", kText);
  EXPECT_EQ(ToHex(r.out), "E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6");
  r = Qz("enc -d --cipher des --mode cbc --key 0123456789ABCDEF --iv 1234567890ABCDEF", r.out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kText);
  // Without --mode the mode is CBC, which needs the vector given (the refusal is in
  // cli_errors_test.cpp): ECB is never chosen silently.
  EXPECT_EQ(ToHex(Qz("enc -e --cipher des --key 0123456789abcdef --iv 1234567890ABCDEF", kText).out),
            "E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6");
  // Raw bytes, no padding: with --keep-tail a partial final block is copied as it is (the
  // component's rule).
  const std::string des3 = "enc -e --cipher des3 --mode ecb --key 0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123";
  const std::string tailed = FromHex("54686520717566636B2062726F776E20666F78206A756D70") + "xyz";
  r = Qz(des3 + " --keep-tail", tailed);
  EXPECT_EQ(ToHex(r.out), "A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900" + ToHex("xyz"));
  std::remove(in.c_str());
  std::remove(out.c_str());
}

// Blowfish, CAST, IDEA and RC2 by name, RC2's effective bits as rc2:N, and --key "" as a key of
// 0 bytes for the ciphers that take one.
TEST(CliEnc, OtherBlockCiphers) {
  struct Case {
    const char* args;
    const char* in;   // hex
    const char* out;  // hex
  } cases[] = {
      {"--cipher bf --key 0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"--cipher cast --key 0123456712345678234567893456789A", "0123456789ABCDEF", "238B4FE5847E44B2"},
      {"--cipher cast --key 01234567123456782345", "0123456789ABCDEF", "753DE29F5D167D03"},  // 16 rounds
      {"--cipher idea --key 00010002000300040005000600070008", "0000000100020003", "11FBED2B01986DE5"},
      {"--cipher rc2:63 --key 0000000000000000", "0000000000000000", "EBB773F993278EFF"},
      {"--cipher rc2:64 --key 88BCA90E90875A7F0F79C384627BAFB2", "0000000000000000", "1A807D272BBE5DB1"},
      {"--cipher rc2 --key 88BCA90E90875A7F0F79C384627BAFB2", "0000000000000000", "2269552AB0F85CA6"},
      {"--cipher cast --key ''", "0123456789ABCDEF", nullptr},  // checked below
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    const CliRun r = Qz(std::string("enc -e --mode ecb ") + k.args, FromHex(k.in));
    ASSERT_EQ(r.status, 0) << r.err;
    if (k.out) {
      EXPECT_EQ(ToHex(r.out), k.out);
    }
  }

  // A key of 0 bytes: Blowfish's unkeyed pi tables, CAST's all-zero key.
  const std::string data =
      "sixteen bytes!!!"
      "tail";
  qz::TQZ_BFCryptography bf(nullptr);
  const char none = 0;
  bf.SetUserKey(&none, 0);
  bf.SetCipherMode(qz::cmCBC);
  CliRun r = Qz("enc -e --cipher bf --mode cbc --iv 0000000000000000 --keep-tail --key ''", data);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ToHex(r.out), bf.EncryptString(data));
  r = Qz("enc -d --cipher bf --mode cbc --iv 0000000000000000 --keep-tail --key ''", r.out);
  EXPECT_EQ(r.out, data);
  EXPECT_EQ(ToHex(Qz("enc -e --cipher cast --mode ecb --keep-tail --key ''", data).out),
            ToHex(Qz("enc -e --cipher cast --mode ecb --keep-tail --key 00000000000000000000000000000000", data).out));
}

TEST(CliEnc, RC4RC5SaferSkipjackPublishedResultsByName) {
  struct Case {
    const char* cipher;
    const char* key;
    const char* pt;
    const char* ct;
  } cases[] = {
      {"rc4", "4B6579", "506C61696E74657874", "BBF316E8D940AF0AD3"},
      {"rc5 --mode ecb", "00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
      {"rc5:20 --mode ecb", "000102030405060708090A0B0C0D0E0F", "0001020304050607", "2A0EDC0E9431FF73"},
      {"safer:10 --mode ecb", "00000000000000010000000000000001", "9091929394959697", "9EAA4DF1E0EFF445"},
      {"safer-k:12 --mode ecb", "08070605040302010807060504030201", "5051525354555657", "38E64DBF6E0F896E"},
      {"skipjack --mode ecb", "00998877665544332211", "33221100DDCCBBAA", "2587CAE27A12D300"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cipher);
    CliRun r = Qz(std::string("enc -e --cipher ") + k.cipher + " --key " + k.key, FromHex(k.pt));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ToHex(r.out), k.ct);
    r = Qz(std::string("enc -d --cipher ") + k.cipher + " --key " + k.key, FromHex(k.ct));
    EXPECT_EQ(ToHex(r.out), k.pt);
  }
}

TEST(CliEnc, DefaultRoundsAreTheComponents) {
  const std::string data = "twenty-three bytes long";
  // The default rounds are the component's: safer is safer:6, rc5 is rc5:12.
  struct {
    const char *plain, *same, *other;
  } defaults[] = {{"safer", "safer:6", "safer:7"}, {"rc5", "rc5:12", "rc5:13"}};
  for (const auto& k : defaults) {
    const std::string args = " --mode cbc --keep-tail --key 000102030405060708090A0B0C0D0E0F --iv 0011223344556677";
    const std::string got = Qz(std::string("enc -e --cipher ") + k.plain + args, data).out;
    EXPECT_EQ(got.size(), data.size());
    EXPECT_EQ(got, Qz(std::string("enc -e --cipher ") + k.same + args, data).out);
    EXPECT_NE(got, Qz(std::string("enc -e --cipher ") + k.other + args, data).out);
  }
  EXPECT_EQ(Qz("enc -e --cipher rc4 --key 4B6579", "Plaintext").out, FromHex("BBF316E8D940AF0AD3"));
}

TEST(CliEnc, RC5EmptyKeyIsAKeyOfZeroBytes) {
  qz::RC5ExtendedKey x;
  qz::RC5KeySetup(nullptr, 0, 12, &x);
  qz::RC5Data d{0x03020100, 0x07060504};
  qz::RC5BlockEncrypt(&x, &d);
  CliRun r = Qz("enc -e --cipher rc5 --mode ecb --key ''", FromHex("0001020304050607"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ToHex(r.out), ToHex(std::string(reinterpret_cast<const char*>(&d), 8)));
  // The vector still applies: CBC with vector V on P is ECB of P xor V.
  r = Qz("enc -e --cipher rc5 --mode cbc --iv 0102030405060708 --key ''", FromHex("010301070103010F"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ToHex(r.out), ToHex(std::string(reinterpret_cast<const char*>(&d), 8)));
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 151 + 3);
  return s;
}

// A final partial block, which ECB and CBC refuse (the refusals are in cli_errors_test.cpp):
// --keep-tail keeps the component's rule; CFB, OFB, RC4 and whole blocks pass; a password pads.
TEST(CliEnc, APartialFinalBlockWithKeepTailOrWhereNoPaddingIsNeeded) {
  const std::string key = " --cipher des --key 0123456789ABCDEF --iv 0011223344556677";
  const std::string text = "attack at dawn!!SECRET";  // 16 + 6 bytes
  for (const char* mode : {"ecb", "cbc"}) {
    for (const char* dir : {"-e", "-d"}) {
      SCOPED_TRACE(std::string(mode) + " " + dir);
      const CliRun kept = RunQz(std::string("enc ") + dir + key + " --mode " + mode + " --keep-tail", text);
      EXPECT_EQ(kept.status, 0) << kept.err;
      EXPECT_EQ(kept.out.size(), text.size());
      EXPECT_EQ(kept.out.substr(16), "SECRET");  // the component's rule, asked for
    }
  }
  EXPECT_EQ(RunQz("enc -e" + key + " --mode cbc", text.substr(0, 16)).status, 0);
  for (const char* mode : {"cfb", "ofb"}) {
    const CliRun e = RunQz("enc -e" + key + " --mode " + mode, text);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.out.find("SECRET"), std::string::npos);
    EXPECT_EQ(RunQz("enc -d" + key + " --mode " + mode, e.out).out, text);
  }
  EXPECT_EQ(RunQz("enc -e --cipher rc4 --key 0102030405", text).status, 0);
  const CliRun padded = RunQz("enc -e --cipher des --pass secret --mode cbc", text);
  EXPECT_EQ(padded.status, 0) << padded.err;
  EXPECT_EQ(RunQz("enc -d --cipher des --pass secret --mode cbc", padded.out).out, text);
}

// Streaming keeps the one-shot result at every length around a piece of the tool (64 KiB),
// compared with the component over the whole input, in each mode.
TEST(CliEnc, AroundThePieceSizeIsTheComponentsResult) {
  for (const char* mode : {"cbc", "cfb", "ofb"}) {
    for (size_t n : {65535, 65536, 65537, 131073}) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(n));
      const std::string data = Bytes(n);
      const CliRun r = RunQz(std::string("enc -e --cipher bf --key 00112233445566778899AABBCCDDEEFF --keep-tail "
                                         "--iv 0011223344556677 --mode ") +
                                 mode,
                             data);
      ASSERT_EQ(r.status, 0) << r.err;
      qz::TQZ_BFCryptography bf(nullptr);
      bf.SetKeyHexStr("00112233445566778899AABBCCDDEEFF");
      bf.SetInitVectorHexStr("0011223344556677");
      const std::string m = mode;
      bf.SetCipherMode(m == "cbc" ? qz::cmCBC : m == "cfb" ? qz::cmCFB : qz::cmOFB);
      EXPECT_TRUE(qz::StrToHexStr(r.out) == bf.EncryptString(data));  // (too long to print)
    }
  }
}

}  // namespace
