#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "framework/Application.h"
#include "framework/Streams.h"
#include "framework/Strings.h"
#include "support/Cli.h"
#include "support/OpenSSLTool.h"
#include "support/Opener.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

std::vector<std::string> LinesOf(const TStrings& s) { return s.Lines(); }

TEST(NameValue, Helpers) {
  TStringList list;
  AddValue(list, "2.5.4.3", "CN");
  AddValue(list, "2.5.4.3", "Other");  // no replacement
  list.Add("no separator CN");
  AddValue(list, "x", "a=b");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"2.5.4.3=CN", "2.5.4.3=Other", "no separator CN", "x=a=b"}));
  EXPECT_EQ(IndexOfValue(list, "cn"), 0);
  EXPECT_EQ(IndexOfValue(list, "OTHER"), 1);
  EXPECT_EQ(IndexOfValue(list, "no separator CN"), -1);
  EXPECT_EQ(IndexOfValue(list, "a=b"), 3);  // the value is everything after the first "="
  EXPECT_EQ(IndexOfValue(list, "b"), -1);
  EXPECT_EQ(ValueOfString("k=v=w"), "v=w");
  EXPECT_EQ(ValueOfString("k="), "");
  EXPECT_EQ(ValueOfString("kv"), "");
}

TEST(NameValue, SplitAndJoin) {
  TStringList list;
  list.Add("old");
  StrToStrings(std::string(130, 'a'), list, 64);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].size(), 64u);
  EXPECT_EQ(list[1].size(), 64u);
  EXPECT_EQ(list[2].size(), 2u);
  StrToStrings(std::string(33, 'b'), list, 0);
  EXPECT_EQ(list.Count(), 3);  // width 16
  EXPECT_EQ(list[2], "b");
  StrToStrings("", list, 64);
  EXPECT_EQ(list.Count(), 0);
  list.Add("  ab \t");
  list.Add("");
  list.Add(
      "\x01"
      "cd"
      "\r");
  list.Add(" e f ");
  EXPECT_EQ(StringsToStr(list), "abcde f");
}

// The address reaches the opener whole, as one argument.
TEST(OpenAddress, HandsTheAddressToTheOpener) {
  test::OpenerCapture opener;
  auto opened = [&opener](auto open, const std::string& address) { return opener.Opened([&] { open(address); }); };
  EXPECT_EQ(opened(OpenURL, "example.org/a b;$(x)"), "http://example.org/a b;$(x)");
  EXPECT_EQ(opened(OpenURL, "ftp://example.org"), "ftp://example.org");
  EXPECT_EQ(opened(OpenEMail, "someone@example.org"), "mailto:someone@example.org");
  EXPECT_EQ(opened(OpenEMail, "mailto:x@example.org?subject=a"), "mailto:x@example.org?subject=a");
}

std::string PEMOf(const std::string& label, const std::string& hex) {
  TMemoryStream s;
  HexStrToPEMStream(s, label, hex);
  return s.ToString();
}

struct PEMRead {
  bool ok;
  std::string label, hex;
};

PEMRead ReadPEM(const std::string& text) {
  TMemoryStream s;
  s.WriteString(text);
  s.SetPosition(0);
  PEMRead r;
  r.ok = PEMStreamToHexStr(s, r.label, r.hex);
  return r;
}

TEST(PEM, WritesBlock) {
  std::string hex;
  for (int i = 0; i < 100; ++i) hex += IntToHex(static_cast<uint64_t>(i), 2);
  const std::string pem = PEMOf("CERTIFICATE", hex);
  const std::string b64 = Base64EncodeHexString(hex);
  ASSERT_EQ(b64.size(), 136u);
  EXPECT_EQ(pem, "-----BEGIN CERTIFICATE-----\r\n" + b64.substr(0, 64) + "\r\n" + b64.substr(64, 64) + "\r\n" +
                     b64.substr(128) + "\r\n-----END CERTIFICATE-----\r\n");
  const PEMRead r = ReadPEM(pem);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.label, "CERTIFICATE");
  EXPECT_EQ(r.hex, hex);
  EXPECT_EQ(PEMOf("X", ""), "-----BEGIN X-----\r\n-----END X-----\r\n");
  EXPECT_EQ(PEMOf("", "00"), "");
  EXPECT_EQ(ReadPEM(PEMOf("K", "abcdef")).hex, "ABCDEF");
}

TEST(PEM, Reader) {
  const struct {
    const char* text;
    bool ok;
    const char* label;
    const char* hex;
  } cases[] = {
      {"-----BEGIN A-----\nAAEC\n-----END A-----\n", true, "A", "000102"},
      {"\r\n  \t\r\n-----BEGIN A-----\r\n\r\nAA\r\n \r\nEC\r\n\r\n-----END A-----\r\n\r\n  ", true, "A", "000102"},
      {"-----BEGIN A-----\rAAEC\r-----END A-----", true, "A", "000102"},  // CR alone ends lines
      {"-----BEGIN CERTIFICATE-----\nAAEC\n-----END certificate-----\n", true, "CERTIFICATE", "000102"},
      {"-----BEGIN RSA PUBLIC KEY-----\nAAEC\n-----END RSA PUBLIC KEY-----\n", true, "RSA PUBLIC KEY", "000102"},
      {"-----BEGIN   A   B-----\nAAEC\n-----END\tA   B---\n", true, "A   B", "000102"},
      {"-----BEGIN A-----\nAAEC\n-----END B-----\n", false, "", ""},  // labels differ
      {"-----BEGIN A-----\n-----END A-----\n", false, "A", ""},       // no body: label kept
      {"-----BEGIN A-----\n  \n\t\n-----END A-----\n", false, "A", ""},
      {"-----BEGIN A-----\n", false, "", ""},  // one line
      {"", false, "", ""},
      {" \r\n \r\n", false, "", ""},
      {"first\nAAEC\nlast\n", true, "", "000102"},                             // no words: empty labels
      {"x begin A-\nAAEC\nEND A\n", false, "", ""},                            // the word keeps its case
      {"-----BEGIN A-----\n AA EC \n-----END A-----\n", true, "A", "000102"},  // body lines untrimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PEMRead r = ReadPEM(c.text);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.hex, c.hex);
  }
}

TEST(PEM, BodiesThatAreNotBase64Raise) {
  for (const char* text : {
           "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nAAEC\n-----END RSA PRIVATE KEY-----\n",
           "-----BEGIN A-----\nAAEC\n-----END A-----\n-----BEGIN A-----\nAAEC\n-----END A-----\n",
           "-----BEGIN A-----\nAA*C\n-----END A-----\n",
       }) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ReadPEM(text), ErrorBase64);
  }
}

TEST(PEM, ReadsFromTheStreamPosition) {
  TMemoryStream s;
  s.WriteString("garbage line\n");
  const int64_t at = s.GetPosition();
  s.WriteString(PEMOf("A", "0102"));
  s.SetPosition(at);
  std::string label, hex;
  EXPECT_TRUE(PEMStreamToHexStr(s, label, hex));
  EXPECT_EQ(hex, "0102");
}

// What OpenSSL writes: keys, a certificate and a request, each read back as the DER that
// OpenSSL gives for the same object, also with CR LF line ends and without the last line end.
// An encrypted key's header lines raise; text before the block (x509 -text) is not one block.
TEST(PEM, ReadsWhatOpenSSLWrites) {
  if (!test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  const std::string dir = testing::TempDir() + "qz_pem_openssl_" + std::to_string(::getpid());
  int status = -1;
  test::Shell("mkdir -p '" + dir + "' && cd '" + dir +
                  "' && "
                  // clang-format off
              "openssl ecparam -name prime256v1 -genkey -noout -out ec.pem && "
              "openssl pkey -in ec.pem -out p8.pem && openssl pkey -in ec.pem -pubout -out pub.pem && "
              "openssl ec -in ec.pem -aes128 -passout pass:x -out enc.pem 2>/dev/null && "
              "openssl req -new -x509 -key ec.pem -subj /CN=qz -days 1 -out cert.pem && "
              "openssl req -new -key ec.pem -subj /CN=qz -out req.pem && "
              "openssl x509 -in cert.pem -text -out text.pem",
              // clang-format on
              &status);
  ASSERT_EQ(status, 0);
  const auto der = [&](const std::string& command) {
    return StrToHexStr(test::Shell("cd '" + dir + "' && " + command + " -outform DER"));
  };
  const struct {
    const char* file;
    const char* label;
    std::string hex;
  } blocks[] = {
      {"ec.pem", "EC PRIVATE KEY", der("openssl ec -in ec.pem 2>/dev/null")},
      {"p8.pem", "PRIVATE KEY", der("openssl pkcs8 -topk8 -nocrypt -in p8.pem")},
      {"pub.pem", "PUBLIC KEY", der("openssl pkey -pubin -in pub.pem")},
      {"cert.pem", "CERTIFICATE", der("openssl x509 -in cert.pem")},
      {"req.pem", "CERTIFICATE REQUEST", der("openssl req -in req.pem")},
  };
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.file);
    ASSERT_FALSE(b.hex.empty());
    std::string text = LoadFileToString(dir + "/" + b.file), crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& t : {text, crlf, text.substr(0, text.size() - 1)}) {
      const PEMRead r = ReadPEM(t);
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.label, b.label);
      EXPECT_EQ(r.hex, b.hex);
    }
  }
  EXPECT_THROW(ReadPEM(LoadFileToString(dir + "/enc.pem")), ErrorBase64);
  EXPECT_FALSE(ReadPEM(LoadFileToString(dir + "/text.pem")).ok);
  test::Shell("rm -rf '" + dir + "'");
}

TEST(PEM, Files) {
  const std::string path = testing::TempDir() + "qz_pem_" + std::to_string(::getpid()) + ".pem";
  SaveStringToFile(path, "old content");
  SaveHexStrToPEMFile(path, "", "0102");
  EXPECT_EQ(LoadFileToString(path), "");  // created (truncated) and left empty
  SaveHexStrToPEMFile(path, "DATA", "0102");
  EXPECT_EQ(LoadFileToString(path), PEMOf("DATA", "0102"));
  std::string label = "x", hex = "y";
  EXPECT_TRUE(LoadHexStrFromPEMFile(path, label, hex));
  EXPECT_EQ(label, "DATA");
  EXPECT_EQ(hex, "0102");
  std::remove(path.c_str());
  EXPECT_THROW(LoadHexStrFromPEMFile(path, label, hex), EFOpenError);
}

}  // namespace
}  // namespace qz
