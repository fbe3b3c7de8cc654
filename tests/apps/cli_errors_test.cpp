// The tool's refusals: each bad use or bad input, its exit status, and the words its message must
// hold (the option or the file at fault, what was given, what is allowed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/Cli.h"

namespace qz {
namespace {

struct ErrorCase {
  const char* args;   // shell words after "qz"; $DIR is a scratch directory
  const char* input;  // standard input, "\\xNN" standing for a byte
  int status;
  const char* says;  // a part of standard error
};

const ErrorCase kErrorCases[] = {
    // The option syntax every command shares.
    {"enc -e --cipher des --key 0123456789ABCDEF --colour red", "", 2, "unknown option '--colour'"},
    {"enc -e --cipher des --key", "", 2, "--key needs a value"},
    {"enc -e --cipher=des --key=0123456789ABCDEF --cipher des", "", 2, "--cipher is given more than once"},
    {"enc -e -d --cipher des --key 0123456789ABCDEF", "", 2, "both -e and -d"},
    {"dgst --sha1=yes", "", 2, "--sha1 takes no value"},
    {"prime --bits=x", "", 2, "--bits must be a number from 16 to 4096, not 'x'"},
    {"rand --bits 8 extra", "", 2, "unexpected argument 'extra'"},
    {"base64 encode --in a b", "", 2, "more than one input"},
    {"nosuchcommand", "", 2, "unknown command 'nosuchcommand'"},
    // Files: the message names the path.
    {"base64 encode $DIR/missing", "", 1, "$DIR/missing"},
    {"hex encode --in $DIR", "", 1, "Cannot open file \"$DIR\". Is a directory"},
    {"dgst --md5 $DIR", "", 1, "$DIR"},
    {"enc -e --cipher des --key 0123456789ABCDEF --out $DIR/no/such/dir", "x", 1, "$DIR/no/such/dir"},
    // Keys and vectors: what was given and what the cipher takes.
    {"enc -e --cipher des --key EZ", "", 2, "--key: not a hex string"},
    {"enc -e --cipher des --key 012", "", 2, "--key: not a hex string"},
    {"enc -e --cipher des --key 0011", "", 2, "--key: 2 bytes given; des takes 8 bytes"},
    {"enc -e --cipher des3 --key 0123456789ABCDEF", "", 2, "--key: 8 bytes given; des3 takes 24 bytes"},
    {"enc -e --cipher desx:2 --key 0123456789ABCDEF", "", 2, "--key: 8 bytes given; desx:2 takes 16 bytes"},
    {"enc -e --cipher skipjack --key ''", "", 2, "--key: 0 bytes given; skipjack takes 10 bytes"},
    {"enc -e --cipher rc4 --key ''", "", 2, "--key: 0 bytes given; rc4 takes 1 or more bytes"},
    {"enc -e --cipher safer --key 00112233445566778899AABBCCDDEE", "", 2, "--key: 15 bytes given; safer takes 16 bytes"},
    {"enc -e --cipher bf --key 00", "", 0, ""},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv 00", "", 2, "--iv: 1 byte given; des takes 8 bytes"},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv 001122334455667788", "", 2, "--iv: 9 bytes given"},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv XY", "", 2, "--iv: not a hex string"},
    {"enc -e --cipher rc4 --key 00 --iv 0011223344556677", "", 2, "--iv: rc4 is a stream cipher"},
    {"enc -e --cipher rc4 --key 00 --mode cbc", "", 2, "--mode: rc4 is a stream cipher"},
    {"enc -e --cipher des --key 00 --mode xts", "", 2, "--mode: unknown mode 'xts'"},
    // Cipher parameters out of range, and masks where they do not apply.
    {"enc -e --cipher rc2:0 --key 00", "", 2, "'rc2:0' given; N of rc2:N is 40 to 255 effective key bits"},
    {"enc -e --cipher rc2:99999 --key 00", "", 2, "'rc2:99999' given"},
    {"enc -e --cipher rc2:256 --key 00", "", 2, "'rc2:256' given"},
    {"enc -e --cipher rc5:11 --key 00", "", 2, "'rc5:11' given; N of rc5:N is 12 to 31 rounds"},
    {"enc -e --cipher rc5:32 --key 00", "", 2, "'rc5:32' given"},
    {"enc -e --cipher safer:5 --key 00", "", 2, "'safer:5' given; N of safer:N is 6 to 13 rounds"},
    {"enc -e --cipher safer-k:14 --key 00", "", 2, "'safer-k:14' given"},
    {"enc -e --cipher desx:0 --key 00", "", 2, "'desx:0' given; N of desx:N is 1 to 32 DES passes"},
    {"enc -e --cipher desx --key 00", "", 2, "'desx' needs its parameter"},
    {"enc -e --cipher skipjack:32 --key 00", "", 2, "'skipjack' takes no parameter"},
    {"enc -e --cipher rc4:1 --key 00", "", 2, "'rc4' takes no parameter"},
    {"enc -e --cipher aes --key 00", "", 2, "--cipher: unknown cipher 'aes'"},
    {"enc -e --cipher des --mask E --key 0123456789ABCDEF", "", 2, "--mask: 'des' takes no mask"},
    {"enc -e --cipher des3 --mask EEE --key 0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", "", 2,
     "--mask: 'des3' takes no mask"},
    {"enc -e --cipher desx:1 --mask E --key 0123456789ABCDEF", "", 2, "--mask: 'desx:1' takes no mask"},
    {"enc -e --cipher desx:3 --mask E --key 0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", "", 2,
     "--mask: 'desx:3' takes no mask"},
    {"enc -e --cipher bf --mask E --key 00", "", 2, "--mask: 'bf' takes no mask"},
    {"enc -e --cipher desx:2 --mask EEE --key 0123456789ABCDEF0123456789ABCDEF", "", 2,
     "--mask: 'EEE' given; desx:2 takes 2 letters"},
    {"enc -e --cipher desx:2 --mask EX --key 0123456789ABCDEF0123456789ABCDEF", "", 2, "--mask: 'EX' given"},
    // Key files are data: what is wrong with one exits 1 and names it.
    {"enc -e --cipher des --keyfile $DIR/empty.key", "", 1, "Key file \"$DIR/empty.key\" is empty"},
    {"enc -e --cipher des --keyfile $DIR/iv-only.key", "", 1, "Key file \"$DIR/iv-only.key\" holds no key"},
    {"enc -e --cipher des --keyfile $DIR/short.key", "", 1, "Key file \"$DIR/short.key\": Key length"},
    {"enc -e --cipher des --keyfile $DIR/short-iv.key", "", 1, "the vector has 2 bytes; des takes 8 bytes"},
    {"enc -e --cipher des --keyfile $DIR/missing.key", "", 1, "$DIR/missing.key"},
    // keygen: the key length is chosen among those the cipher takes.
    {"keygen --cipher bf --key-bytes 73 --out $DIR/k", "", 2, "--key-bytes: '73' given; bf takes 0 to 72 bytes"},
    {"keygen --cipher des --key-bytes 16 --out $DIR/k", "", 2, "--key-bytes: '16' given; des takes 8 bytes"},
    {"keygen --cipher des --out -", "", 2, "--out: a key file is written to a file"},
    {"keygen --cipher des", "", 2, "no output file given (--out)"},
    // PEM: no block, broken blocks, labels of more than one line.
    {"pem decode", "just text\n", 1, "no PEM block found in standard input"},
    {"pem decode $DIR/empty.key", "", 1, "no PEM block found in $DIR/empty.key"},
    {"pem decode", "-----BEGIN A-----\nAAAA\n", 1, "standard input, line 1: the PEM block 'A' has no END line"},
    {"pem decode", "x\n-----BEGIN A-----\nAAAA\n-----END B-----\n", 1, "line 4: the PEM block 'A' ends with 'B'"},
    {"pem decode", "-----BEGIN K-----\nProc-Type: 4,ENCRYPTED\n\nAAAA\n-----END K-----\n", 1, "has header lines"},
    {"pem decode", "-----BEGIN A-----\nAA*A\n-----END A-----\n", 1, "the body of the PEM block 'A' is not Base64"},
    {"pem encode --label \"$(printf 'A\\nB')\"", "x", 2, "--label: a label is one line"},
    {"pem encode --label \"$(printf 'A\\rB')\"", "x", 2, "--label: a label is one line"},
    {"pem encode --all --label A", "x", 2, "--all goes with decode"},
    {"pem decode --label A", "x", 2, "--label goes with encode"},
    // der dump: the offset of what does not parse.
    {"der dump --pem", "nothing\n", 1, "no PEM block found in standard input"},
    {"der dump --pem", "-----BEGIN A-----\nMAA=\n", 1, "has no END line"},
    {"der dump", "", 1, "the input is empty"},
    {"der dump", "\\x30\\x05\\x02\\x01\\x05", 1, "offset 0: the content of 5 bytes runs past the end (3 left)"},
    {"der dump", "\\x30\\x03\\x02\\x02\\x05", 1, "offset 2: the content of 2 bytes runs past the end (1 left)"},
    {"der dump", "\\x30\\x03\\x02\\x01\\x05\\x00", 1, "offset 5: 1 bytes follow the element"},
    {"der dump", "\\x30\\x85\\x00\\x00\\x00\\x00\\x01", 1, "offset 0: a length of 5 octets"},
    {"der dump", "\\x04\\x80\\x00\\x00", 1, "offset 0: a primitive element with the indefinite length"},
    {"der dump", "\\x30\\x80\\x02\\x01\\x05", 1, "offset 0: an indefinite length without its end-of-contents"},
    {"der dump --tree --all", "", 2, "--tree shows one element"},
    {"der dump --hex --pem", "", 2, "--hex and --pem exclude each other"},
};

// The input with each "\\xNN" replaced by its byte, so that a case may hold a zero byte.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "\\x") == 0 && i + 4 <= s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Expand(std::string s, const std::string& dir) {
  for (size_t at; (at = s.find("$DIR")) != std::string::npos;) s.replace(at, 4, dir);
  return s;
}

TEST(CliErrors, EachRefusalHasItsStatusAndNamesTheCulprit) {
  const std::string dir = test::CliTemp("qz_cli_errors_", "dir");
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  test::WriteFile(dir + "/empty.key", "");
  test::WriteFile(dir + "/iv-only.key", "iv=0011223344556677\r\n");
  test::WriteFile(dir + "/short.key", "key=0011\r\n");
  test::WriteFile(dir + "/short-iv.key", "key=0011223344556677\r\niv=0011\r\n");
  for (const ErrorCase& c : kErrorCases) {
    const std::string args = Expand(c.args, dir), says = Expand(c.says, dir);
    SCOPED_TRACE(args);
    const test::CliRun r = test::RunQz(args, Unescape(c.input));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_TRUE(r.out.empty()) << r.out;
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(CliErrors, KeygenTakesTheKeyLengthAsked) {
  const std::string keys = test::CliTemp("qz_cli_errors_", "keys");
  for (const char* bytes : {"1", "5", "72"}) {
    SCOPED_TRACE(bytes);
    ASSERT_EQ(test::RunQz(std::string("keygen --cipher bf --key-bytes ") + bytes + " --out '" + keys + "'").status, 0);
    const std::string text = test::ReadFile(keys);
    EXPECT_EQ(text.find("\r\n") - 4, 2u * std::stoul(bytes)) << text;  // "key=" HEX CR LF
    const test::CliRun r = test::RunQz("enc -e --cipher bf --mode cfb --keyfile '" + keys + "'", "round trip");
    EXPECT_EQ(test::RunQz("enc -d --cipher bf --mode cfb --keyfile '" + keys + "'", r.out).out, "round trip");
  }
  std::remove(keys.c_str());
}

TEST(CliErrors, VersionAndEqualsForms) {
  const test::CliRun v = test::RunQz("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("qz ", 0), 0u) << v.out;
  const test::CliRun a = test::RunQz("enc -e --cipher=des --key=0123456789ABCDEF --mode=cfb", "abc");
  const test::CliRun b = test::RunQz("enc -e --cipher des --key 0123456789ABCDEF --mode cfb", "abc");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.out.size(), 3u);
}

}  // namespace
}  // namespace qz
