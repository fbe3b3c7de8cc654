#include <gtest/gtest.h>
#include <openssl/asn1.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "der/QZDER.h"
#include "framework/Random.h"
#include "framework/Streams.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

std::unique_ptr<TDERNode> Parse(const std::string& hex) {
  auto n = std::make_unique<TDERNode>();
  n->SetDERCode(hex);
  return n;
}

std::string ErrorOf(const std::string& hex) {
  TDERNode n;
  try {
    n.SetDERCode(hex);
  } catch (const EASN1Error& e) {
    return e.what();
  }
  return "no error";
}

TEST(DERNode, NewNodeIsEmptyRoot) {
  TDERNode n;
  EXPECT_EQ(n.TagClass, 0);
  EXPECT_EQ(n.TagNumber, 0);
  EXPECT_EQ(n.TagLength, 0);
  EXPECT_EQ(n.GetData(), nullptr);
  EXPECT_EQ(n.GetDataSize(), 0);
  EXPECT_EQ(n.GetChildCount(), 0);
  EXPECT_EQ(n.GetParent(), nullptr);
  EXPECT_EQ(n.GetDERCode(), "0000");
}

TEST(DERNode, ParsesPrimitive) {
  auto n = Parse("020105");
  EXPECT_EQ(n->TagClass, 0);
  EXPECT_EQ(n->TagNumber, 2);
  EXPECT_EQ(n->TagLength, 1);
  EXPECT_EQ(n->GetDataSize(), 1);
  EXPECT_EQ(n->GetIntVal(), "05");
  EXPECT_EQ(n->GetSmallVal(), 5);
  EXPECT_FALSE(n->GetConstructed());
  EXPECT_EQ(n->GetDERCode(), "020105");
}

// Encodings that must come back byte for byte, with what the parse must find.
TEST(DERNode, RoundTrips) {
  const struct {
    const char* hex;
    int tagClass, tagNumber, tagLength, children;
  } cases[] = {
      {"9F810000", 2, 128, 0, 0},               // high tag number, primitive
      {"BF810003020101", 2, 128, 3, 1},         // high tag number, constructed
      {"DF87FFFFFF7F00", 3, 0x7FFFFFFF, 0, 0},  // the largest tag number
      {"5F1F00", 1, 31, 0, 0},                  // the first high tag number
      {"1E00", 0, 30, 0, 0},                    // the last low tag number
      {"3080020101"
       "0000",
       0, 16, -1, 1},  // indefinite SEQUENCE
      {"3080"
       "3080020101"
       "0000"
       "0000",
       0, 16, -1, 1},         // nested indefinite
      {"3000", 0, 16, 0, 0},  // empty SEQUENCE stays constructed
      {"A000", 2, 0, 0, 0},   // empty explicit tag stays constructed
      {"1000", 0, 16, 0, 0},  // a primitive SEQUENCE stays primitive
      {"3005"
       "020101"
       "A100",
       0, 16, 5, 2},
      {"31050201010500", 0, 17, 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    auto n = Parse(c.hex);
    EXPECT_EQ(n->TagClass, c.tagClass);
    EXPECT_EQ(n->TagNumber, c.tagNumber);
    EXPECT_EQ(n->TagLength, c.tagLength);
    EXPECT_EQ(n->GetChildCount(), c.children);
    EXPECT_EQ(n->GetDERCode(), c.hex);
    EXPECT_EQ(n->GetDERCodeLen() * 2, static_cast<int32_t>(std::string(c.hex).size()));
  }
  // X.690 forbids the indefinite form for a primitive: one read that way is written definite.
  auto primitive = Parse(
      "04804142"
      "0000");
  EXPECT_EQ(primitive->TagLength, -1);
  EXPECT_EQ(primitive->GetOctVal(), "4142");
  EXPECT_EQ(primitive->GetTagLength(), 2);
  EXPECT_EQ(primitive->GetDERCode(), "04024142");
}

// What a node is written as: octets without children make a primitive, whatever was parsed or
// built before; only an element with no content at all keeps the constructed form; the header
// announces what follows, and GetConstructed and GetTagLength say what the writer does.
TEST(DERNode, WrittenFormFollowsTheContent) {
  TDERNode built;
  built.TagNumber = 16;
  EXPECT_TRUE(built.GetConstructed());
  EXPECT_EQ(built.GetDERCode(), "3000");
  built.SetOctVal("AB");
  EXPECT_FALSE(built.GetConstructed());
  EXPECT_EQ(built.GetDERCode(), "1001AB");

  auto parsed = Parse("3000");
  EXPECT_TRUE(parsed->GetConstructed());
  parsed->SetOctVal("AB");
  EXPECT_EQ(parsed->GetDERCode(), "1001AB");
  EXPECT_EQ(Parse(parsed->GetDERCode())->GetDERCode(), "1001AB");

  auto tagged = Parse("A003020105");
  tagged->DeleteChild(0);
  tagged->SetSmallVal(2);
  EXPECT_EQ(tagged->GetDERCode(), "800102");
  EXPECT_EQ(Parse(tagged->GetDERCode())->GetDERCode(), "800102");

  // Octets set on a node with children are not written; the length says so.
  TDERNode seq;
  seq.AddChild()->SetSmallVal(1);
  seq.AddChild()->SetSmallVal(2);
  seq.SetData("\x01\x02", 2);
  EXPECT_EQ(seq.GetDERCode(), "3006020101020102");
  EXPECT_EQ(seq.GetTagLength(), 6);

  // A child that ran past its parent's recorded length is written with its true length.
  auto overrun = Parse("3001020105");
  EXPECT_EQ(overrun->GetTagLength(), 3);
  EXPECT_EQ(overrun->GetDERCode(), "3003020105");
}

// A primitive marked unlimited makes its ancestors indefinite but is itself written definite,
// so the encoding reads back as the same elements.
TEST(DERNode, UnlimitedPrimitiveIsWrittenDefinite) {
  TDERNode seq;
  TDERNode* zero = seq.AddChild();
  zero->SetSmallVal(0);
  seq.AddChild()->SetSmallVal(5);
  zero->SetUnlimited(true);
  EXPECT_TRUE(seq.GetUnlimited());
  EXPECT_EQ(zero->GetTagLength(), 1);
  EXPECT_EQ(seq.GetDERCode(),
            "3080"
            "020100"
            "020105"
            "0000");
  auto back = Parse(seq.GetDERCode());
  ASSERT_EQ(back->GetChildCount(), 2);
  EXPECT_EQ(back->GetChild(0)->GetSmallVal(), 0);
  EXPECT_EQ(back->GetChild(1)->GetSmallVal(), 5);
}

TEST(DERNode, ParseErrors) {
  const struct {
    const char* hex;
    const char* message;
  } cases[] = {
      {"3085", "Value too long"},
      {"30FF0000", "Value too long"},
      {"3003020101FF", "Error: parsed 5 of 6 bytes"},
      {"020105"
       "00",
       "Error: parsed 3 of 4 bytes"},
      {"", "Error: data ends inside an element at offset 0"},
      {"02", "Error: data ends inside an element at offset 1"},
      {"0202", "Error: data ends inside an element at offset 2"},
      {"020201", "Error: data ends inside an element at offset 2"},
      {"0281", "Error: data ends inside an element at offset 2"},
      {"028401", "Error: data ends inside an element at offset 2"},
      {"1F", "Error: data ends inside an element at offset 1"},
      {"1F81", "Error: data ends inside an element at offset 2"},
      {"3080020101", "Error: data ends inside an element at offset 5"},
      {"308002010100", "Error: data ends inside an element at offset 5"},
      {"04804142", "Error: data ends inside an element at offset 4"},
      {"0480414200", "Error: data ends inside an element at offset 5"},
      {"3005020101", "Error: data ends inside an element at offset 5"},
      {"0484800000000000", "Length too large at offset 1"},
      {"0484FFFFFFFF", "Length too large at offset 1"},
      {"0484"
       "7FFFFFFF",
       "Error: data ends inside an element at offset 6"},
      {"1F8880808000"
       "00",
       "Tag number too large at offset 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(ErrorOf(c.hex), c.message);
  }
  TDERNode n;
  EXPECT_THROW(n.LoadFromBuffer("\x02\x01\x05", 0), EASN1Error);  // no size: nothing to read
  EXPECT_THROW(n.LoadFromBuffer(nullptr, 3), EASN1Error);
  EXPECT_THROW(n.SetDERCode("0G"), EConvertError);
}

TEST(DERNode, FailedParseKeepsWhatWasRead) {
  TDERNode n;
  EXPECT_THROW(n.SetDERCode("3006020101020201"), EASN1Error);
  ASSERT_EQ(n.GetChildCount(), 2);
  EXPECT_EQ(n.GetChild(0)->GetSmallVal(), 1);
}

// Children are read until they reach the parent's length, bounded only by the buffer; what is
// written announces the length of what follows.
TEST(DERNode, ChildrenRunningPastTheirParent) {
  auto n = Parse("3001020105");
  EXPECT_EQ(n->GetChildCount(), 1);
  EXPECT_EQ(n->GetDERCode(), "3003020105");
}

// An empty universal-0 element (its length written long) is written 00 00; inside indefinite
// content that would end the parent early and lose what follows, so the parent goes definite.
TEST(DERNode, EmptyTagZeroChildMakesItsIndefiniteParentDefinite) {
  auto n = Parse("30800082000002010505000000");
  ASSERT_EQ(n->GetChildCount(), 3);
  const std::string code = n->GetDERCode();
  EXPECT_EQ(code, "300700000201050500");
  auto back = Parse(code);
  ASSERT_EQ(back->GetChildCount(), 3);
  EXPECT_EQ(back->GetChild(1)->GetSmallVal(), 5);
  EXPECT_EQ(back->GetDERCode(), code);
}

// Every truncation of a well-formed encoding fails cleanly, read from a buffer of exactly its
// size so that the sanitizer sees any read past the end.
TEST(DERNode, EveryTruncationIsAnError) {
  const std::string full = FromHex(
      "3082010A"
      "3080"
      "A003020102"
      "1F81000101"
      "04804142"
      "0000"
      "0000"
      "0481FF" +
      std::string(510, 'A') +
      "300D06092A864886F70D0101050500"
      "0101FF");
  TDERNode whole;
  const std::string body = full.substr(4);
  // Make the outer length match the content.
  std::string enc =
      FromHex("3082") + static_cast<char>(body.size() >> 8) + static_cast<char>(body.size() & 0xFF) + body;
  ASSERT_EQ(whole.LoadFromBuffer(enc.data(), static_cast<int32_t>(enc.size())), static_cast<int32_t>(enc.size()));
  // The primitive read indefinite is written definite; the rewrite is a fixed point.
  const std::string rewritten = whole.GetDERBytes();
  EXPECT_EQ(rewritten.size(), enc.size() - 2);
  TDERNode again;
  again.LoadFromBuffer(rewritten.data(), static_cast<int32_t>(rewritten.size()));
  EXPECT_EQ(again.GetDERBytes(), rewritten);
  for (size_t len = 0; len < enc.size(); ++len) {
    auto buf = std::make_unique<uint8_t[]>(len == 0 ? 1 : len);
    std::memcpy(buf.get(), enc.data(), len);
    TDERNode n;
    EXPECT_THROW(n.LoadFromBuffer(buf.get(), static_cast<int32_t>(len)), EASN1Error) << len;
  }
}

TEST(DERNode, NestingIsBounded) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "\x30\x80";
  TDERNode n;
  try {
    n.LoadFromBuffer(deep.data(), static_cast<int32_t>(deep.size()));
    FAIL();
  } catch (const EASN1Error& e) {
    EXPECT_EQ(std::string(e.what()), "Nesting deeper than 256 levels");
  }
  // The limit itself: 256 nested constructed elements around one primitive.
  auto nested = [](int levels) {
    std::string s = FromHex("0500");
    for (int i = 0; i < levels; ++i) s = FromHex("A0") + static_cast<char>(0x80) + s + std::string(2, '\0');
    return s;
  };
  const std::string ok = nested(TDERNode::kMaxDepth);
  EXPECT_NO_THROW(n.LoadFromBuffer(ok.data(), static_cast<int32_t>(ok.size())));
  EXPECT_EQ(n.GetDERBytes(), ok);
  const std::string tooDeep = nested(TDERNode::kMaxDepth + 1);
  EXPECT_THROW(n.LoadFromBuffer(tooDeep.data(), static_cast<int32_t>(tooDeep.size())), EASN1Error);
}

// A tree holds at most kMaxNodes elements, the root among them: an encoding of tiny elements is
// refused before it costs a node for each.
TEST(DERNode, ElementCountIsBounded) {
  auto sequence = [](int32_t children) {
    std::string content;
    for (int32_t i = 0; i < children; ++i) content += std::string("\x05\x00", 2);
    const auto n = static_cast<uint32_t>(content.size());
    return FromHex("3084") + static_cast<char>(n >> 24) + static_cast<char>(n >> 16) + static_cast<char>(n >> 8) +
           static_cast<char>(n) + content;
  };
  TDERNode n;
  const std::string most = sequence(TDERNode::kMaxNodes - 1);
  EXPECT_NO_THROW(n.LoadFromBuffer(most.data(), static_cast<int32_t>(most.size())));
  EXPECT_EQ(n.GetChildCount(), TDERNode::kMaxNodes - 1);
  const std::string more = sequence(TDERNode::kMaxNodes);
  try {
    n.LoadFromBuffer(more.data(), static_cast<int32_t>(more.size()));
    FAIL();
  } catch (const EASN1Error& e) {
    EXPECT_EQ(std::string(e.what()), "More than 65536 elements: too many for a tree");
  }
}

TEST(DERNode, WritesHighTagNumbers) {
  TDERNode n;
  n.TagClass = 2;
  n.TagNumber = 128;
  EXPECT_EQ(n.GetDERCode(), "9F810000");
  n.AddChild()->SetSmallVal(1);
  EXPECT_EQ(n.GetDERCode(), "BF810003020101");
}

// Length octets at each boundary of the short and long forms, and the enclosing lengths.
TEST(DERNode, LengthBoundaries) {
  const struct {
    int size;
    const char* header;
  } cases[] = {
      {0, "0400"},
      {1, "0401"},
      {127, "047F"},
      {128, "048180"},
      {255, "0481FF"},
      {256, "04820100"},
      {65535, "0482FFFF"},
      {65536, "0483010000"},
      {16777215, "0483FFFFFF"},
      {16777216, "048401000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string content(static_cast<size_t>(c.size), '\x5A');
    TDERNode seq;
    TDERNode* oct = seq.AddChild();
    oct->TagNumber = 4;
    oct->SetData(content.data(), c.size);
    EXPECT_EQ(oct->GetTagLength(), c.size);
    const std::string header = FromHex(c.header);
    const std::string enc = oct->GetDERBytes();
    EXPECT_EQ(enc.substr(0, header.size()), header);
    EXPECT_EQ(enc.size(), header.size() + content.size());
    EXPECT_EQ(seq.GetTagLength(), static_cast<int32_t>(enc.size()));
    EXPECT_EQ(seq.GetDERCodeLen(), static_cast<int32_t>(seq.GetDERBytes().size()));
    TDERNode back;
    const std::string whole = seq.GetDERBytes();
    EXPECT_EQ(back.LoadFromBuffer(whole.data(), static_cast<int32_t>(whole.size())),
              static_cast<int32_t>(whole.size()));
    EXPECT_EQ(back.GetChild(0)->GetDataSize(), c.size);
    EXPECT_EQ(back.GetDERBytes(), whole);
  }
  TDERNode seq;
  seq.AddChild()->SetOctVal(std::string(256, '1'));
  EXPECT_EQ(seq.GetDERCode(), "308183048180" + std::string(256, '1'));
  TDERNode seq2;
  seq2.AddChild()->SetOctVal(std::string(254, '1'));
  EXPECT_EQ(seq2.GetDERCode(), "308181047F" + std::string(254, '1'));
}

// Header encodings agree with OpenSSL's for random classes, tags, forms and lengths.
TEST(DERNode, HeadersAgreeWithOpenSSL) {
  for (int i = 0; i < 1000; ++i) {
    const int tagClass = static_cast<int>(RandomBelow(4));
    int tag = RandomBelow(2) ? static_cast<int>(RandomBelow(40))
                             : static_cast<int>(RandomWord() >> RandomBelow(32)) & 0x7FFFFFFF;
    const bool constructed = RandomBelow(2) != 0;
    int length = static_cast<int>(!constructed && RandomBelow(4) == 0 ? RandomBelow(70000) : RandomBelow(300));
    if (constructed && length == 1) length = 2;
    // Universal 0 takes the SEQUENCE tag once it has children, and a built SEQUENCE or SET is
    // always constructed: both are checked elsewhere.
    if (tagClass == 0 && (tag == 0 || tag == 16 || tag == 17)) tag = 4;
    SCOPED_TRACE(testing::Message() << tagClass << " " << tag << " " << length << " " << constructed);
    std::string expect(static_cast<size_t>(ASN1_object_size(constructed, length, tag)), '\0');
    auto* p = reinterpret_cast<unsigned char*>(expect.data());
    ASN1_put_object(&p, constructed, length, tag, tagClass << 6);
    const size_t header = static_cast<size_t>(p - reinterpret_cast<unsigned char*>(expect.data()));
    std::string content(static_cast<size_t>(length), '\x11');
    if (constructed) {  // children that fill the length exactly: BOOLEAN TRUE and NULLs
      content = length % 2 ? FromHex("0101FF") : std::string();
      while (content.size() < static_cast<size_t>(length)) content += FromHex("0500");
    }
    expect.replace(header, std::string::npos, content);
    TDERNode back;
    ASSERT_EQ(back.LoadFromBuffer(expect.data(), static_cast<int32_t>(expect.size())),
              static_cast<int32_t>(expect.size()));
    EXPECT_EQ(back.TagClass, tagClass);
    EXPECT_EQ(back.TagNumber, tag);
    EXPECT_EQ(back.TagLength, length);
    EXPECT_EQ(back.GetChildCount(), constructed ? (length + 1) / 2 - (length % 2) : 0);
    EXPECT_TRUE(back.GetDERBytes() == expect);
    if (!constructed) {
      TDERNode built;
      built.TagClass = tagClass;
      built.TagNumber = tag;
      built.SetData(content.data(), length);
      EXPECT_TRUE(built.GetDERBytes() == expect);
    }
  }
}

}  // namespace
}  // namespace qz
