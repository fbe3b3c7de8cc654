/*
 * Exercises TDERNode as encoder, parser and editable tree: values are set or hex is parsed, and
 * the result is compared with the exact hex of the expected encoding. The first tests fix the
 * value setters and getters, the next build and change trees and check that lengths, levels and
 * parents follow, and the last go through streams and a PEM bundle. Each test makes its own nodes,
 * so the tests share no state and may run in any order.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>

#include "der/QZDER.h"
#include "framework/Streams.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

// Non-negative values take the fewest octets that keep the top bit clear, so 128 (0x80) gets a
// leading 00 and becomes 02020080. Negative values take all four octets.
TEST(DERValues, SmallIntegers) {
  const struct {
    int32_t value;
    const char* der;
  } cases[] = {
      {0, "020100"},
      {3, "020103"},
      {127, "02017F"},
      {128, "02020080"},
      {200, "020200C8"},
      {0x123, "02020123"},
      {0x7FFF, "02027FFF"},
      {0x8000, "0203008000"},
      {0x800000, "020400800000"},
      {0x7FFFFFFF, "02047FFFFFFF"},
      {-1, "0204FFFFFFFF"},
      {INT32_MIN, "020480000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TDERNode n;
    n.SetSmallVal(c.value);
    EXPECT_EQ(n.GetDERCode(), c.der);
    EXPECT_EQ(n.GetSmallVal(), c.value);
  }
  TDERNode n;
  n.SetDERCode(
      "0205"
      "0102030405");
  EXPECT_EQ(n.GetSmallVal(), 0x02030405);  // the first octet is shifted out
  n.SetDERCode("0200");
  EXPECT_EQ(n.GetSmallVal(), 0);
}

TEST(DERValues, SettersAndGetters) {
  // Each case starts from a fresh, untyped node, so the code shows both the tag the setter picked
  // and the content it wrote.
  auto code = [](auto set) {
    TDERNode n;
    set(n);
    return n.GetDERCode();
  };
  EXPECT_EQ(code([](TDERNode& n) { n.SetIntVal("00FF"); }), "020200FF");
  EXPECT_EQ(code([](TDERNode& n) { n.SetIntVal("FF"); }), "0201FF");  // as given
  // An odd number of digits is filled up with a 0 at the end: abc becomes the octets AB C0.
  EXPECT_EQ(code([](TDERNode& n) { n.SetOctVal("abc"); }), "0402ABC0");
  EXPECT_EQ(code([](TDERNode& n) { n.SetOctVal(""); }), "0400");
  // The content opens with the unused-bits octet 00, so two octets of value give length 3, and an
  // empty value still gives length 1.
  EXPECT_EQ(code([](TDERNode& n) { n.SetBitVal("0102"); }), "0303000102");
  EXPECT_EQ(code([](TDERNode& n) { n.SetBitVal(""); }), "030100");
  EXPECT_EQ(code([](TDERNode& n) { n.SetStrVal("Hi"); }), "13024869");
  EXPECT_EQ(code([](TDERNode& n) { n.SetTimeVal("011231235958Z"); }), "170D" + ToHex("011231235958Z"));
  EXPECT_EQ(code([](TDERNode& n) { n.SetOIDVal("1.2.840.113549.1.1.1"); }), "06092A864886F70D010101");
  // Text that is no identifier leaves the content empty and does not throw, unlike the bad hex
  // digit further down.
  EXPECT_EQ(code([](TDERNode& n) { n.SetOIDVal("not an oid"); }), "0600");
  EXPECT_EQ(code([](TDERNode& n) { n.SetBoolVal(0xFF); }), "0101FF");
  EXPECT_EQ(code([](TDERNode& n) { n.SetBoolVal(0); }), "010100");
  EXPECT_EQ(code([](TDERNode& n) { n.TagNumber = 5; }), "0500");
  // A tag chosen before the value is kept: implicit and context tags, other string types.
  EXPECT_EQ(code([](TDERNode& n) {
              n.TagClass = 2;
              n.TagNumber = 1;
              n.SetOctVal("01");
            }),
            "810101");
  EXPECT_EQ(code([](TDERNode& n) {
              n.TagNumber = 12;
              n.SetStrVal("x");
            }),
            "0C0178");
  // SetOctVal has made the node tag 4, so SetIntVal replaces the content only.
  EXPECT_EQ(code([](TDERNode& n) {
              n.SetOctVal("01");
              n.SetIntVal("02");
            }),
            "040102");  // typed already
  // Setting again replaces the content and its length.
  EXPECT_EQ(code([](TDERNode& n) {
              n.SetOctVal("010203");
              n.SetOctVal("04");
            }),
            "040104");
  EXPECT_THROW(code([](TDERNode& n) { n.SetOctVal("0G"); }), EConvertError);

  TDERNode bits;
  bits.SetDERCode("030204F0");
  EXPECT_EQ(bits.GetBitVal(), "F0");  // the unused-bits count is dropped whatever it is
  bits.SetDERCode("0300");
  EXPECT_EQ(bits.GetBitVal(), "");
  TDERNode b;
  EXPECT_EQ(b.GetBoolVal(), 0);
  b.SetDERCode("010105");
  // The content octet comes back as it is, 5, and is not reduced to 1.
  EXPECT_EQ(b.GetBoolVal(), 5);
  TDERNode oid;
  oid.SetDERCode("0603550403");
  EXPECT_EQ(oid.GetOIDVal(), "2.5.4.3");
  // These getters do not look at the tag: on an identifier they return the raw content, as bytes
  // or as hex.
  EXPECT_EQ(oid.GetStrVal(), FromHex("550403"));
  EXPECT_EQ(oid.GetOctVal(), "550403");
  EXPECT_EQ(oid.GetIntVal(), "550403");
}

TEST(DERTree, BuildsNestedStructures) {
  TDERNode root;
  TDERNode* alg = root.AddChild();
  alg->AddChild()->SetOIDVal("1.2.840.113549.1.1.5");
  alg->AddChild()->TagNumber = 5;
  TDERNode* ctx = root.AddChild();
  // The tag is set before AddChild, which would otherwise turn the untyped node into a SEQUENCE.
  ctx->TagClass = 2;
  ctx->TagNumber = 3;
  ctx->AddChild()->SetSmallVal(2);
  EXPECT_EQ(root.TagNumber, 16);
  EXPECT_EQ(alg->TagNumber, 16);
  EXPECT_EQ(ctx->TagNumber, 3);  // typed nodes keep their tag
  EXPECT_EQ(root.GetDERCode(),
            "3014"
            "300D06092A864886F70D0101050500"
            "A303020102");
  // 0x14 is 20: the algorithm element takes 2 + 13 octets and the [3] element 2 + 3.
  EXPECT_EQ(root.GetTagLength(), 0x14);
  EXPECT_EQ(root.TagLength, 0);  // built lengths stay unrecorded
  EXPECT_EQ(root.GetLevel(), 0);
  EXPECT_EQ(alg->GetChild(0)->GetLevel(), 2);
  EXPECT_EQ(alg->GetChild(0)->GetParent(), alg);

  TDERNode* first = root.InsertChild(0);
  first->SetSmallVal(7);
  EXPECT_EQ(root.GetChild(0), first);
  EXPECT_EQ(root.GetDERCode(),
            "3017"
            "020107"
            "300D06092A864886F70D0101050500"
            "A303020102");
  // The caller now owns the subtree, so alg stays valid as long as removed lives; its levels count
  // from the new root.
  std::unique_ptr<TDERNode> removed = root.DeleteChild(1);
  EXPECT_EQ(removed.get(), alg);
  EXPECT_EQ(removed->GetParent(), nullptr);
  EXPECT_EQ(removed->GetLevel(), 0);
  EXPECT_EQ(removed->GetChild(0)->GetLevel(), 1);
  EXPECT_EQ(root.GetDERCode(),
            "3008"
            "020107"
            "A303020102");
  // Two children are left, so index 2 is already out of range for GetChild and DeleteChild, and 3
  // for InsertChild.
  EXPECT_THROW(root.GetChild(2), EListError);
  EXPECT_THROW(root.GetChild(-1), EListError);
  EXPECT_THROW(root.InsertChild(3), EListError);
  EXPECT_THROW(root.DeleteChild(2), EListError);

  // InsertChild leaves an untyped parent untyped; AddChild makes it a SEQUENCE.
  TDERNode bare;
  bare.InsertChild(0);
  EXPECT_EQ(bare.TagNumber, 0);

  // Clear drops the children but keeps the tag.
  root.Clear();
  EXPECT_EQ(root.GetChildCount(), 0);
  EXPECT_EQ(root.TagNumber, 16);
  EXPECT_EQ(root.GetDERCode(), "3000");  // an empty built SEQUENCE is still constructed
}

// Lengths recorded by parsing follow later changes of the tree, so what is written stays a
// valid encoding.
TEST(DERTree, ChangesAfterParsingRewriteLengths) {
  TDERNode root;
  root.SetDERCode(
      "3008"
      "3003020105"
      "0401AA");
  EXPECT_EQ(root.TagLength, 8);
  // The new INTEGER adds 3 octets, so the inner length goes from 3 to 6 and the root's from 8 to
  // 11; the change has to reach each ancestor.
  root.GetChild(0)->AddChild()->SetSmallVal(7);
  EXPECT_EQ(root.GetDERCode(),
            "300B"
            "3006020105020107"
            "0401AA");
  EXPECT_EQ(root.GetTagLength(), 11);
  root.GetChild(1)->SetOctVal("BBCC");
  EXPECT_EQ(root.GetDERCode(),
            "300C"
            "3006020105020107"
            "0402BBCC");
  // The returned pointer is not kept, so the removed INTEGER is destroyed here and the root
  // shrinks from 12 to 9.
  root.GetChild(0)->DeleteChild(0);
  EXPECT_EQ(root.GetDERCode(),
            "3009"
            "3003020107"
            "0402BBCC");
}

TEST(DERTree, UnlimitedMarksAncestors) {
  TDERNode root;
  TDERNode* child = root.AddChild();
  TDERNode* grandchild = child->AddChild();
  grandchild->AddChild()->SetSmallVal(1);
  root.AddChild()->SetSmallVal(2);
  // The flag spreads to the parents, not to the INTEGER below or to siblings. Each marked node is
  // written with length 80 and closed by 0000.
  grandchild->SetUnlimited(true);
  EXPECT_TRUE(root.GetUnlimited());
  EXPECT_TRUE(child->GetUnlimited());
  EXPECT_EQ(root.GetTagLength(), -1);
  EXPECT_EQ(root.GetDERCode(),
            "3080"
            "3080"
            "3080"
            "020101"
            "0000"
            "0000"
            "020102"
            "0000");
  child->SetUnlimited(false);
  EXPECT_FALSE(child->GetUnlimited());
  EXPECT_TRUE(root.GetUnlimited());
  EXPECT_EQ(child->GetTagLength(), -1);  // its child is still indefinite
  // A definite node around an indefinite child gets the length of what it holds.
  EXPECT_EQ(root.GetDERCode(),
            "3080"
            "3007"
            "3080"
            "020101"
            "0000"
            "020102"
            "0000");
  grandchild->SetUnlimited(false);
  root.SetUnlimited(false);
  EXPECT_EQ(root.GetDERCode(),
            "300A"
            "3005"
            "3003020101"
            "020102");
}

// Writing and destroying a tree of any depth: no recursion, and linear time.
TEST(DERTree, DeepBuiltTree) {
  const int depth = 200000;
  auto root = std::make_unique<TDERNode>();
  TDERNode* n = root.get();
  for (int i = 0; i < depth; ++i) n = n->AddChild();
  n->SetSmallVal(1);
  const std::string bytes = root->GetDERBytes();
  // Definite lengths have no end markers, so the output ends with the innermost SEQUENCE and its
  // INTEGER.
  EXPECT_EQ(bytes.substr(bytes.size() - 5), FromHex("3003020101"));
  EXPECT_EQ(root->GetDERCodeLen(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(n->GetLevel(), depth);
  // The destructor runs at full depth here; one nested call per level could exhaust the stack.
  root.reset();
}

TEST(DERTree, Streams) {
  TMemoryStream in;
  in.WriteString(FromHex("3003020105"));
  TDERNode n;
  n.LoadFromStream(in);  // from the start, whatever the position
  EXPECT_EQ(n.GetChild(0)->GetSmallVal(), 5);
  TMemoryStream out;
  out.WriteString("x");
  // Saving writes at the current position, so the x already in the stream stays in front.
  n.SaveToStream(out);
  EXPECT_EQ(out.ToString(), "x" + FromHex("3003020105"));
  TMemoryStream bad;
  // The header promises three octets and only two follow.
  bad.WriteString(FromHex("30030201"));
  EXPECT_THROW(n.LoadFromStream(bad), EASN1Error);
}

// Every certificate of the system's CA bundle parses and is written back byte for byte.
TEST(DERTree, CABundleRoundTrips) {
  const std::string path = test::VectorPath("ca-bundle.pem");
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr) << path << " missing";
  int count = 0;
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  while (PEM_read(f, &name, &header, &data, &len) == 1) {
    // The copy lets the three buffers that PEM_read allocated be released before an ASSERT can
    // leave the test.
    const std::string der(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    SCOPED_TRACE(count);
    TDERNode cert;
    // The return value is the number of octets read, so equality means that nothing trails the
    // certificate.
    ASSERT_EQ(cert.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size())), static_cast<int32_t>(der.size()));
    ASSERT_EQ(cert.GetChildCount(), 3);
    EXPECT_TRUE(cert.GetDERBytes() == der);
    EXPECT_EQ(cert.GetDERCode(), ToHex(der));
    ++count;
  }
  std::fclose(f);
  // PEM_read ends the loop on an error just as at the end of the file, so the count catches a
  // bundle that was read only in part.
  EXPECT_GT(count, 50);
}

}  // namespace
}  // namespace qz
