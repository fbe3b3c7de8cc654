// The coding frame and the Base64 component.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "coding/QZBase64.h"
#include "framework/Persistence.h"
#include "framework/Streams.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

std::string Content(const TMemoryStream& m) { return m.ToString(); }

// The process id keeps test processes running at the same time from sharing a file.
std::string TempPath(const std::string& tag) {
  return testing::TempDir() + "qz_coding_" + tag + "_" + std::to_string(getpid());
}

// Records the events of a coding, and what EncodedData / DecodedData held at each.
struct EventLog {
  std::vector<std::string> events;
  // The handlers keep a pointer to this log and a reference to the coder, so both must be alive
  // whenever the coder fires. The after handlers add the stream's content to the event name, which
  // lets one comparison check both the order and the results.
  void Attach(TQZ_Coding& c) {
    c.OnBeforeEncode = [this, &c](TObject* s) { Note("before encode", s, c); };
    c.OnAfterEncode = [this, &c](TObject* s) { Note("after encode:" + Content(c.GetEncodedData()), s, c); };
    c.OnBeforeDecode = [this, &c](TObject* s) { Note("before decode", s, c); };
    c.OnAfterDecode = [this, &c](TObject* s) { Note("after decode:" + Content(c.GetDecodedData()), s, c); };
  }
  void Note(const std::string& e, TObject* sender, TQZ_Coding& c) {
    EXPECT_EQ(sender, &c);
    events.push_back(e);
  }
};

TEST(Base64Coding, StandardVectorsThroughEveryForm) {
  // One coder serves all the records, so each operation must fully replace the result of the one
  // before, including a longer one.
  TQZ_Base64Coding b64(nullptr);
  test::ForEachVector("base64.txt", [&](const test::VectorRecord& r) {
    std::string bytes = r.Bytes("in");
    std::string text = r.Text("b64");
    EXPECT_EQ(b64.EncodeString(bytes), text);
    EXPECT_EQ(test::ToHex(b64.DecodeString(text)), test::ToHex(bytes));
    b64.Encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(Content(b64.GetEncodedData()), text);
    b64.Decode(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(test::ToHex(Content(b64.GetDecodedData())), test::ToHex(bytes));
  });
}

TEST(Base64Coding, EventsSurroundEveryOperation) {
  TQZ_Base64Coding b64(nullptr);
  EventLog log;
  log.Attach(b64);
  std::string data = "foob";
  b64.Encode(data.data(), 4);
  std::string text = "Zm9v\r\nYmFy\r\n";
  b64.Decode(text.data(), static_cast<uint32_t>(text.size()));
  // "Zm8=" is returned to the caller only. The log entry for this call still shows "Zm9vYg==" from
  // the earlier buffer call.
  EXPECT_EQ(b64.EncodeString("fo"), "Zm8=");
  EXPECT_EQ(b64.DecodeString("Zg=="), "f");
  // The string forms leave the result streams as the buffer forms left them.
  EXPECT_EQ(log.events, (std::vector<std::string>{"before encode", "after encode:Zm9vYg==", "before decode",
                                                  "after decode:foobar", "before encode",
                                                  "after encode:Zm9vYg==", "before decode", "after decode:foobar"}));
  // With in-place coding off, the buffer forms must not write to the caller's data.
  EXPECT_EQ(data, "foob");

  log.events.clear();
  // Empty strings return before any event fires, unlike the zero-length buffers below.
  EXPECT_EQ(b64.EncodeString(""), "");
  EXPECT_EQ(b64.DecodeString(""), "");
  EXPECT_TRUE(log.events.empty());
  // A zero-length buffer still fires both events, and empties the result.
  b64.Encode(nullptr, 0);
  b64.Decode(nullptr, 0);
  EXPECT_EQ(log.events, (std::vector<std::string>{"before encode", "after encode:", "before decode", "after decode:"}));
}

TEST(Base64Coding, InvalidTextSkipsTheAfterEventAndKeepsThePartialResult) {
  TQZ_Base64Coding b64(nullptr);
  EventLog log;
  log.Attach(b64);
  // Sizing counts the "*" like any data character: 12 characters make 9 bytes, though only the 6
  // bytes of the first two groups get written.
  std::string text = "Zm9vYmFy*mFy";
  try {
    b64.Decode(text.data(), static_cast<uint32_t>(text.size()));
    ADD_FAILURE() << "no exception";
  } catch (const ErrorBase64& e) {
    EXPECT_STREQ(e.what(), "Invalid base64 character code: 0x2A");
  }
  // Sized for the whole text before the failure, the groups before the bad byte written.
  EXPECT_EQ(b64.GetDecodedData().Size(), 9);
  EXPECT_EQ(Content(b64.GetDecodedData()).substr(0, 6), "foobar");
  EXPECT_THROW(b64.DecodeString("Zm9v!"), ErrorBase64);
  // Two entries, one from Decode and one from DecodeString: neither reached its after event.
  EXPECT_EQ(log.events, (std::vector<std::string>{"before decode", "before decode"}));
}

TEST(Base64Coding, CodeInPlaceStaysFalse) {
  TQZ_Base64Coding b64(nullptr);
  // The setter accepts the call without an error but the value does not change. Setting it through
  // the property table below must end the same way.
  b64.SetCodeInPlace(true);
  EXPECT_FALSE(b64.GetCodeInPlace());
  const TPropInfo* p = b64.ClassType().FindProperty("CodeInPlace");
  // Has to be an ASSERT, since p is dereferenced on the next line.
  ASSERT_NE(p, nullptr);
  p->SetOrd(b64, 1);
  EXPECT_FALSE(b64.GetCodeInPlace());
  EXPECT_EQ(b64.GetAbout().GetProductName(), "Base64 coding");
}

TEST(Base64Coding, Files) {
  TQZ_Base64Coding b64(nullptr);
  const std::string bin = TempPath("bin"), txt = TempPath("txt");
  SaveStringToFile(bin, "any carnal pleas");
  b64.EncodeFile(bin);
  EXPECT_EQ(Content(b64.GetEncodedData()), "YW55IGNhcm5hbCBwbGVhcw==");
  // Line breaks in the file are skipped just as they are in a buffer.
  SaveStringToFile(txt, "YW55IGNhcm5h\r\nbCBwbGVhcw==\r\n");
  b64.DecodeFile(txt);
  EXPECT_EQ(Content(b64.GetDecodedData()), "any carnal pleas");
  EXPECT_EQ(LoadFileToString(bin), "any carnal pleas");
  std::remove(bin.c_str());
  std::remove(txt.c_str());
  // Relies on the removal above: the path no longer exists, so opening it must fail.
  EXPECT_THROW(b64.EncodeFile(bin), EFOpenError);
}

// A coding that can code in place (each byte complemented), to show the frame's in-place rules.
class TInvertCoding final : public TQZ_Coding {
 public:
  explicit TInvertCoding(TComponent* owner) : TQZ_Coding(owner) {}
  // Stores the flag as given, which the Base64 coder does not do; the in-place tests below depend
  // on it.
  void SetCodeInPlace(bool v) override { codeInPlace_ = v; }

 protected:
  // Each output byte depends only on the input byte at the same index, so in and out may be the
  // same buffer. ASSERT_LE requires a void function and returns before anything is written if the
  // room is too small.
  void DoEncode(const void* in, uint32_t n, void* out, uint32_t cap, uint32_t& produced) override {
    ASSERT_LE(n, cap);
    for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(out)[i] = ~static_cast<const uint8_t*>(in)[i];
    produced = n;
  }
  void DoDecode(const void* in, uint32_t n, void* out, uint32_t cap, uint32_t& produced) override {
    // Complementing twice restores the byte, so decoding is the same operation as encoding.
    DoEncode(in, n, out, cap, produced);
  }
  // Output and input have the same length, so the result fits over the caller's buffer.
  uint32_t CalcEncodedSize(const void*, uint32_t n) override { return n; }
  uint32_t CalcDecodedSize(const void*, uint32_t n) override { return n; }
};

TEST(CodingFrame, InPlaceRules) {
  TInvertCoding c(nullptr);
  c.SetCodeInPlace(true);
  // Encoded with the flag off, this leaves FE FD in the encoded stream, giving the in-place calls
  // below something they must not disturb.
  std::string earlier = "\x01\x02";
  c.SetCodeInPlace(false);
  c.Encode(earlier.data(), 2);
  c.SetCodeInPlace(true);

  // The buffer forms write over the caller's buffer and leave the streams alone.
  std::string buf = "\x0F\xF0";
  c.Encode(buf.data(), 2);
  EXPECT_EQ(buf, "\xF0\x0F");
  EXPECT_EQ(Content(c.GetEncodedData()), "\xFE\xFD");
  c.Decode(buf.data(), 2);
  EXPECT_EQ(buf, "\x0F\xF0");
  // Nothing has been decoded into the stream so far, so it must still be empty.
  EXPECT_EQ(c.GetDecodedData().Size(), 0);

  // The string forms never write their argument.
  const std::string s("\x00\x7F", 2);
  // 00 becomes FF and 7F becomes 80. The explicit length above is needed because the string starts
  // with a NUL.
  EXPECT_EQ(c.EncodeString(s), "\xFF\x80");
  EXPECT_EQ(s, std::string("\x00\x7F", 2));

  // The file forms leave the output in the stream, the file unchanged.
  const std::string path = TempPath("inplace");
  SaveStringToFile(path, std::string("\x55\xAA\x00", 3));
  c.EncodeFile(path);
  EXPECT_EQ(Content(c.GetEncodedData()), std::string("\xAA\x55\xFF", 3));
  c.DecodeFile(path);
  // Decoding reads the unchanged file and not the encoded stream, so it yields the same
  // complemented bytes, not the original ones.
  EXPECT_EQ(Content(c.GetDecodedData()), std::string("\xAA\x55\xFF", 3));
  EXPECT_EQ(LoadFileToString(path), std::string("\x55\xAA\x00", 3));
  std::remove(path.c_str());
}

// (Registered and created by name: tests/core/registry_test.cpp, for every component.)
TEST(Base64Coding, Persisted) {
  EXPECT_TRUE(TQZ_Base64Coding::StaticClass().InheritsFrom(TQZ_Coding::StaticClass()));
  TComponent owner(nullptr);
  auto* b64 = new TQZ_Base64Coding(&owner);
  b64->SetName("Coder");
  b64->SetObjectID("1.2.3");
  const std::string text = ComponentToText(*b64);
  EXPECT_EQ(text.find("CodeInPlace"), std::string::npos);  // at its default
  // Read back without an owner, so the unique_ptr is what frees the copy.
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  // The cast succeeds only if the text brought back the concrete class and not just some
  // component.
  auto* copy = dynamic_cast<TQZ_Base64Coding*>(back.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), "Coder");
  EXPECT_EQ(copy->GetObjectID(), "1.2.3");
  EXPECT_EQ(copy->EncodeString("foo"), "Zm9v");
}

}  // namespace
}  // namespace qz
