// End-to-end runs of the command-line tool's pem command: encoding and decoding, PEM as people
// have it (bundles, text around the blocks, checked against OpenSSL's tools on the system's CA
// bundle), and the streamed encoder against the library's whole-buffer form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "coding/QZUtils.h"
#include "coding/QZUtilsPEM.h"
#include "framework/Streams.h"
#include "support/Cli.h"
#include "support/OpenSSLTool.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::CliRun;
using test::HaveOpenSSLTool;
using test::ReadFile;
using test::RunQz;
using test::Shell;

const std::string kBundle = test::VectorPath("ca-bundle.pem");

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 151 + 3);
  return s;
}

TEST(CliPem, EncodeAndDecode) {
  const std::string data("\x00\x01\xFFhello", 8);
  CliRun r = RunQz("pem encode --label 'MY DATA'", data);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "-----BEGIN MY DATA-----\nAAH/aGVsbG8=\n-----END MY DATA-----\n");  // LF, as other tools write
  const std::string pem = r.out;
  r = RunQz("pem decode -", "\n\n" + pem + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, data);
  EXPECT_EQ(r.err, "MY DATA\n");
}

TEST(CliPem, BundlesTheFirstBlockAfterAnyTextOrEveryBlock) {
  if (!HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  const std::string bundle = ReadFile(kBundle);
  ASSERT_FALSE(bundle.empty()) << kBundle << " is not readable";
  const std::string first = Shell(std::string("openssl x509 -in ") + kBundle + " -outform DER");
  ASSERT_FALSE(first.empty());

  CliRun r = RunQz(std::string("pem decode ") + kBundle);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, first);
  EXPECT_EQ(r.err, "CERTIFICATE\n");

  // The text form of another tool: the certificate comes after its description.
  const std::string text = Shell(std::string("openssl x509 -in ") + kBundle + " -text");
  ASSERT_NE(text.find("-----BEGIN"), 0u);
  r = RunQz("pem decode", text);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, first);

  // Every block: as many labels as BEGIN lines, and the bytes are the certificates one after
  // the other, which der dump --all lists as that many top-level elements.
  size_t blocks = 0;
  for (size_t at = 0; (at = bundle.find("-----BEGIN CERTIFICATE-----", at)) != std::string::npos; ++at) ++blocks;
  r = RunQz(std::string("pem decode --all ") + kBundle);
  EXPECT_EQ(r.status, 0) << r.err;
  size_t labels = 0;
  for (size_t at = 0; (at = r.err.find("CERTIFICATE\n", at)) != std::string::npos; ++at) ++labels;
  EXPECT_EQ(labels, blocks);
  EXPECT_EQ(r.out.compare(0, first.size(), first), 0);
  const CliRun listing = RunQz("der dump --all", r.out);
  EXPECT_EQ(listing.status, 0) << listing.err;
  size_t roots = 0;
  for (size_t at = 0; (at = listing.out.find(": d=0 ", at)) != std::string::npos; ++at) ++roots;
  EXPECT_EQ(roots, blocks);

  const CliRun pemAll = RunQz(std::string("der dump --pem --all ") + kBundle);
  EXPECT_EQ(pemAll.status, 0) << pemAll.err;
  EXPECT_EQ(pemAll.out.find("# CERTIFICATE, line 1\n"), 0u) << pemAll.out.substr(0, 80);
  EXPECT_EQ(RunQz(std::string("der dump --pem ") + kBundle).out, RunQz("der dump", first).out);
}

TEST(CliPem, EncodeIsTheLibrarysBlockAtEverySize) {
  // Around a 64-character line (48 bytes) and a 64 KiB piece, which is not a multiple of 3.
  for (size_t n : {0, 1, 2, 3, 47, 48, 49, 96, 1000, 65535, 65536, 65537, 200000}) {
    SCOPED_TRACE(n);
    const std::string data = Bytes(n);
    TMemoryStream pem;
    HexStrToPEMStream(pem, "MY DATA", BytesToHexStr(data.data(), static_cast<int32_t>(n)));
    const CliRun r = RunQz("pem encode --label 'MY DATA'", data);
    EXPECT_EQ(r.status, 0) << r.err;
    // The library's block, with the LF line ends the tool writes.
    std::string lf = pem.ToString();
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    EXPECT_EQ(r.out, lf);
  }
}

}  // namespace
}  // namespace qz
