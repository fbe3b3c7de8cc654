// Base64 and hex coding in pieces against the whole-text functions: every split of short texts
// into two and three pieces (valid texts and every kind of fault: a byte outside the alphabet,
// data after "=", whitespace inside the padding, a bad hex pair, an odd last digit), and random
// multi-piece splits of long ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "framework/Strings.h"

namespace qz {
namespace {

// What a coder gives, or the message it raises.
struct Outcome {
  std::string bytes;
  std::string error;
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << (o.error.empty() ? "bytes " + StrToHexStr(o.bytes) : "error " + o.error);
}

template <class F>
Outcome Catch(F f) {
  Outcome o;
  try {
    o.bytes = f();
  } catch (const Exception& e) {
    o.bytes.clear();
    o.error = e.what();
  }
  return o;
}

Outcome Base64Whole(const std::string& text) {
  return Catch([&] {
    uint32_t padding, produced;
    std::string out(Base64DecodedSize(text.data(), static_cast<uint32_t>(text.size()), padding), '\0');
    Base64Decode(text.data(), static_cast<uint32_t>(text.size()), out.data(), static_cast<uint32_t>(out.size()),
                 produced);
    out.resize(produced);
    return out;
  });
}

std::string Base64EncodeWhole(const std::string& data) {
  std::string out(Base64EncodedSize(static_cast<uint32_t>(data.size())), '\0');
  uint32_t produced;
  Base64Encode(data.data(), static_cast<uint32_t>(data.size()), out.data(), static_cast<uint32_t>(out.size()),
               produced);
  return out;
}

std::string HexLinesWhole(const std::string& data, int32_t perLine, const std::string& end) {
  TStringList lines;
  BytesToHexStrings(data.data(), static_cast<int32_t>(data.size()), lines, perLine);
  std::string out;
  for (const std::string& l : lines.Lines()) out += l + end;
  return out;
}

Outcome HexTextWhole(const std::string& text) {
  return Catch([&] {
    TStringList lines;
    lines.SetText(text);
    return HexStrToStr(HexStringsToHexStr(lines));
  });
}

// Feeds `text` cut at the ascending points, then finishes.
template <class Coder>
Outcome Pieces(Coder& c, const std::string& text, const std::vector<size_t>& cuts) {
  return Catch([&] {
    std::string out;
    size_t at = 0;
    for (size_t cut : cuts) {
      c.Update(text.data() + at, cut - at, out);
      at = cut;
    }
    c.Update(text.data() + at, text.size() - at, out);
    c.Finish(out);
    return out;
  });
}

// Every split into up to three pieces gives the whole-text outcome; the coder is reused, so a
// fault or a Finish must leave it ready for the next text.
template <class Coder, class Whole>
void EverySplit(Coder& c, const std::vector<std::string>& texts, Whole whole) {
  for (const std::string& t : texts) {
    const Outcome expected = whole(t);
    for (size_t i = 0; i <= t.size(); ++i)
      for (size_t j = i; j <= t.size(); ++j)
        ASSERT_EQ(Pieces(c, t, {i, j}), expected) << "text '" << t << "' cut at " << i << ", " << j;
  }
}

std::vector<size_t> RandomCuts(std::mt19937& rng, size_t size, size_t maxPiece) {
  std::vector<size_t> cuts;
  for (size_t at = rng() % (maxPiece + 1); at < size; at += rng() % (maxPiece + 1)) cuts.push_back(at);
  return cuts;
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(CodingIncremental, Base64DecodeEverySplit) {
  TBase64Decoder d;
  EverySplit(d,
             {"",
              "QQ",
              "QQ==",
              "QUI=",
              "QUJD",
              "QUJDRA==",
              "Q",
              "Q===",
              "QUJDR",
              "  QU\r\nJD\tRA =\n= \n",
              "QUJDREVGR0g=",
              "QUJDREVGR0hJ",
              "QUJD=RA==",
              "QQ==QQ",
              "QQ== Q",
              "QQ=!",
              "QU!D",
              "QUJDREVG*0hJ",
              "QUJD\x01RE\x20VG",
              "=",
              "==QQ",
              "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo="},
             Base64Whole);
  // The faults above are faults, and whitespace inside the padding is not one.
  for (const char* bad : {"QUJD=RA==", "QQ==QQ", "QQ== Q", "QQ=!", "QU!D", "==QQ"})
    EXPECT_NE(Base64Whole(bad).error, "") << bad;
  EXPECT_EQ(Base64Whole("  QU\r\nJD\tRA =\n= \n"), (Outcome{"ABCD", ""}));
}

TEST(CodingIncremental, Base64EncodeEverySplit) {
  std::mt19937 rng(3);
  TBase64Encoder e;
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 14; ++n) texts.push_back(RandomBytes(rng, n));
  EverySplit(e, texts, [](const std::string& t) { return Outcome{Base64EncodeWhole(t), ""}; });
}

TEST(CodingIncremental, Base64RandomSplitsOfLongTexts) {
  std::mt19937 rng(4);
  TBase64Encoder e;
  TBase64Decoder d;
  for (int trial = 0; trial < 20; ++trial) {
    const std::string data = RandomBytes(rng, rng() % 100000);
    const std::string text = Base64EncodeWhole(data);
    ASSERT_EQ(Pieces(e, data, RandomCuts(rng, data.size(), trial % 2 ? 50 : 5000)), (Outcome{text, ""}));
    // Line breaks and stray whitespace anywhere, and now and then a fault.
    std::string noisy;
    for (char c : text) {
      if (rng() % 20 == 0) noisy += "\r\n \t"[rng() % 4];
      noisy += c;
    }
    if (trial % 4 == 3)
      noisy.insert(noisy.begin() + static_cast<long>(rng() % (noisy.size() + 1)), "!="[trial % 8 / 4]);
    const Outcome whole = Base64Whole(noisy);
    if (trial % 4 != 3) {
      ASSERT_EQ(whole, (Outcome{data, ""}));
    }
    ASSERT_EQ(Pieces(d, noisy, RandomCuts(rng, noisy.size(), trial % 2 ? 50 : 5000)), whole) << "trial " << trial;
  }
}

TEST(CodingIncremental, HexLinesEverySplit) {
  std::mt19937 rng(5);
  std::vector<std::string> texts;
  for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 17}) texts.push_back(RandomBytes(rng, n));
  for (const auto& [perLine, end] :
       std::vector<std::pair<int32_t, std::string>>{{16, "\r\n"}, {4, "\n"}, {1, ""}, {0, "|"}}) {
    SCOPED_TRACE(perLine);
    THexLinesEncoder e(perLine, end);
    EverySplit(e, texts, [&](const std::string& t) { return Outcome{HexLinesWhole(t, perLine, end), ""}; });
  }
  // Longer than a line's internal slice of 256 pairs.
  THexLinesEncoder wide(600, "\n");
  const std::string data = RandomBytes(rng, 1500);
  EXPECT_EQ(Pieces(wide, data, {1, 599, 700}), (Outcome{HexLinesWhole(data, 600, "\n"), ""}));
}

TEST(CodingIncremental, HexTextEveryDecodeSplit) {
  THexTextDecoder d;
  EverySplit(d,
             {"", "A", "0A", "0a1", "DE AD:be\r\nEF", "00 11 22 33\r\n44 55", "  f ", "0G", "AB CD EZ 12", "ABC\nZ",
              "12-34-5", "Z"},
             HexTextWhole);
  for (const char* bad : {"0G", "AB CD EZ 12", "ABC\nZ", "Z"}) EXPECT_NE(HexTextWhole(bad).error, "") << bad;
  EXPECT_EQ(HexTextWhole("0a1"), (Outcome{"\x0a\x10", ""}));
}

TEST(CodingIncremental, HexRandomSplitsOfLongTexts) {
  std::mt19937 rng(6);
  THexLinesEncoder e;
  THexTextDecoder d;
  for (int trial = 0; trial < 10; ++trial) {
    const std::string data = RandomBytes(rng, rng() % 50000);
    const std::string text = HexLinesWhole(data, 16, "\r\n");
    ASSERT_EQ(Pieces(e, data, RandomCuts(rng, data.size(), trial % 2 ? 40 : 3000)), (Outcome{text, ""}));
    ASSERT_EQ(Pieces(d, text, RandomCuts(rng, text.size(), trial % 2 ? 40 : 3000)), (Outcome{data, ""}));
  }
}

}  // namespace
}  // namespace qz
