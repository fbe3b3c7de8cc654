// The PEM reader: blocks as RFC 7468 frames them, what it refuses, and the same bytes, labels
// and errors whatever pieces the text arrives in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "coding/QZPEM.h"
#include "framework/SysUtils.h"

namespace qz {
namespace {

struct Found {
  std::string bytes, labels, error;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "labels [" << f.labels << "] " << f.bytes.size() << " bytes, error '" << f.error << "'";
}

Found Whole(const std::string& text, bool all) {
  Found f;
  try {
    for (const TPEMBlock& b : ReadPEMBlocks(text, "in", all)) f.bytes += b.bytes, f.labels += b.label + ";";
  } catch (const EConvertError& e) {
    f = Found{"", "", e.what()};
  }
  return f;
}

Found Streamed(const std::string& text, bool all, const std::vector<size_t>& cuts) {
  Found f;
  try {
    TPEMReader r("in", all, [&](const char* p, size_t n) { f.bytes.append(p, n); });
    size_t at = 0;
    for (size_t cut : cuts) {
      if (cut > at) r.Update(text.data() + at, cut - at);
      at = std::max(at, cut);
    }
    r.Update(text.data() + at, text.size() - at);
    r.Finish();
    for (const std::string& l : r.Labels()) f.labels += l + ";";
  } catch (const EConvertError& e) {
    f = Found{"", "", e.what()};
  }
  return f;
}

TEST(PemStream, EverySplitOfShortTexts) {
  const char* texts[] = {
      // clang-format off
      "",
      "no block here\n",
      "-----BEGIN A-----\nQUJD\n-----END A-----\n",
      "text before\r\n-----BEGIN A B-----  \r\nQUJD\r\nRA==\r\n-----END a b-----\r\ntext after",
      "-----BEGIN A-----\nQUJD\n-----END A-----\n-----BEGIN B-----\nRUY=\n-----END B-----",
      "-----BEGIN A-----\nQUJD\n",                                  // no END
      "-----BEGIN A-----\nQUJD\n-----BEGIN B-----\n",               // BEGIN inside
      "-----BEGIN A-----\nQUJD\n-----END B-----\n",                 // other label
      "-----BEGIN A-----\nProc-Type: 4,ENCRYPTED\nQUJD\n-----END A-----\n",
      "-----BEGIN A-----\nQU!D\n-----END A-----\n",                 // not Base64
      "-----BEGIN A-----\nQU!D\nx:y\n-----END A-----\n",            // the header line wins
      "-----BEGIN A-----\nQQ==\nQQ==\n-----END A-----\n",           // data after padding
      "-----BEGIN A-----\n-----END A-----\n",
      "-----BEGIN A-----\nQUJD\n-----END A-----",
      // clang-format on
  };
  for (const char* t : texts) {
    const std::string text = t;
    for (bool all : {false, true}) {
      const Found expected = Whole(text, all);
      for (size_t i = 0; i <= text.size(); ++i)
        for (size_t j = i; j <= text.size(); j += 3)
          ASSERT_EQ(Streamed(text, all, {i, j}), expected) << "'" << text << "' cut at " << i << ", " << j;
    }
  }
}

// A bundle as the system keeps them (blocks of about 1-2 KB with text between), cut at random.
TEST(PemStream, RandomSplitsOfABundle) {
  std::mt19937 rng(7);
  std::string bundle, bytes;
  for (int i = 0; i < 150; ++i) {
    std::string block(800 + rng() % 1200, '\0');
    for (char& c : block) c = static_cast<char>(rng());
    bundle += "# Certificate " + std::to_string(i) + "\n" +
              PEMEncode(i % 2 ? "CERTIFICATE" : "TRUSTED CERTIFICATE", block, i % 3 ? "\n" : "\r\n") + "\n";
    bytes += block;
  }
  for (bool all : {false, true}) {
    const Found expected = Whole(bundle, all);
    ASSERT_EQ(expected.error, "");
    if (all) {
      EXPECT_EQ(expected.bytes, bytes);
    }
    for (int trial = 0; trial < 5; ++trial) {
      std::vector<size_t> cuts;
      for (size_t at = 0; (at += rng() % (trial % 2 ? 100 : 70000)) < bundle.size();) cuts.push_back(at);
      ASSERT_EQ(Streamed(bundle, all, cuts), expected);
    }
  }
}

// A line longer than what the reader holds: body inside a block, skipped text outside one.
TEST(PemStream, LongLines) {
  const std::string body(200000, 'Q');
  const std::string junk(200000, 'x');
  for (const std::string& text :
       {junk + "\n-----BEGIN A-----\n" + body + "\n-----END A-----\n",
        "-----BEGIN A-----\n" + body + ":\n-----END A-----\n", "-----BEGIN A-----\n" + body + "!\n-----END A-----\n"}) {
    EXPECT_EQ(Streamed(text, true, {1000, 70000, 150000}), Whole(text, true));
  }
  // A delimiter is never that long: a line that would be one but for its length is skipped
  // outside a block and body inside one, whether the text comes whole or in pieces.
  const std::string pad(TPEMReader::kMaxHeld, ' ');
  EXPECT_EQ(Whole("-----BEGIN A-----" + pad + "\nQUJD\n-----END A-----\n", true), Found{});
  EXPECT_EQ(Whole("-----BEGIN " + std::string(TPEMReader::kMaxHeld, 'L') + "-----\nQUJD\n", true), Found{});
  EXPECT_NE(Whole("-----BEGIN A-----\nQUJD\n-----END A-----" + pad + "\n", true).error, "");
}

TEST(PemReader, FoundAsRFC7468FramesThem) {
  const std::string text =
      // clang-format off
      "leading text\r\n"
      "-----BEGIN FIRST-----  \r\n"
      "AAEC\r\n"
      "-----END first-----\r\n"
      "between\n"
      "-----BEGIN SECOND-----\n"
      "/w==\n"
      // clang-format on
      "-----END SECOND-----\n";
  const std::vector<TPEMBlock> one = ReadPEMBlocks(text, "t", false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].label, "FIRST");
  EXPECT_EQ(one[0].bytes, std::string("\x00\x01\x02", 3));
  EXPECT_EQ(one[0].line, 2u);
  const std::vector<TPEMBlock> both = ReadPEMBlocks(text, "t", true);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].label, "SECOND");
  EXPECT_EQ(both[1].bytes, "\xFF");
  EXPECT_EQ(both[1].line, 6u);
  // A broken second block matters only when every block is asked for.
  const std::string broken = text + "-----BEGIN THIRD-----\nAAAA\n";
  EXPECT_EQ(ReadPEMBlocks(broken, "t", false).size(), 1u);
  EXPECT_THROW(ReadPEMBlocks(broken, "t", true), EConvertError);
  EXPECT_TRUE(ReadPEMBlocks("no blocks\n-----BEGIN-----\n", "t", true).empty());
}

TEST(PemReader, Faults) {
  const struct {
    const char* text;
    EPEMError::TFault fault;
    const char* message;
  } cases[] = {
      {"-----BEGIN A-----\nQUJD\n", EPEMError::NoEnd, "in, line 1: the PEM block 'A' has no END line"},
      {"x\n-----BEGIN A-----\nQUJD\n-----BEGIN B-----\n", EPEMError::NoEnd,
       "in, line 2: the PEM block 'A' has no END line"},
      {"-----BEGIN A-----\nQUJD\n-----END B-----\n", EPEMError::WrongEnd,
       "in, line 3: the PEM block 'A' ends with 'B'"},
      {"-----BEGIN A-----\nProc-Type: 4,ENCRYPTED\nQUJD\n-----END A-----\n", EPEMError::Headers,
       "in, line 2: the PEM block 'A' has header lines (an encrypted block?), which are not supported"},
      {"-----BEGIN A-----\nQU!D\n-----END A-----\n", EPEMError::NotBase64,
       "in, line 1: the body of the PEM block 'A' is not Base64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadPEMBlocks(c.text, "in", true);
      ADD_FAILURE() << "no error";
    } catch (const EPEMError& e) {
      EXPECT_EQ(e.Fault, c.fault);
      EXPECT_EQ(e.Label, "A");
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// The first block of the labels asked for: blocks of other labels are read for their structure
// only, so that an encrypted key before a certificate does not stop the certificate's reader.
TEST(PemReader, FirstBlockWithALabelAsked) {
  const std::string text =
      "-----BEGIN ENCRYPTED PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n!!\n-----END ENCRYPTED PRIVATE KEY-----\n" +
      PEMEncode("TRUSTED CERTIFICATE", "abc") + PEMEncode("CERTIFICATE", "def");
  TPEMBlock b;
  ASSERT_TRUE(FindPEMBlock(text, "t", {"CERTIFICATE", "X509 CERTIFICATE", "TRUSTED CERTIFICATE"}, b));
  EXPECT_EQ(b.label, "TRUSTED CERTIFICATE");
  EXPECT_EQ(b.bytes, "abc");
  EXPECT_EQ(b.line, 5u);
  ASSERT_TRUE(FindPEMBlock(text, "t", {"CERTIFICATE"}, b));
  EXPECT_EQ(b.bytes, "def");
  EXPECT_FALSE(FindPEMBlock(text, "t", {"PUBLIC KEY"}, b));
  EXPECT_THROW(FindPEMBlock(text, "t", {}, b), EPEMError);  // the first block of all is the encrypted one
  EXPECT_THROW(FindPEMBlock("-----BEGIN X-----\n", "t", {"CERTIFICATE"}, b), EPEMError);
}

TEST(PemWriter, WholeAndInPieces) {
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const std::string pem = PEMEncode("DATA", bytes, "\r\n");
  EXPECT_EQ(pem.rfind("-----BEGIN DATA-----\r\n", 0), 0u);
  EXPECT_EQ(pem.find("\r\n", 22), 22u + 64);
  EXPECT_EQ(ReadPEMBlocks(pem, "t").at(0).bytes, bytes);
  EXPECT_EQ(PEMEncode("E", ""), "-----BEGIN E-----\n-----END E-----\n");
  for (size_t piece : {1, 3, 64, 100}) {
    TPEMEncoder enc("DATA", "\r\n");
    std::string out;
    enc.Begin(out);
    for (size_t at = 0; at < bytes.size(); at += piece)
      enc.Update(bytes.data() + at, std::min(piece, bytes.size() - at), out);
    enc.Finish(out);
    EXPECT_EQ(out, pem) << piece;
  }
}

}  // namespace
}  // namespace qz
