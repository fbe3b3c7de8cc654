// The digest components: the standard vectors through them, the frame's forms and events,
// CreateDigest and the MD variant carried by ObjectID.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coding/QZBase64.h"
#include "core/QZOID.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "framework/Persistence.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::VectorRecord;

// Runs the digest components against known digests and checks what surrounds a calculation:
// events, empty input, failures, and the identifier that selects the MD variant. Published vectors
// are read through ForEachVector, while Kinds() supplies a table of component factories for the
// tests that repeat the same checks on every class. Components come either from their constructors
// or from CreateDigest, which turns an identifier into a component the caller owns. Results are
// compared as upper-case hex, and a component keeps its last digest until the next calculation
// succeeds. SHA-1 is reachable under two identifiers, and both are tested.
const char* kMD2 = "1.2.840.113549.2.2";
const char* kMD4 = "1.2.840.113549.2.4";
const char* kMD5 = "1.2.840.113549.2.5";
const char* kSHA1 = "1.2.840.113549.2.7";
const char* kSHA1Alt = "1.3.14.3.2.26";

// A record's "repeat" field takes precedence; "in" is read only when there is none.
std::string Message(const VectorRecord& r) { return r.Has("repeat") ? r.Bytes("repeat") : r.Bytes("in"); }

// Every vector through a component, by the raw call and by the string form; the MD variants
// through components made from their identifiers, so that ObjectID alone picks the algorithm.
TEST(DigestComponents, Vectors) {
  test::ForEachVector("md.txt", [](const VectorRecord& r) {
    const std::string& alg = r.Text("alg");
    // Any name other than MD2 and MD4 falls through to MD5, so a further algorithm added to md.txt
    // would need its own branch here.
    const char* oid = alg == "MD2" ? kMD2 : alg == "MD4" ? kMD4 : kMD5;
    std::unique_ptr<TQZ_Digest> d = CreateDigest(oid);
    // Inside the lambda a failed ASSERT returns from this record only, and the remaining vectors
    // still run.
    ASSERT_NE(d, nullptr);
    const std::string msg = Message(r);
    EXPECT_EQ(d->CalcDigestOfString(msg), r.Text("digest")) << alg;
  });
  for (const char* oid : {kSHA1, kSHA1Alt}) {
    // One component serves the whole file, so the vectors also show that nothing of one message
    // carries over into the next.
    std::unique_ptr<TQZ_Digest> d = CreateDigest(oid);
    ASSERT_NE(d, nullptr);
    test::ForEachVector("sha1.txt", [&](const VectorRecord& r) {
      const std::string msg = Message(r);
      d->CalcDigest(msg.data(), static_cast<uint32_t>(msg.size()));
      EXPECT_EQ(d->GetDigestHex(), r.Text("digest")) << oid;
    });
  }
  test::ForEachVector("sha2.txt", [](const VectorRecord& r) {
    const std::string& alg = r.Text("alg");
    // As with the MD names, the last branch takes everything not matched before it, here as
    // SHA-512.
    const char* oid = alg == "SHA-224"   ? kOIDSHA224
                      : alg == "SHA-256" ? kOIDSHA256
                      : alg == "SHA-384" ? kOIDSHA384
                                         : kOIDSHA512;
    std::unique_ptr<TQZ_Digest> d = CreateDigest(oid);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CalcDigestOfString(Message(r)), r.Text("digest")) << alg;
  });
  // RIPEMD-160 is constructed directly because CreateDigest yields no component for its
  // identifier, as the Identifiers test below checks.
  TQZ_DigestRIPEMD160 rmd(nullptr);
  test::ForEachVector("ripemd160.txt",
                      [&](const VectorRecord& r) { EXPECT_EQ(rmd.CalcDigestOfString(Message(r)), r.Text("digest")); });
}

struct Kind {
  const char* name;
  // A factory rather than an instance, so that each check starts from a component with no digest
  // and no handlers.
  std::function<std::unique_ptr<TQZ_Digest>()> make;
  // The identifier a new component reports by itself; it is empty for RIPEMD-160.
  const char* oid;
  // The length is in bytes, so the hex form has twice as many characters.
  int32_t len;
  const char* product;
  const char* abc;  // digest of "abc"
};

std::vector<Kind> Kinds() {
  return {
      {"MDX", [] { return std::make_unique<TQZ_DigestMDX>(nullptr); }, kMD5, 16, "Digest MDx",
       "900150983CD24FB0D6963F7D28E17F72"},
      {"SHA1", [] { return std::make_unique<TQZ_DigestSHA1>(nullptr); }, kSHA1, 20, "Digest SHA-1",
       "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"RIPEMD160", [] { return std::make_unique<TQZ_DigestRIPEMD160>(nullptr); }, "", 20, "Digest RIPEMD-160",
       "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
      {"SHA224", [] { return std::make_unique<TQZ_DigestSHA224>(nullptr); }, kOIDSHA224, 28, "Digest SHA-224",
       "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7"},
      {"SHA256", [] { return std::make_unique<TQZ_DigestSHA256>(nullptr); }, kOIDSHA256, 32, "Digest SHA-256",
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"SHA384", [] { return std::make_unique<TQZ_DigestSHA384>(nullptr); }, kOIDSHA384, 48, "Digest SHA-384",
       "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
      {"SHA512", [] { return std::make_unique<TQZ_DigestSHA512>(nullptr); }, kOIDSHA512, 64, "Digest SHA-512",
       "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80"
       "E2A9AC94FA54CA49F"},
  };
}

TEST(DigestComponents, NewComponents) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<TQZ_Digest> d = k.make();
    EXPECT_EQ(d->GetObjectID(), k.oid);
    EXPECT_EQ(d->GetDigestByteLen(), k.len);
    EXPECT_EQ(d->GetAbout().GetProductName(), k.product);
    // Before any calculation the digest reads as zeros in its full length, for example 40
    // characters for the 20 bytes of SHA-1.
    EXPECT_EQ(d->GetDigestHex(), std::string(2 * k.len, '0'));
  }
}

class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    // The process id keeps test programs running side by side apart, and the counter separates the
    // files made within one process.
    path_ = (std::filesystem::temp_directory_path() /
             ("qz_digest_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++)))
                .string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // content is on disk before the constructor returns. Binary mode keeps the bytes unchanged.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

// Every form digests "abc" and fires each event exactly once, "before" first.
TEST(DigestComponents, EveryFormFiresEachEventOnce) {
  // Declared ahead of the forms because the File entry captures it by reference; its destructor
  // removes the file when the test ends.
  const TempFile file("abc");
  using Form = std::function<void(TQZ_Digest&)>;
  // All entries feed the same three bytes: 616263 is the hex form of "abc". One expected digest
  // per class is therefore enough.
  const std::vector<std::pair<const char*, Form>> forms = {
      {"CalcDigest", [](TQZ_Digest& d) { d.CalcDigest("abc", 3); }},
      {"String", [](TQZ_Digest& d) { d.CalcDigestOfString("abc"); }},
      {"HexStr", [](TQZ_Digest& d) { d.CalcDigestOfHexStr("616263"); }},
      {"Stream",
       [](TQZ_Digest& d) {
         TMemoryStream s;
         s.WriteString("abc");
         d.CalcDigestOfStream(s);
       }},
      {"File", [&](TQZ_Digest& d) { d.CalcDigestOfFile(file.path()); }},
  };
  for (const Kind& k : Kinds()) {
    for (const auto& [name, form] : forms) {
      SCOPED_TRACE(std::string(k.name) + " " + name);
      std::unique_ptr<TQZ_Digest> d = k.make();
      std::string log;
      // Each handler logs one letter, or a question mark if the sender is not this component.
      // Comparing with "BA" then checks order, number of calls and sender together.
      d->OnBeforeCalcDigest = [&](TObject* s) { log += s == d.get() ? "B" : "?"; };
      d->OnAfterCalcDigest = [&](TObject* s) { log += s == d.get() ? "A" : "?"; };
      form(*d);
      EXPECT_EQ(log, "BA");
      EXPECT_EQ(d->GetDigestHex(), k.abc);
    }
  }
}

TEST(DigestComponents, EmptyInputsDigestTheEmptyMessage) {
  const TempFile empty("");
  TQZ_DigestMDX md5(nullptr);
  TQZ_DigestSHA1 sha1(nullptr);
  // The casts give both pointers one type, which the braced list needs for its element type to be
  // deduced.
  for (TQZ_Digest* d : {static_cast<TQZ_Digest*>(&md5), static_cast<TQZ_Digest*>(&sha1)}) {
    const std::string expected =
        d == &md5 ? "D41D8CD98F00B204E9800998ECF8427E" : "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
    EXPECT_EQ(d->CalcDigestOfString(""), expected);
    EXPECT_EQ(d->CalcDigestOfHexStr(""), expected);
    d->CalcDigestOfFile(empty.path());
    EXPECT_EQ(d->GetDigestHex(), expected);
    TMemoryStream s;
    d->CalcDigestOfStream(s);
    EXPECT_EQ(d->GetDigestHex(), expected);
    // A null pointer counts as the empty message even with a length of 5; the length must not lead
    // to a read.
    d->CalcDigest(nullptr, 5);
    EXPECT_EQ(d->GetDigestHex(), expected);
  }
}

TEST(DigestComponents, LinesAreDigestedWithCRLFAfterEveryLine) {
  TQZ_DigestSHA1 d(nullptr);
  TStringList lines;
  lines.Add("abc");
  const std::string one = d.CalcDigestOfLines(lines);
  EXPECT_EQ(one, d.CalcDigestOfString("abc\r\n"));
  // An empty line still contributes its own line end, so the text digested becomes "abc", CRLF,
  // CRLF.
  lines.Add("");
  EXPECT_EQ(d.CalcDigestOfLines(lines), d.CalcDigestOfString("abc\r\n\r\n"));
  // The last line is terminated as well, so a single line does not digest like the bare string.
  EXPECT_NE(one, d.CalcDigestOfString("abc"));
}

TEST(DigestComponents, StreamIsDigestedFromItsStartAndLeftAtItsEnd) {
  TQZ_DigestMDX d(nullptr);
  TMemoryStream s;
  s.WriteString("abcdef");
  // Starting from here would digest only "def"; the expected digest is that of all six bytes.
  s.SetPosition(3);
  d.CalcDigestOfStream(s);
  EXPECT_EQ(d.GetDigestHex(), d.CalcDigestOfString("abcdef"));
  EXPECT_EQ(s.GetPosition(), 6);
}

// A failure before the calculation (a handler, an unreadable file, a bad hex pair) leaves the
// previous digest in place and fires no "after" event.
TEST(DigestComponents, FailuresKeepTheStoredDigest) {
  TQZ_DigestSHA1 d(nullptr);
  const std::string abc = d.CalcDigestOfString("abc");
  int after = 0;
  // The handler is attached after the first calculation, so the counter stays at zero unless one
  // of the failing calls fires it.
  d.OnAfterCalcDigest = [&](TObject*) { ++after; };
  EXPECT_THROW(d.CalcDigestOfFile("/nonexistent/qz/digest/input"), EFOpenError);
  // The first pair is valid and the second is not, so a partly converted input must not be
  // digested either.
  EXPECT_THROW(d.CalcDigestOfHexStr("61ZZ"), EConvertError);
  // Installed last, so that the two exceptions above cannot have come from this handler.
  d.OnBeforeCalcDigest = [](TObject*) { throw Exception("stop"); };
  EXPECT_THROW(d.CalcDigestOfString("other"), Exception);
  EXPECT_EQ(d.GetDigestHex(), abc);
  EXPECT_EQ(after, 0);
}

TEST(DigestComponents, StringFormsDigestACopy) {
  TQZ_DigestMDX d(nullptr);
  std::string s = "abc";
  // The handler changes the caller's string while the call is running. The result is still the
  // digest of "abc", so the component must have taken its copy before firing the event.
  d.OnBeforeCalcDigest = [&](TObject*) { s = "changed by the handler"; };
  EXPECT_EQ(d.CalcDigestOfString(s), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(CreateDigest, Identifiers) {
  // A non-digest class registered under an identifier: CreateDigest frees what it made.
  RegisterComponentOID("1.3.6.1.4.1.99999.1", TQZ_Base64Coding::StaticClass());
  struct Row {
    std::string oid;
    const TClass* cls;  // null: no component
    // Compared only when the component is a TQZ_DigestMDX; in the other rows the value is a
    // filler.
    TMDXVersion version;
  };
  // Identifiers have to match exactly: a leading blank is enough to turn the SHA-1 identifier into
  // an unknown one that gives no component.
  const std::vector<Row> rows = {
      {kSHA1, &TQZ_DigestSHA1::StaticClass(), dgMD5},
      {kSHA1Alt, &TQZ_DigestSHA1::StaticClass(), dgMD5},
      {kMD2, &TQZ_DigestMDX::StaticClass(), dgMD2},
      {kMD4, &TQZ_DigestMDX::StaticClass(), dgMD4},
      {kMD5, &TQZ_DigestMDX::StaticClass(), dgMD5},
      {kOIDSHA224, &TQZ_DigestSHA224::StaticClass(), dgMD5},
      {kOIDSHA256, &TQZ_DigestSHA256::StaticClass(), dgMD5},
      {kOIDSHA384, &TQZ_DigestSHA384::StaticClass(), dgMD5},
      {kOIDSHA512, &TQZ_DigestSHA512::StaticClass(), dgMD5},
      {"1.3.6.1.4.1.99999.1", nullptr, dgMD5},
      {"1.3.36.3.2.1", nullptr, dgMD5},  // RIPEMD-160's identifier: never registered
      {"", nullptr, dgMD5},
      {" 1.3.14.3.2.26", nullptr, dgMD5},
      {"1.2.3", nullptr, dgMD5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("'" + r.oid + "'");
    std::unique_ptr<TQZ_Digest> d = CreateDigest(r.oid);
    if (!r.cls) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    // Comparing the addresses of the class objects demands exactly this class; a descendant would
    // not pass.
    EXPECT_EQ(&d->ClassType(), r.cls);
    // Without an owner, the unique_ptr is the only one to free the component.
    EXPECT_EQ(d->GetOwner(), nullptr);
    // The component carries the identifier it was asked for, so the two SHA-1 identifiers stay
    // distinct although they lead to the same class.
    EXPECT_EQ(d->GetObjectID(), r.oid);
    if (auto* mdx = dynamic_cast<TQZ_DigestMDX*>(d.get())) {
      EXPECT_EQ(mdx->GetVersion(), r.version);
    }
  }
}

TEST(DigestMDX, VersionFollowsObjectID) {
  TQZ_DigestMDX d(nullptr);
  EXPECT_EQ(d.GetVersion(), dgMD5);
  // Whatever is not exactly the MD2 or MD4 identifier reads as MD5, including an empty text, a
  // foreign identifier and the MD2 one with a trailing blank.
  const std::vector<std::pair<std::string, TMDXVersion>> rows = {
      {kMD2, dgMD2}, {kMD4, dgMD4}, {kMD5, dgMD5}, {kSHA1Alt, dgMD5}, {"", dgMD5}, {"1.2.840.113549.2.2 ", dgMD5},
  };
  for (const auto& [oid, version] : rows) {
    d.SetObjectID(oid);
    EXPECT_EQ(d.GetVersion(), version) << "'" << oid << "'";
  }
  int changes = 0;
  // Attached after the loop above, so that only the SetVersion calls are counted.
  d.OnChangeOID = [&](TObject*) { ++changes; };
  d.SetVersion(dgMD4);
  EXPECT_EQ(d.GetObjectID(), kMD4);
  // Setting the version already in force does not fire the event, so the count stays at 1.
  d.SetVersion(dgMD4);
  EXPECT_EQ(changes, 1);
  d.SetVersion(dgMD2);
  EXPECT_EQ(d.GetObjectID(), kMD2);
  EXPECT_EQ(changes, 2);
}

TEST(DigestMDX, ChangingTheVariantKeepsTheStoredDigestAndChangesTheNext) {
  TQZ_DigestMDX d(nullptr);
  const std::string md5 = d.CalcDigestOfString("abc");
  d.SetVersion(dgMD2);
  // Switching the variant does not recalculate: the stored value is still the MD5 digest until the
  // next calculation.
  EXPECT_EQ(d.GetDigestHex(), md5);
  EXPECT_EQ(d.CalcDigestOfString("abc"), "DA853B0D3F88D99B30283A69E6DED6BB");
  d.SetObjectID(kMD4);
  EXPECT_EQ(d.CalcDigestOfString("abc"), "A448017AAF21D8525FC10AE87AA6729D");
}

// Version is not stored: ObjectID alone carries the variant through persistence.
TEST(DigestMDX, VariantSurvivesPersistenceThroughObjectID) {
  TQZ_DigestMDX d(nullptr);
  d.SetVersion(dgMD4);
  const std::string text = ComponentToText(d);
  // The search covers the whole text, so the property must not appear under that name anywhere in
  // it.
  EXPECT_EQ(text.find("Version"), std::string::npos) << text;
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* mdx = dynamic_cast<TQZ_DigestMDX*>(back.get());
  ASSERT_NE(mdx, nullptr);
  // MD4 is not the default, so getting it back proves that the variant was restored and not just
  // initialised.
  EXPECT_EQ(mdx->GetVersion(), dgMD4);
}

}  // namespace
}  // namespace qz
