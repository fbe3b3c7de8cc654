// qz enc and qz keygen with RC4, RC5, SAFER and Skipjack: the cipher names, the rounds after
// the colon, and the zero-length key.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoRC5.h"

#include "support/Cli.h"

namespace {

using qz::test::FromHex;
using qz::test::ToHex;

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

// The empty default lets a command that reads no data, such as keygen, be run with its arguments
// alone.
CliRun Qz(const std::string& args, const std::string& input = "") { return RunQz(args, input); }

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_enc2_", tag); }

TEST(CliEncRc4Rc5SaferSkipjack, PublishedResultsByName) {
  struct Case {
    const char* cipher;
    const char* key;
    const char* pt;
    const char* ct;
  } cases[] = {
      {"rc4", "4B6579", "506C61696E74657874", "BBF316E8D940AF0AD3"},
      {"rc5", "00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
      {"rc5:20", "000102030405060708090A0B0C0D0E0F", "0001020304050607", "2A0EDC0E9431FF73"},
      {"safer:10", "00000000000000010000000000000001", "9091929394959697", "9EAA4DF1E0EFF445"},
      {"safer-k:12", "08070605040302010807060504030201", "5051525354555657", "38E64DBF6E0F896E"},
      {"skipjack", "00998877665544332211", "33221100DDCCBBAA", "2587CAE27A12D300"},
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

TEST(CliEncRc4Rc5SaferSkipjack, ModesRoundsAndKeyFiles) {
  const std::string data = "twenty-three bytes long";
  // The default rounds are the component's: safer is safer:6, rc5 is rc5:12.
  struct {
    const char *plain, *same, *other;
  } defaults[] = {{"safer", "safer:6", "safer:7"}, {"rc5", "rc5:12", "rc5:13"}};
  for (const auto& k : defaults) {
    // The text is 23 bytes, two blocks of 8 and a tail of 7, so CBC needs --keep-tail here.
    // Without it the tool refuses the partial block.
    const std::string args = " --mode cbc --keep-tail --key 000102030405060708090A0B0C0D0E0F --iv 0011223344556677";
    const std::string got = Qz(std::string("enc -e --cipher ") + k.plain + args, data).out;
    // A failed run gives no output, and two empty outputs would compare equal below. The length
    // check rules that out.
    EXPECT_EQ(got.size(), data.size());
    EXPECT_EQ(got, Qz(std::string("enc -e --cipher ") + k.same + args, data).out);
    // One round more has to change the result. A tool that ignored the number after the colon
    // would pass the comparison above but not this one.
    EXPECT_NE(got, Qz(std::string("enc -e --cipher ") + k.other + args, data).out);
  }
  EXPECT_EQ(Qz("enc -e --cipher rc4 --key 4B6579", "Plaintext").out, FromHex("BBF316E8D940AF0AD3"));
  // Key files from keygen, in OFB, every cipher.
  for (const char* cipher : {"rc4", "rc5:31", "safer:13", "safer-k", "skipjack"}) {
    SCOPED_TRACE(cipher);
    const std::string keys = Temp("keys");
    CliRun r = Qz(std::string("keygen --cipher ") + cipher + " --out '" + keys + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = ReadFile(keys);
    // The CR sits just after the last hex digit, so its offset less the 4 characters of "key=" is
    // the digit count: 24 - 4 = 20 for skipjack's 10 bytes, 36 - 4 = 32 for a key of 16.
    const size_t keyHex = file.find("\r\n") - 4;  // "key=" .. CR LF
    EXPECT_EQ(keyHex, std::string(cipher) == "skipjack" ? 20u : 32u);
    const std::string mode = std::string(cipher) == "rc4" ? "" : " --mode ofb";  // a stream cipher takes none
    // No --iv is given, so for OFB the vector has to come from the key file as well.
    r = Qz("enc -e" + mode + " --cipher " + cipher + " --keyfile '" + keys + "'", data);
    EXPECT_EQ(r.out.size(), data.size());
    // The round trip below would also succeed if both directions copied their input, so the
    // ciphertext must differ from the text.
    EXPECT_NE(r.out, data);
    EXPECT_EQ(Qz("enc -d" + mode + " --cipher " + cipher + " --keyfile '" + keys + "'", r.out).out, data);
    std::remove(keys.c_str());
  }
}

TEST(CliEncRc4Rc5SaferSkipjack, EmptyKeyIsAKeyOfZeroBytes) {
  qz::RC5ExtendedKey x;
  qz::RC5KeySetup(nullptr, 0, 12, &x);
  // Read as little-endian words, the block 00 01 02 03 04 05 06 07 is 0x03020100 and 0x07060504.
  // RC5BlockEncrypt works in place, so d holds the ciphertext afterwards.
  qz::RC5Data d{0x03020100, 0x07060504};
  qz::RC5BlockEncrypt(&x, &d);
  CliRun r = Qz("enc -e --cipher rc5 --key ''", FromHex("0001020304050607"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ToHex(r.out), ToHex(std::string(reinterpret_cast<const char*>(&d), 8)));
  // The vector still applies: CBC with vector V on P is ECB of P xor V.
  r = Qz("enc -e --cipher rc5 --mode cbc --iv 0102030405060708 --key ''", FromHex("010301070103010F"));
  EXPECT_EQ(r.status, 0) << r.err;
  // 01 03 01 07 01 03 01 0F xor 01 02 03 04 05 06 07 08 is 00 01 02 03 04 05 06 07, the block
  // encrypted above, so the same d is expected.
  EXPECT_EQ(ToHex(r.out), ToHex(std::string(reinterpret_cast<const char*>(&d), 8)));
}

}  // namespace
