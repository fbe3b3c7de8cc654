// What the tool's streaming commands write is what the library's whole-buffer forms give, at the
// sizes where pieces and lines meet; and qz enc's rule for a final partial block.
#include <gtest/gtest.h>

#include <string>

#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "symmetric/QZCryptoBF.h"
#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::RunQz;

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 151 + 3);
  return s;
}

TEST(CliStream, PemEncodeIsTheLibrarysBlock) {
  // Around a 64-character line (48 bytes) and a 64 KiB piece, which is not a multiple of 3.
  for (size_t n : {0, 1, 2, 3, 47, 48, 49, 96, 1000, 65535, 65536, 65537, 200000}) {
    SCOPED_TRACE(n);
    const std::string data = Bytes(n);
    qz::TMemoryStream pem;
    qz::HexStrToPEMStream(pem, "MY DATA", qz::BytesToHexStr(data.data(), static_cast<int32_t>(n)));
    const CliRun r = RunQz("pem encode --label 'MY DATA'", data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, pem.ToString());
  }
}

// ECB and CBC refuse a final partial block in both directions (encrypting, the cipher would copy
// it in the clear), naming the block size and the ways out; --keep-tail keeps the component's
// rule; CFB, OFB, RC4 and whole blocks pass; a password pads, and with --nopad refuses too.
TEST(CliStream, EncRefusesAPartialFinalBlockInECBAndCBC) {
  const std::string key = " --cipher des --key 0123456789ABCDEF --iv 0011223344556677";
  const std::string text = "attack at dawn!!SECRET";  // 16 + 6 bytes
  for (const char* mode : {"ecb", "cbc"}) {
    for (const char* dir : {"-e", "-d"}) {
      SCOPED_TRACE(std::string(mode) + " " + dir);
      const CliRun r = RunQz(std::string("enc ") + dir + key + " --mode " + mode, text);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");  // not even the whole blocks: nothing was sent yet
      EXPECT_NE(r.err.find("partial block (6 of 8 bytes)"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--keep-tail"), std::string::npos) << r.err;
      if (dir[1] == 'e') {
        EXPECT_NE(r.err.find("in the clear"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--mode cfb or --mode ofb"), std::string::npos) << r.err;
      }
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
  EXPECT_EQ(RunQz("enc -e --cipher des --pass secret --mode cbc --nopad", text).status, 1);
}

// Streaming keeps the one-shot result at every length around a piece of the tool (64 KiB),
// compared with the component over the whole input, in each mode.
TEST(CliStream, EncAroundThePieceSizeIsTheComponentsResult) {
  for (const char* mode : {"cbc", "cfb", "ofb"}) {
    for (size_t n : {65535, 65536, 65537, 131073}) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(n));
      const std::string data = Bytes(n);
      const CliRun r = RunQz(std::string("enc -e --cipher bf --key 00112233445566778899AABBCCDDEEFF --keep-tail "
                                         "--iv 0011223344556677 --mode ") + mode, data);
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
