// End-to-end runs of the command-line tool's der command: the tree of the DER component, and the
// element listing, checked against OpenSSL's asn1parse on the system's CA bundle.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qz/PemBlocks.h"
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
using test::WriteFile;

const std::string kBundle = test::VectorPath("ca-bundle.pem");

TEST(CliDerDump, Tree) {
  const std::string der("\x30\x0D\x02\x01\x05\x06\x03\x55\x04\x03\xA0\x03\x01\x01\xFF", 15);
  const std::string expected =
      // clang-format off
      "SEQUENCE\n"
      "  INTEGER\n"
      "    : 05\n"
      "  2.5.4.3\n"
      "    : 2.5.4.3\n"
      "  CONTEXT CLASS. TAG: 0\n"
      "    TRUE\n"
      // clang-format on
      "      : TRUE\n";
  CliRun r = RunQz("der dump --tree", der);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  r = RunQz("der dump --tree --hex -", "30 0D 02 01 05 06 03 55\r\n04 03 a0 03 01 01 ff\r\n");
  EXPECT_EQ(r.out, expected);
  r = RunQz("der dump --tree --pem", "-----BEGIN X-----\r\nMA0CAQUGA1UEA6ADAQH/\r\n-----END X-----\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
}

struct Asn1Line {
  std::string offset, depth, header, length, form, rest;
};

// The fields of every line of a listing in the form both tools share:
// "OFFSET:d=DEPTH  hl=HEADER l=LENGTH FORM: REST", the length a number or "inf".
std::vector<Asn1Line> Fields(const std::string& listing) {
  std::vector<Asn1Line> out;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string l = listing.substr(at, end - at);
    unsigned offset = 0, depth = 0, header = 0;
    char length[16] = {}, form[5] = {};
    int rest = -1;
    if (std::sscanf(l.c_str(), " %u: d=%u hl=%u l= %15s %4[a-z]: %n", &offset, &depth, &header, length, form, &rest) ==
            5 &&
        rest >= 0 && (std::string(form) == "cons" || std::string(form) == "prim")) {
      std::string tail = l.substr(static_cast<size_t>(rest));
      while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back()))) tail.pop_back();
      out.push_back({std::to_string(offset), std::to_string(depth), std::to_string(header), length, form, tail});
    }
    at = end + 1;
  }
  return out;
}

// Offsets, depths, header and content lengths and forms agree with openssl asn1parse on real
// certificates, and so do the texts of strings and times.
TEST(CliDerDump, AgreesWithOpenSSLAsn1parse) {
  if (!HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  const std::string bundle = ReadFile(kBundle);
  ASSERT_FALSE(bundle.empty()) << kBundle << " is not readable";
  const std::vector<cli::PemBlock> certs = cli::FindPemBlocks(bundle, kBundle, true);
  ASSERT_GT(certs.size(), 10u);
  const std::string file = test::CliTemp("qz_cli_asn1_", "der");
  for (size_t i = 0; i < certs.size(); i += certs.size() / 10) {
    SCOPED_TRACE(i);
    WriteFile(file, certs[i].bytes);
    const std::vector<Asn1Line> theirs = Fields(Shell("openssl asn1parse -inform DER -in '" + file + "'"));
    const CliRun r = RunQz("der dump '" + file + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Asn1Line> ours = Fields(r.out);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(theirs.size(), 10u);  // a certificate has more elements than that
    for (size_t k = 0; k < ours.size(); ++k) {
      SCOPED_TRACE(ours[k].offset);
      EXPECT_EQ(ours[k].offset, theirs[k].offset);
      EXPECT_EQ(ours[k].depth, theirs[k].depth);
      EXPECT_EQ(ours[k].header, theirs[k].header);
      EXPECT_EQ(ours[k].length, theirs[k].length);
      EXPECT_EQ(ours[k].form, theirs[k].form);
      for (const char* type : {"PRINTABLESTRING", "UTCTIME", "GENERALIZEDTIME", "IA5STRING"}) {
        const std::string& t = theirs[k].rest;
        if (t.rfind(type, 0) != 0) continue;
        const std::string value = t.substr(t.find(':') + 1);
        if (value.find('\\') != std::string::npos) continue;
        EXPECT_EQ(ours[k].rest.substr(ours[k].rest.find("  ") + 2), value);
      }
    }
  }
  std::remove(file.c_str());
}

TEST(CliDerDump, ValuesAndForms) {
  // SEQUENCE (indefinite) { OID sha256WithRSAEncryption, UTF8String "€" ESC, BMPString "A€",
  // BOOLEAN TRUE, INTEGER -2, [0] (primitive) 01 02, [APPLICATION 1] {}, [PRIVATE 31] NULL-like,
  // BIT STRING with 4 unused bits, an unknown OID }, then a second element.
  const std::string der(
      // clang-format off
      "\x30\x80"
      "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x0B"
      "\x0C\x04\xE2\x82\xAC\x1B"
      "\x1E\x04\x00\x41\x20\xAC"
      "\x01\x01\xFF"
      "\x02\x01\xFE"
      "\x80\x02\x01\x02"
      "\x61\x00"
      "\xDF\x1F\x00"
      "\x03\x02\x04\xF0"
      "\x06\x03\x2A\x03\x04"
      "\x00\x00"
      "\x05\x00",
      // clang-format on
      53);
  const CliRun r = RunQz("der dump --all", der);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            // clang-format off
            "      0: d=0   hl=2 l=  inf cons: SEQUENCE\n"
            "      2: d=1   hl=2 l=    9 prim:   OBJECT IDENTIFIER  1.2.840.113549.1.1.11 (sha256WithRSAEncryption)\n"
            "     13: d=1   hl=2 l=    4 prim:   UTF8String  \xE2\x82\xAC\\x1B\n"
            "     19: d=1   hl=2 l=    4 prim:   BMPString  A\xE2\x82\xAC\n"
            "     25: d=1   hl=2 l=    1 prim:   BOOLEAN  TRUE\n"
            "     28: d=1   hl=2 l=    1 prim:   INTEGER  -2 (0xFE)\n"
            "     31: d=1   hl=2 l=    2 prim:   [0]  0102\n"
            "     35: d=1   hl=2 l=    0 cons:   [APPLICATION 1]\n"
            "     37: d=1   hl=3 l=    0 prim:   [PRIVATE 31]\n"
            "     40: d=1   hl=2 l=    2 prim:   BIT STRING  F0 (4 unused bits)\n"
            "     44: d=1   hl=2 l=    3 prim:   OBJECT IDENTIFIER  1.2.3.4\n"
            "     49: d=1   hl=2 l=    0 prim:   EOC\n"
            // clang-format on
            "     51: d=0   hl=2 l=    0 prim: NULL\n");
  // Hex input reads the same.
  EXPECT_EQ(RunQz("der dump --hex", "30 03 02 01 05").out,
            "      0: d=0   hl=2 l=    3 cons: SEQUENCE\n      2: d=1   hl=2 l=    1 prim:   INTEGER  5 (0x05)\n");
}

}  // namespace
}  // namespace qz
