/*
 * Exercises a component that keeps a value and its DER text in step, then the two displays of a
 * parsed node. A small descendant holding one INTEGER logs the build and parse hooks and the
 * events in the order they run, so the tests compare whole call sequences, not just results. The
 * same descendant is then saved and loaded as DER, hex and PEM, through streams and through files.
 * The display tests parse hex into nodes and compare the rows or lines left in in-memory views,
 * which are first given stale content to show that it is cleared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/Streams.h"
#include "framework/Views.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::FromHex;

// A descendant with one encoded field, an INTEGER, that records what the frame calls.
class TIntegerComponent final : public TQZ_DERComponent {
 public:
  // The events write to the same log as the overridden methods below, so one list shows how the
  // two interleave.
  TIntegerComponent() : TQZ_DERComponent(nullptr) {
    OnBuildDERCode = [this](TObject* s) { Log("OnBuild", s); };
    OnChangeDERCode = [this](TObject* s) { Log("OnChange", s); };
    OnParseDERCode = [this](TObject* s) { Log("OnParse", s); };
  }
  int32_t GetValue() const { return value_; }
  // Only stores the value and marks the text stale; the next GetDERCode builds it. Without the
  // flag a reader would still get the old encoding.
  void SetValue(int32_t v) {
    value_ = v;
    SetConsistent(false);
  }
  std::vector<std::string> log;

 protected:
  // Assigns derCode_ directly: going through SetDERCode would report a change and parse the text
  // just built.
  void DoBuildDERCode() override {
    log.push_back("DoBuild");
    TDERNode n;
    n.SetSmallVal(value_);
    derCode_ = n.GetDERCode();
  }
  // Runs with the component already marked consistent, so GetDERCode hands back the new text
  // instead of building one from the old value_. The result goes straight into value_, since
  // SetValue would mark the new text stale.
  void DoParseDERCode() override {
    log.push_back(GetConsistent() ? "DoParse(consistent)" : "DoParse");
    TDERNode n;
    n.SetDERCode(GetDERCode());  // must not rebuild
    value_ = n.GetSmallVal();
  }

 private:
  // An event raised with another sender leaves an entry that matches none of the expected lists,
  // so each log comparison checks the sender too.
  void Log(const char* what, TObject* sender) { log.push_back(sender == this ? what : "wrong sender"); }
  int32_t value_ = 0;
};

using Log = std::vector<std::string>;

TEST(DERComponent, ConsistencyBothWays) {
  TIntegerComponent c;
  EXPECT_FALSE(c.GetConsistent());
  EXPECT_EQ(c.GetPEMTitle(), "");
  // A new component starts inconsistent with value 0, so the first read builds 02 01 00.
  EXPECT_EQ(c.GetDERCode(), "020100");
  EXPECT_EQ(c.log, (Log{"DoBuild", "OnBuild"}));
  c.log.clear();
  EXPECT_EQ(c.GetDERCode(), "020100");  // consistent: no rebuild
  EXPECT_TRUE(c.log.empty());

  // Assigning a different text parses at once; the value is there without a call to GetDERCode.
  c.SetDERCode("020105");
  EXPECT_EQ(c.GetValue(), 5);
  EXPECT_EQ(c.log, (Log{"OnChange", "DoParse(consistent)", "OnParse"}));
  c.log.clear();
  c.SetDERCode("020105");  // the same text: nothing
  EXPECT_TRUE(c.log.empty());
  c.SetDERCode("02010a");  // same bytes as another text would be: a different text
  EXPECT_EQ(c.GetValue(), 10);
  EXPECT_EQ(c.log, (Log{"OnChange", "DoParse(consistent)", "OnParse"}));
  c.log.clear();

  c.SetValue(7);
  EXPECT_FALSE(c.GetConsistent());
  EXPECT_EQ(c.GetDERCode(), "020107");
  EXPECT_EQ(c.GetDERCode(), "020107");
  EXPECT_EQ(c.log, (Log{"DoBuild", "OnBuild"}));  // built once
  c.log.clear();
  c.SetValue(8);
  c.SetConsistent(true);  // builds at once
  EXPECT_EQ(c.log, (Log{"DoBuild", "OnBuild"}));
  c.log.clear();
  c.SetConsistent(true);
  EXPECT_TRUE(c.log.empty());
}

TEST(DERComponent, ParseErrorKeepsTheNewText) {
  TIntegerComponent c;
  // The header announces one content octet and none follows, so DoParseDERCode throws before it
  // assigns value_. The text and the consistent flag were set earlier and stay, which is why the
  // read below returns 0201 and does not rebuild.
  EXPECT_THROW(c.SetDERCode("0201"), EASN1Error);
  EXPECT_EQ(c.log, (Log{"OnChange", "DoParse(consistent)"}));  // no OnParse
  EXPECT_TRUE(c.GetConsistent());
  EXPECT_EQ(c.GetDERCode(), "0201");
}

TEST(DERComponent, LoadAndSaveStreams) {
  TIntegerComponent c;
  c.SetValue(0x1234);
  TMemoryStream der, hex, pem;
  c.SaveToDERStream(der);
  EXPECT_EQ(der.ToString(), FromHex("02021234"));
  c.SaveToHexStream(hex);
  EXPECT_EQ(hex.ToString(), "02 02 12 34\r\n");
  c.SaveToPEMStream(pem);  // no title: nothing
  EXPECT_EQ(pem.GetSize(), 0);
  c.SetPEMTitle("NUMBER");
  c.SaveToPEMStream(pem);
  EXPECT_EQ(pem.ToString(), "-----BEGIN NUMBER-----\r\nAgISNA==\r\n-----END NUMBER-----\r\n");

  TIntegerComponent d;
  d.LoadFromDERStream(der);  // from the start, whatever the position
  EXPECT_EQ(d.GetValue(), 0x1234);
  TIntegerComponent e;
  hex.SetPosition(0);
  e.LoadFromHexStream(hex);
  EXPECT_EQ(e.GetValue(), 0x1234);
  TIntegerComponent f;
  pem.SetPosition(0);
  EXPECT_TRUE(f.LoadFromPEMStream(pem));
  EXPECT_EQ(f.GetPEMTitle(), "NUMBER");
  EXPECT_EQ(f.GetValue(), 0x1234);
}

TEST(DERComponent, PEMLoadingSetsTheTitleFirst) {
  TIntegerComponent c;
  c.SetPEMTitle("OLD");
  TMemoryStream s;
  s.WriteString("-----BEGIN RSA PUBLIC KEY-----\r\nAgE=\r\n-----END RSA PUBLIC KEY-----\r\n");
  s.SetPosition(0);
  std::string titleWhenParsed;
  // Replaces the logging handler. The change event comes before the parse, so it captures the
  // title even though this load throws.
  c.OnChangeDERCode = [&](TObject*) { titleWhenParsed = c.GetPEMTitle(); };
  EXPECT_THROW(c.LoadFromPEMStream(s), EASN1Error);  // 02 01: truncated
  EXPECT_EQ(titleWhenParsed, "RSA PUBLIC KEY");
  TMemoryStream out;
  // Makes the truncated text stale, so saving builds a valid encoding under the title taken from
  // the failed load.
  c.SetValue(1);
  c.SaveToPEMStream(out);
  EXPECT_EQ(out.ToString().substr(0, 30), "-----BEGIN RSA PUBLIC KEY-----");

  // No usable block: false, the code unchanged, the title what the reader left.
  const std::string before = c.GetDERCode();
  for (const auto& [text, title] :
       std::vector<std::pair<std::string, std::string>>{{"-----BEGIN A-----\r\n-----END A-----\r\n", "A"},
                                                        {"-----BEGIN A-----\r\nAgEB\r\n-----END B-----\r\n", ""},
                                                        {"", ""}}) {
    TMemoryStream t;
    t.WriteString(text);
    t.SetPosition(0);
    // A title that differs from each expected one shows that even a refused load overwrites it.
    c.SetPEMTitle("X");
    EXPECT_FALSE(c.LoadFromPEMStream(t));
    EXPECT_EQ(c.GetPEMTitle(), title);
    EXPECT_EQ(c.GetDERCode(), before);
  }
}

TEST(DERComponent, Files) {
  // The process id keeps test runs going on at the same time from sharing files.
  const std::string base = testing::TempDir() + "qz_dercomp_" + std::to_string(::getpid());
  TIntegerComponent c;
  c.SetValue(300);
  c.SaveToDERFile(base + ".der");
  c.SaveToHexFile(base + ".hex");
  c.SaveToPEMFile(base + ".pem");
  // 300 is 0x012C, so the content takes two octets.
  EXPECT_EQ(LoadFileToString(base + ".der"), FromHex("0202012C"));
  EXPECT_EQ(LoadFileToString(base + ".pem"), "");  // created, nothing written without a title
  c.SetPEMTitle("N");
  c.SaveToPEMFile(base + ".pem");
  TIntegerComponent d, e, f;
  d.LoadFromDERFile(base + ".der");
  e.LoadFromHexFile(base + ".hex");
  EXPECT_TRUE(f.LoadFromPEMFile(base + ".pem"));
  EXPECT_EQ(d.GetValue(), 300);
  EXPECT_EQ(e.GetValue(), 300);
  EXPECT_EQ(f.GetValue(), 300);
  EXPECT_EQ(f.GetPEMTitle(), "N");
  for (const char* ext : {".der", ".hex", ".pem"}) std::remove((base + ext).c_str());
  EXPECT_THROW(d.LoadFromDERFile(base + ".der"), EFOpenError);
  EXPECT_THROW(f.LoadFromPEMFile(base + ".pem"), EFOpenError);
}

// Indents each label by two spaces a level, so one list comparison covers both the labels and the
// nesting.
std::vector<std::string> TreeOf(const TPlainTreeView& t) {
  std::vector<std::string> out;
  for (const auto& i : t.Items()) out.push_back(std::string(static_cast<size_t>(2 * i.level), ' ') + i.label);
  return out;
}

TEST(DERDisplay, TreeLabelsAndShape) {
  const std::string body =
      "020105"
      "0500"
      "0101FF"
      "010100"
      "0301"
      "00"
      "0400"
      "0603550403"
      "1302"
      "4142"
      "1402"
      "4344"
      "1602"
      "4546"
      "170D" +
      StrToHexStr("011231235958Z") +
      "3100"
      "0000"
      "0C0141"
      "4100"
      "A3"
      "03"
      "020102"
      "C000"
      "1F2000"
      "3080"
      "0500"
      "0000";
  TDERNode root;
  // One length octet in the long form holds up to 255; the body is 73 bytes, giving 30 81 49.
  root.SetDERCode("3081" + IntToHex(body.size() / 2, 2) + body);
  TPlainTreeView tree;
  tree.AddItem(TTreeView::kNoItem, "stale", nullptr);
  tree.Select(0);
  ShowDERNodeTree(&root, tree);
  // The 00 00 after the empty SET is an element with its own row, because the outer length is
  // definite. The last 00 00 only closes the indefinite SEQUENCE and gets no row.
  EXPECT_EQ(TreeOf(tree), (std::vector<std::string>{
                              // clang-format off
                              "SEQUENCE",
                              "  INTEGER",
                              "  NULL",
                              "  TRUE",
                              "  FALSE",
                              "  BIT STRING",
                              "  OCTET STRING",
                              "  2.5.4.3",
                              "  AB",
                              "  CD",
                              "  EF",
                              "  011231235958Z",
                              "  SET",
                              "  UNIVERSAL CLASS. UNKNOWN TAG: 0",
                              "  UNIVERSAL CLASS. UNKNOWN TAG: 12",
                              "  APPLICATION CLASS. TAG: 1",
                              "  CONTEXT CLASS. TAG: 3",
                              "    INTEGER",
                              "  PRIVATE CLASS. TAG: 0",
                              "  UNIVERSAL CLASS. UNKNOWN TAG: 32",
                              "  SEQUENCE",
                              "    NULL",
                              // clang-format on
                          }));
  EXPECT_EQ(tree.Items()[0].data, &root);
  EXPECT_EQ(tree.Items()[1].data, root.GetChild(0));
  // Row 0 is the root, so row 16 is its child 15 and row 17 that child's INTEGER. Rows point at
  // the nodes themselves, so root must outlive their use.
  EXPECT_EQ(tree.Items()[17].data, root.GetChild(15)->GetChild(0));
  EXPECT_EQ(tree.Items()[17].parent, 16);
  for (const auto& i : tree.Items()) EXPECT_TRUE(i.expanded);
  EXPECT_EQ(tree.Selected(), TTreeView::kNoItem);
  EXPECT_FALSE(tree.Updating());

  TDERNode odd;
  // A parsed class has two bits, 0 to 3, so 7 can only be set by hand.
  odd.TagClass = 7;
  odd.TagNumber = 9;
  EXPECT_EQ(DERNodeLabel(odd), "UNKNOWN CLASS (7). TAG: 9");
  ShowDERNodeTree(nullptr, tree);
  EXPECT_TRUE(tree.Items().empty());
}

TEST(DERDisplay, Values) {
  auto shown = [](const std::string& hex) {
    TDERNode n;
    n.SetDERCode(hex);
    TPlainMemo memo;
    memo.Lines().Add("stale");
    ShowDERNodeValue(&n, memo);
    return memo.Lines().Lines();
  };
  using L = std::vector<std::string>;
  EXPECT_EQ(shown("020200FF"), (L{"00 FF"}));
  // 20 octets break into a line of 16 and one of 4.
  EXPECT_EQ(shown("0414" + std::string(40, 'A')),
            (L{"AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA", "AA AA AA AA"}));
  // The first content octet, 04, counts the unused bits and is not shown.
  EXPECT_EQ(shown("030204F0"), (L{"F0"}));
  EXPECT_EQ(shown("0101FF"), (L{"TRUE"}));
  EXPECT_EQ(shown("010100"), (L{"FALSE"}));
  EXPECT_EQ(shown("0500"), (L{"NULL"}));
  EXPECT_EQ(shown("06092A864886F70D010101"), (L{"1.2.840.113549.1.1.1"}));
  // A SEQUENCE or SET shows its whole encoding, header included, whereas the context tag A3 below
  // shows no lines.
  EXPECT_EQ(shown("30050201050500"), (L{"30 05 02 01 05 05 00"}));
  EXPECT_EQ(shown("31030101FF"), (L{"31 03 01 01 FF"}));
  EXPECT_EQ(shown("13024142"), (L{"AB"}));
  EXPECT_EQ(shown("170D" + StrToHexStr("011231235958Z")), (L{"011231235958Z"}));
  EXPECT_EQ(shown("0C024142"), (L{"41 42"}));
  EXPECT_EQ(shown("A303020102"), (L{}));  // the content lies in the child
  EXPECT_EQ(shown("8102ABCD"), (L{"AB CD"}));
  TPlainMemo memo;
  memo.Lines().Add("stale");
  ShowDERNodeValue(nullptr, memo);
  EXPECT_EQ(memo.Lines().Count(), 0);
}

}  // namespace
}  // namespace qz
