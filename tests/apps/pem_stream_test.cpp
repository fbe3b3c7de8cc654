// The tool's streaming PEM reader against its whole-text one (FindPemBlocks): the same bytes,
// labels and errors for every split of short texts with every kind of fault, and for random
// splits of the system's certificate bundle.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "framework/SysUtils.h"
#include "qz/PemBlocks.h"
#include "qz/PemStream.h"

namespace qz::cli {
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
    for (const PemBlock& b : FindPemBlocks(text, "in", all)) f.bytes += b.bytes, f.labels += b.label + ";";
  } catch (const EConvertError& e) {
    f = Found{"", "", e.what()};
  }
  return f;
}

Found Streamed(const std::string& text, bool all, const std::vector<size_t>& cuts) {
  Found f;
  try {
    PemStreamReader r("in", all, [&](const char* p, size_t n) { f.bytes.append(p, n); });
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

TEST(PemStream, RandomSplitsOfTheCertificateBundle) {
  std::ifstream f("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
  if (!f) GTEST_SKIP() << "no /etc/ssl/certs/ca-certificates.crt";
  const std::string bundle((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::mt19937 rng(7);
  for (bool all : {false, true}) {
    const Found expected = Whole(bundle, all);
    ASSERT_EQ(expected.error, "");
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
}

}  // namespace
}  // namespace qz::cli
