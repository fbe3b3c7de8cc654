/*
 * Parses a PKCS #12 file into a TPKCS12 and builds such a file from a list of bags. Reading checks
 * the MAC, when there is one, over the octets of the authenticated safe, then opens the safes and
 * gathers their bags into one flat list. The candidate passwords are shared state: the first
 * success narrows them to one, which every later decryption uses, so the MAC has to come before
 * the safes. Parsed elements are views, so the file or the joined or decrypted string behind them
 * must outlive them. Writing nests DER strings from the inside out and computes the MAC last, over
 * the finished authenticated safe.
 */
#include "containers/QZPKCS12.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "coding/QZUtils.h"
#include "coding/QZUtilsText.h"
#include "containers/QZPKCS12KDF.h"
#include "containers/QZPKCS8.h"
#include "core/QZOIDNames.h"
#include "der/QZDERCursor.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"

namespace qz {

TPKCS12Bag::~TPKCS12Bag() {
  // A ShroudedKey bag filled by the reader holds the decrypted key in Value, so it is wiped like a
  // plain one. ReadBag sets Kind before it fills Value, so a bag abandoned by an exception is
  // wiped too.
  if (Kind == TPKCS12BagKind::Key || Kind == TPKCS12BagKind::ShroudedKey) SecureWipe(Value);
}

namespace {

constexpr const char* kData = OIDOf("data");
constexpr const char* kSignedData = OIDOf("signedData");
constexpr const char* kEncryptedData = OIDOf("encryptedData");
constexpr const char* kKeyBag = OIDOf("keyBag");
constexpr const char* kShroudedKeyBag = OIDOf("pkcs8ShroudedKeyBag");
constexpr const char* kCertBag = OIDOf("certBag");
constexpr const char* kCRLBag = OIDOf("crlBag");
constexpr const char* kSecretBag = OIDOf("secretBag");
constexpr const char* kSafeContentsBag = OIDOf("safeContentsBag");
constexpr const char* kFriendlyName = OIDOf("friendlyName");
constexpr const char* kLocalKeyID = OIDOf("localKeyID");
constexpr const char* kX509Certificate = OIDOf("x509Certificate");
constexpr const char* kPBMAC1 = OIDOf("id-PBMAC1");

// Universal tags read here.
constexpr uint32_t kInteger = 2, kOctetString = 4, kNull = 5, kOID = 6, kSequence = 16, kSet = 17, kBMPString = 30;

// Nested safes and BER's constructed strings each nest; real files go two or three deep.
constexpr int kMaxNesting = 16;

// ---------------------------------------------------------------------------------------------
// Reading: elements as views into the file's bytes, so that opening a file copies its contents
// once at most (what is decrypted), whatever the number of bags.

struct TElement {
  // Class 0 is the universal class. Both views below borrow the buffer that was parsed and own
  // nothing, so whatever has to survive the parse is copied into a std::string.
  uint32_t TagClass = 0, Tag = 0;
  bool Constructed = false;
  std::string_view Content;  // for an indefinite length, without the end-of-contents octets
  std::string_view Whole;    // header, content and end-of-contents octets
};

// Carries a structural error, kept apart from ErrorCipher so that each level can decide what it
// means: Read adds the source name and rethrows it as ErrorCipher, while ReadEncryptedSafe,
// parsing freshly decrypted bytes, reports it as a bad password.
class TParseFault {
 public:
  explicit TParseFault(std::string What) : what(std::move(What)) {}
  std::string what;
};

[[noreturn]] void Fault(const std::string& what) { throw TParseFault(what); }

// The elements of one content, in order. BER's indefinite lengths are taken (other writers
// than OpenSSL use them for PKCS #12), bounded in nesting.
class TReader {
 public:
  // Depth is the nesting already used up by the levels around these bytes. Callers hand it on so
  // that nested safes, indefinite lengths and constructed strings are all held to kMaxNesting.
  explicit TReader(std::string_view Bytes, int Depth = 0) : rest_(Bytes), depth_(Depth) {}
  bool AtEnd() const { return rest_.empty(); }

  TElement Next(const char* what) {
    if (rest_.empty()) Fault(std::string("the file ends before ") + what);
    TElement e = Read(rest_, depth_, what);
    // Advancing by Whole rather than Content also steps over the two end-of-contents octets of an
    // indefinite length.
    rest_.remove_prefix(e.Whole.size());
    return e;
  }
  // The next element, which must be universal `tag` (constructed for SEQUENCE and SET).
  TElement Expect(uint32_t tag, const char* what) {
    TElement e = Next(what);
    if (e.TagClass != 0 || e.Tag != tag) Fault(std::string("expected ") + what);
    return e;
  }
  // The next element when it is context-specific [tag], else nothing read.
  bool NextIsContext(uint32_t tag) const {
    if (rest_.empty()) return false;
    const auto b = static_cast<uint8_t>(rest_[0]);
    // The top two bits are the class (10 is context-specific) and the low five the tag number; the
    // constructed bit is ignored. Both 0xA0, an explicit wrapper, and 0x80, an implicit primitive
    // string, therefore match [0]. Nothing is consumed, so the caller still has to call Next.
    return (b & 0xC0) == 0x80 && (b & 0x1F) == tag;
  }
  bool NextIsUniversal(uint32_t tag) const { return !rest_.empty() && (static_cast<uint8_t>(rest_[0]) & 0xDF) == tag; }
  void ExpectEnd(const char* what) {
    if (!rest_.empty()) Fault(std::string("unexpected data after ") + what);
  }
  int Depth() const { return depth_; }

 private:
  static TElement Read(std::string_view in, int depth, const char* what) {
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    const TDERHeader h = ReadDERHeader(p, in.size());
    if (!h.Ok()) Fault(std::string("the encoding of ") + what + " is damaged");
    TElement e;
    e.TagClass = h.TagClass;
    e.Tag = h.TagNumber;
    e.Constructed = h.Constructed;
    if (!h.Indefinite) {
      // The header is subtracted from the size instead of being added to the length, so that a
      // huge declared length cannot wrap round and pass the check.
      if (h.Length > in.size() - h.HeaderSize) Fault(std::string("the file ends inside ") + what);
      e.Content = in.substr(h.HeaderSize, h.Length);
      e.Whole = in.substr(0, h.HeaderSize + h.Length);
      return e;
    }
    // The end of an indefinite length is found by walking the child elements, and a primitive
    // element has none to walk.
    if (!h.Constructed) Fault(std::string("the encoding of ") + what + " is damaged");
    // Only indefinite lengths make Read recurse, one call for each level, so this bound also
    // limits the stack that a hostile nesting could use. Definite lengths are skipped over without
    // descending.
    if (depth >= kMaxNesting) Fault(std::string("the encoding of ") + what + " nests too deep");
    std::string_view rest = in.substr(h.HeaderSize);
    size_t used = 0;
    // Whole children are stepped over, so two zero octets inside a child are not taken for the
    // end. In 30 80 04 02 00 00 00 00 the child 04 02 00 00 uses four octets and the last two end
    // the element: Content is 4 octets long and Whole is 2 + 4 + 2 = 8.
    for (;;) {
      if (rest.size() < 2) Fault(std::string("the file ends inside ") + what);
      if (rest[0] == 0 && rest[1] == 0) break;
      const TElement child = Read(rest, depth + 1, what);
      rest.remove_prefix(child.Whole.size());
      used += child.Whole.size();
    }
    e.Content = in.substr(h.HeaderSize, used);
    e.Whole = in.substr(0, h.HeaderSize + used + 2);
    return e;
  }

  std::string_view rest_;
  int depth_;
};

// The octets of an OCTET STRING (or of an implicitly tagged one), primitive or, as BER allows,
// constructed from pieces; the pieces are joined into `joined`.
std::string_view Octets(const TElement& e, std::string& joined, int depth, const char* what) {
  // A primitive string is returned as a view into the input and leaves `joined` untouched; a
  // constructed one is returned as a view of `joined`. The caller must pass `joined` empty and
  // keep it alive and unchanged for as long as it uses the result.
  if (!e.Constructed) return e.Content;
  if (depth >= kMaxNesting) Fault(std::string("the encoding of ") + what + " nests too deep");
  TReader pieces(e.Content, depth + 1);
  while (!pieces.AtEnd()) {
    // The pieces are universal OCTET STRINGs whatever the tag of the outer element, which is why
    // this also serves an implicit [0] and a BMPString.
    const TElement piece = pieces.Expect(kOctetString, what);
    // Each piece gets a buffer of its own, because a nested constructed piece appends to the one
    // it is given. Its bytes are copied into `joined` before the buffer goes away.
    std::string inner;
    const std::string_view bytes = Octets(piece, inner, depth + 1, what);
    joined.append(bytes.data(), bytes.size());
  }
  return joined;
}

std::string OIDOfElement(const TElement& e, const char* what) {
  if (e.TagClass != 0 || e.Tag != kOID || e.Constructed || e.Content.empty()) Fault(std::string("expected ") + what);
  const std::string oid = BytesToOIDStr(e.Content.data(), static_cast<int32_t>(e.Content.size()));
  // An empty result of the conversion is taken as a sign that the octets do not form an
  // identifier.
  if (oid.empty()) Fault(std::string("the identifier of ") + what + " is damaged");
  return oid;
}

// A non-negative INTEGER; `big` is set when it does not fit 64 bits (a count past any limit).
uint64_t SmallInteger(const TElement& e, const char* what, bool& big) {
  if (e.TagClass != 0 || e.Tag != kInteger || e.Constructed || e.Content.empty())
    Fault(std::string("expected ") + what);
  // INTEGER is two's complement, so a set top bit in the first octet means a negative value. 128
  // is therefore encoded as 00 80, and the leading zero is dropped below only after this test.
  if (static_cast<uint8_t>(e.Content[0]) & 0x80) Fault(std::string(what) + " is negative");
  // At least one octet is kept, so the value 0 stays readable. When more than eight significant
  // octets remain, `big` is set and 0 is returned, so a caller that cares about the value must
  // look at `big` first.
  std::string_view c = e.Content;
  while (c.size() > 1 && c[0] == 0) c.remove_prefix(1);
  big = c.size() > 8;
  uint64_t v = 0;
  if (!big)
    for (char ch : c) v = (v << 8) | static_cast<uint8_t>(ch);
  return v;
}

// An iteration count checked against the limit before any work is done with it.
uint32_t IterationCount(const TElement& e, const char* what, const TPBELimits& limits) {
  bool big = false;
  const uint64_t n = SmallInteger(e, what, big);
  // A count too large for 64 bits is passed as UINT64_MAX, which exceeds any 32-bit limit and is
  // refused with the usual message. Once this check has passed, n is at most MaxIterations, so the
  // cast to uint32_t below loses nothing.
  CheckPBEIterations(big ? UINT64_MAX : n, limits);
  if (n == 0) Fault(std::string("the ") + what + " is 0");
  return static_cast<uint32_t>(n);
}

// The digests of the MAC, built without the OID registry so that the reader needs no start-up.
struct TMacDigest {
  const char* oid;
  std::unique_ptr<TQZ_Digest> (*make)();
};
template <typename D>
std::unique_ptr<TQZ_Digest> MakeDigest() {
  return std::make_unique<D>(nullptr);
}
const TMacDigest kMacDigests[] = {
    {oidnames::kSHA1, MakeDigest<TQZ_DigestSHA1>},     {oidnames::kSHA224, MakeDigest<TQZ_DigestSHA224>},
    {oidnames::kSHA256, MakeDigest<TQZ_DigestSHA256>}, {oidnames::kSHA384, MakeDigest<TQZ_DigestSHA384>},
    {oidnames::kSHA512, MakeDigest<TQZ_DigestSHA512>},
};

// Gives null for a digest outside the table; the reader and the writer each turn that into an
// ErrorCipher listing what is supported.
std::unique_ptr<TQZ_Digest> MacDigestFor(const std::string& oid) {
  for (const TMacDigest& d : kMacDigests)
    if (oid == d.oid) return d.make();
  return nullptr;
}

// The MAC of RFC 7292, appendix B: HMAC keyed by the PKCS #12 derivation with ID 3 and the
// digest's own length.
std::string ComputeMac(const TQZ_Digest& digest, const std::string& password, bool absent, const std::string& salt,
                       uint32_t iterations, std::string_view data) {
  // An absent password and an empty one are different inputs to the derivation and give different
  // MACs, hence the separate flag.
  std::string bmp = PKCS12PasswordBMP(password, absent);
  TWipeOnExit wipeBmp(bmp);
  // The key must be as long as the digest's output, and that length is asked of an HMAC object, so
  // one with an empty key is built just to learn it: 20 bytes for SHA-1, 32 for SHA-256.
  const THMACKey probe(digest, nullptr, 0);
  std::string key = PKCS12DeriveKey(digest, bmp, salt, kPKCS12MacID, iterations, probe.DigestByteLen());
  TWipeOnExit wipeKey(key);
  const THMACKey mac(digest, key.data(), key.size());
  std::string out(mac.DigestByteLen(), '\0');
  mac.Mac(data.data(), data.size(), reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

bool SameBytes(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The differences of all bytes are collected without an early exit, so the time taken does not
  // show where the first mismatch lies. The length test before it depends on nothing secret;
  // through it, a stored MAC of any length but the digest's own is refused.
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
  return diff == 0;
}

// A BMPString (UTF-16 big-endian, as PKCS #9 friendly names are) as UTF-8; a lone surrogate or
// an odd octet becomes U+FFFD.
std::string BMPToUTF8(std::string_view bmp) {
  std::string out;
  auto put = [&](uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  auto unit = [&](size_t i) {
    // Each byte goes through uint8_t first, since a plain char of 0x80 or more may be negative and
    // would fill the upper bits.
    return static_cast<uint32_t>(static_cast<uint8_t>(bmp[i]) << 8 | static_cast<uint8_t>(bmp[i + 1]));
  };
  size_t i = 0;
  for (; i + 1 < bmp.size(); i += 2) {
    const uint32_t u = unit(i);
    // A high surrogate counts only when a complete low one follows. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. Without its partner the high
    // surrogate becomes U+FFFD, and the unit after it is decoded on its own.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bmp.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      put(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
      // Together with the step of the loop this moves past all four bytes of the pair.
      i += 2;
    } else {
      put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
  }
  if (i < bmp.size()) put(0xFFFD);
  return out;
}

// The passwords to try, in order: as OpenSSL, an empty answer stands for the empty password and
// for none.
struct TPassword {
  // Points at the caller's password, so the string must outlive the reader.
  const std::string* text;
  bool absent;
};

// Serves a single Read: results build up in p12_ and are moved out at the end, and the candidates
// have been narrowed by then.
class TPKCS12Reader {
 public:
  TPKCS12Reader(const std::string& source, const std::string& password, const TPBELimits& limits)
      : where_("'" + source + "'"), password_(password), limits_(limits) {
    // For an empty password the absent form comes first. Where a scheme does not tell the two
    // apart, the second attempt merely repeats the first.
    if (password.empty())
      candidates_ = {{&password_, true}, {&password_, false}};
    else
      candidates_ = {{&password_, false}};
  }

  TPKCS12 Read(const std::string& der) {
    try {
      TReader file(der);
      const TElement pfx = file.Expect(kSequence, "the PFX SEQUENCE");
      TReader top(pfx.Content);
      bool big = false;
      const uint64_t version = SmallInteger(top.Next("the version"), "the version", big);
      if (big || version != 3)
        Fault("version " + (big ? std::string("(huge)") : std::to_string(version)) + "; PKCS #12 files are version 3");
      const TElement authSafe = top.Expect(kSequence, "the authenticated safe (a ContentInfo)");
      // When the octets come in pieces, `content` is a view of this string, so it has to live
      // until both the MAC and the safes have been read.
      std::string joined;
      const std::string_view content = ContentOfData(authSafe, joined, "the authenticated safe");
      // The MAC comes first so that a wrong password is refused before anything is decrypted and
      // the right one is already settled for the safes. It covers the joined octets without their
      // header, so splitting the string into pieces does not change it. A file that ends here has
      // no MAC and is read without that check.
      if (!top.AtEnd()) ReadMac(top.Expect(kSequence, "the MAC data"), content);
      top.ExpectEnd("the MAC data");
      ReadAuthenticatedSafe(content);
    } catch (const TParseFault& f) {
      throw ErrorCipher(where_ + ": not a valid PKCS #12 file: " + f.what);
    }
    return std::move(p12_);
  }

 private:
  [[noreturn]] void BadPassword() const { throw EBadPassword(where_ + ": bad password or damaged file"); }

  // ContentInfo ::= SEQUENCE { contentType, content [0] EXPLICIT } (RFC 2315, 7): the octets
  // of a data content; another type is refused.
  std::string_view ContentOfData(const TElement& info, std::string& joined, const char* what) {
    TReader r(info.Content);
    const std::string type = OIDOfElement(r.Next("a content type"), "a content type");
    // Tested before the general type check so that the user learns of an unsupported integrity
    // mode instead of being told that the file is invalid.
    if (type == kSignedData)
      throw ErrorCipher(where_ +
                        ": the file is in public-key integrity mode (signedData); qz reads files protected by a "
                        "password MAC (data) only");
    if (type != kData) Fault(std::string(what) + " is of type " + type + ", not data");
    if (!r.NextIsContext(0)) Fault(std::string(what) + " has no content");
    const TElement wrapper = r.Next("a content");
    r.ExpectEnd(what);
    TReader inner(wrapper.Content);
    const TElement octets = inner.Expect(kOctetString, "an OCTET STRING");
    inner.ExpectEnd(what);
    // The result may be a view of the caller's `joined`, not of a local, so it stays valid after
    // this returns.
    return Octets(octets, joined, 0, what);
  }

  // MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING, iterations INTEGER DEFAULT 1 }
  void ReadMac(const TElement& macData, std::string_view content) {
    TReader r(macData.Content);
    TReader digestInfo(r.Expect(kSequence, "the MAC's DigestInfo").Content);
    TReader algorithm(digestInfo.Expect(kSequence, "the MAC's digest algorithm").Content);
    const std::string oid = OIDOfElement(algorithm.Next("the MAC's digest"), "the MAC's digest");
    // PBMAC1 is not in the digest table and would be refused below anyway; catching it here gives
    // a message that names the real cause.
    if (oid == kPBMAC1)
      throw ErrorCipher(where_ +
                        ": the MAC is PBMAC1 (RFC 9579), which qz does not support; supported: HMAC with SHA-1, "
                        "SHA-224, SHA-256, SHA-384 or SHA-512");
    const std::unique_ptr<TQZ_Digest> digest = MacDigestFor(oid);
    if (!digest) {
      const char* name = OIDLongName(oid);
      throw ErrorCipher(where_ + ": unsupported MAC digest " + oid + (*name ? std::string(" (") + name + ")" : "") +
                        "; supported: SHA-1, SHA-224, SHA-256, SHA-384, SHA-512");
    }
    // The parameters may be missing or NULL, as writers differ; anything else is refused.
    if (!algorithm.AtEnd()) algorithm.Expect(kNull, "NULL parameters");
    algorithm.ExpectEnd("the MAC's digest algorithm");
    const TElement value = digestInfo.Expect(kOctetString, "the MAC value");
    std::string joinedMac, joinedSalt;
    const std::string_view mac = Octets(value, joinedMac, 0, "the MAC value");
    digestInfo.ExpectEnd("the MAC value");
    const std::string_view salt = Octets(r.Expect(kOctetString, "the MAC salt"), joinedSalt, 0, "the MAC salt");
    // The default of 1 applies when the field is left out. A count that is present passes the
    // limit check before any key is derived from it.
    uint32_t iterations = 1;
    if (!r.AtEnd()) iterations = IterationCount(r.Next("the MAC's iteration count"), "MAC iteration count", limits_);
    r.ExpectEnd("the MAC data");

    p12_.HasMac = true;
    p12_.MacDigest = oid;
    p12_.MacIterations = iterations;
    p12_.MacLength = static_cast<uint32_t>(mac.size());
    p12_.MacSaltLength = static_cast<uint32_t>(salt.size());
    const std::string saltBytes(salt);
    // An empty password costs up to two derivations here, one for each candidate; any other costs
    // one.
    for (const TPassword& p : candidates_) {
      if (SameBytes(ComputeMac(*digest, *p.text, p.absent, saltBytes, iterations, content), mac)) {
        // The braces copy p before the vector it refers to is overwritten, and the return leaves
        // the loop, whose iterators are no longer valid.
        candidates_ = {p};  // the password that holds decrypts too
        return;
      }
    }
    BadPassword();
  }

  // `decrypt(password, absent)` under the password that passed the MAC, or, without a MAC, the
  // first of the candidates that works.
  template <typename Decrypt>
  std::string WithPassword(const Decrypt& decrypt) {
    // Only EBadPassword moves on to the next candidate. An unsupported scheme or an excessive
    // iteration count leaves at once, since another password would not help.
    for (size_t i = 0; i < candidates_.size(); ++i) {
      try {
        std::string plain = decrypt(*candidates_[i].text, candidates_[i].absent);
        // All later safes and keys are then tried with this password alone, so one file cannot be
        // opened with a mixture of the absent and the empty one.
        if (candidates_.size() > 1) candidates_ = {candidates_[i]};
        return plain;
      } catch (const EBadPassword&) {
        // the next candidate, if any
      }
    }
    BadPassword();
  }

  // AuthenticatedSafe ::= SEQUENCE OF ContentInfo
  void ReadAuthenticatedSafe(std::string_view content) {
    TReader outer(content);
    TReader infos(outer.Expect(kSequence, "the AuthenticatedSafe SEQUENCE").Content);
    outer.ExpectEnd("the AuthenticatedSafe");
    while (!infos.AtEnd()) {
      const TElement info = infos.Expect(kSequence, "a ContentInfo");
      TReader r(info.Content);
      const std::string type = OIDOfElement(r.Next("a content type"), "a content type");
      TPKCS12Safe safe;
      if (type == kData) {
        std::string joined;
        // ContentOfData reads the ContentInfo again from its start, type included; the reader `r`,
        // already past the type, serves only the encrypted branch.
        const std::string_view safeContents = ContentOfData(info, joined, "a safe");
        // The safe is listed before its bags are read because ReadBag takes the index of the last
        // safe as the bag's own.
        p12_.Safes.push_back(safe);
        ReadSafeContents(safeContents, 0);
      } else if (type == kEncryptedData) {
        ReadEncryptedSafe(r);
      } else {
        // A safe of another type is listed but not opened, so the rest of the file can still be
        // read. Scheme then holds the dotted type, whereas for an encrypted safe it holds a DER
        // AlgorithmIdentifier.
        safe.Kind = TPKCS12Safe::Unknown;
        safe.Scheme = type;
        p12_.Safes.push_back(safe);
      }
    }
  }

  // EncryptedData ::= SEQUENCE { version, EncryptedContentInfo ::= SEQUENCE { contentType,
  // contentEncryptionAlgorithm, encryptedContent [0] IMPLICIT OCTET STRING OPTIONAL } }
  // (RFC 2315, 13 and 10.1)
  void ReadEncryptedSafe(TReader& r) {
    if (!r.NextIsContext(0)) Fault("an encrypted safe has no content");
    TReader wrapper(r.Next("an encrypted safe").Content);
    TReader data(wrapper.Expect(kSequence, "the EncryptedData SEQUENCE").Content);
    wrapper.ExpectEnd("the EncryptedData");
    bool big = false;
    SmallInteger(data.Next("the EncryptedData version"), "the EncryptedData version", big);
    TReader info(data.Expect(kSequence, "the EncryptedContentInfo").Content);
    const std::string type = OIDOfElement(info.Next("the encrypted content's type"), "the encrypted content's type");
    if (type != kData) Fault("an encrypted safe holds " + type + ", not data");
    TPKCS12Safe safe;
    safe.Kind = TPKCS12Safe::Encrypted;
    // Header and content are both kept, as PBEDecrypt takes the complete AlgorithmIdentifier.
    safe.Scheme = std::string(info.Expect(kSequence, "the content encryption algorithm").Whole);
    p12_.Safes.push_back(safe);
    if (!info.NextIsContext(0)) return;  // no content: an empty safe
    std::string joined;
    // The implicit [0] replaces the OCTET STRING tag, so the element goes straight to Octets;
    // Expect(kOctetString) would refuse it.
    const std::string_view encrypted = Octets(info.Next("the encrypted content"), joined, 0, "the encrypted content");
    const std::string ciphertext(encrypted);
    std::string plain = WithPassword([&](const std::string& password, bool absent) {
      return PBEDecrypt(safe.Scheme, password, absent, ciphertext, limits_);
    });
    TWipeOnExit wipe(plain);  // a safe may hold keyBags
    // Without a MAC, a wrong password passes the padding one time in 256 and gives noise.
    try {
      ReadSafeContents(plain, 0);
    } catch (const TParseFault&) {
      BadPassword();
    }
  }

  // SafeContents ::= SEQUENCE OF SafeBag
  void ReadSafeContents(std::string_view bytes, int depth) {
    if (depth >= kMaxNesting) Fault("safes nest too deep");
    TReader outer(bytes, depth);
    // The depth of the safe is the starting depth of its readers, so an indefinite length inside a
    // nested safe has fewer levels left.
    TReader bags(outer.Expect(kSequence, "the SafeContents SEQUENCE").Content, depth);
    outer.ExpectEnd("the SafeContents");
    while (!bags.AtEnd()) ReadBag(bags.Expect(kSequence, "a SafeBag"), depth);
  }

  // SafeBag ::= SEQUENCE { bagId, bagValue [0] EXPLICIT, bagAttributes SET OF Attribute OPTIONAL }
  void ReadBag(const TElement& element, int depth) {
    TReader r(element.Content, depth);
    const std::string type = OIDOfElement(r.Next("a bag type"), "a bag type");
    if (!r.NextIsContext(0)) Fault("a bag has no value");
    TReader wrapper(r.Next("a bag value").Content, depth);
    const TElement value = wrapper.Next("a bag value");
    wrapper.ExpectEnd("a bag value");
    if (type == kSafeContentsBag) {
      // Whole is passed because the callee expects the SEQUENCE header again. The nested bags join
      // the same flat list under the index of the enclosing outer safe.
      ReadSafeContents(value.Whole, depth + 1);  // the nested bags' attributes are their own
      return;
    }
    TPKCS12Bag bag;
    // Relies on the safe having been added already; with an empty list the subtraction would wrap
    // round.
    bag.Safe = p12_.Safes.size() - 1;
    if (type == kKeyBag) {
      bag.Kind = TPKCS12BagKind::Key;
      bag.Value = value.Whole;
      if (PrivateKeyInfoAlgorithm(bag.Value).empty()) Fault("a key bag holds no PrivateKeyInfo");
    } else if (type == kShroudedKeyBag) {
      bag.Kind = TPKCS12BagKind::ShroudedKey;
      if (value.TagClass != 0 || value.Tag != kSequence) Fault("a shrouded key bag holds no EncryptedPrivateKeyInfo");
      TReader epki(value.Content, depth);
      bag.Scheme = epki.Expect(kSequence, "the key's encryption algorithm").Whole;
      // The whole EncryptedPrivateKeyInfo is decrypted, algorithm included; the reader above only
      // picks out the algorithm to record it in Scheme.
      const std::string encrypted(value.Whole);
      bag.Value = WithPassword([&](const std::string& password, bool absent) {
        return DecryptPrivateKeyInfo(encrypted, password, absent, limits_);
      });
    } else if (type == kCertBag || type == kCRLBag || type == kSecretBag) {
      // CertBag, CRLBag, SecretBag ::= SEQUENCE { typeId, value [0] EXPLICIT }
      bag.Kind = type == kCertBag  ? TPKCS12BagKind::Certificate
                 : type == kCRLBag ? TPKCS12BagKind::CRL
                                   : TPKCS12BagKind::Secret;
      if (value.TagClass != 0 || value.Tag != kSequence)
        Fault("a " + std::string(OIDLongName(type)) + " is no SEQUENCE");
      TReader typed(value.Content, depth);
      bag.ValueType = OIDOfElement(typed.Next("the bag value's type"), "the bag value's type");
      if (!typed.NextIsContext(0)) Fault("a " + std::string(OIDLongName(type)) + " has no value");
      TReader inner(typed.Next("the bag's value").Content, depth);
      const TElement held = inner.Next("the bag's value");
      inner.ExpectEnd("the bag's value");
      typed.ExpectEnd("the bag's value");
      if (bag.Kind == TPKCS12BagKind::Secret) {
        // What a secret holds depends on its type, so the element is kept complete with its tag
        // and length.
        bag.Value = held.Whole;
      } else {
        // x509Certificate, x509CRL: the DER in an OCTET STRING; sdsiCertificate: an IA5String.
        std::string joined;
        // A constructed value can only be a string in pieces and is joined whatever its tag. A
        // primitive one that is not an OCTET STRING, such as an IA5String, gives its content
        // directly.
        bag.Value = held.Constructed || held.Tag == kOctetString
                        ? std::string(Octets(held, joined, depth, "a certificate"))
                        : std::string(held.Content);
      }
    } else {
      bag.Kind = TPKCS12BagKind::Other;
      // For an unrecognised bag, ValueType holds the bag's own type, and the value is kept
      // undecoded with its header.
      bag.ValueType = type;
      bag.Value = value.Whole;
    }
    if (!r.AtEnd()) ReadAttributes(r.Expect(kSet, "the bag attributes"), bag, depth);
    r.ExpectEnd("the bag attributes");
    p12_.Bags.push_back(std::move(bag));
  }

  // Attribute ::= SEQUENCE { attrId, attrValues SET OF } (PKCS #9, RFC 2985, 5.5.1 and 5.5.2)
  void ReadAttributes(const TElement& set, TPKCS12Bag& bag, int depth) {
    TReader attributes(set.Content, depth);
    while (!attributes.AtEnd()) {
      TReader a(attributes.Expect(kSequence, "a bag attribute").Content, depth);
      const std::string oid = OIDOfElement(a.Next("an attribute type"), "an attribute type");
      const TElement values = a.Expect(kSet, "the attribute's values");
      a.ExpectEnd("an attribute");
      TReader v(values.Content, depth);
      // Only the first value of the set is used. A friendly name or local key identifier with an
      // empty set goes to OtherAttributes and leaves its Has flag unset.
      if (oid == kFriendlyName && !v.AtEnd()) {
        std::string joined;
        const TElement name = v.Expect(kBMPString, "a BMPString friendly name");
        bag.FriendlyName = BMPToUTF8(Octets(name, joined, depth, "a friendly name"));
        bag.HasFriendlyName = true;
      } else if (oid == kLocalKeyID && !v.AtEnd()) {
        std::string joined;
        bag.LocalKeyID = Octets(v.Expect(kOctetString, "an OCTET STRING local key identifier"), joined, depth,
                                "a local key identifier");
        bag.HasLocalKeyID = true;
      } else {
        // The SET header is kept along with the values, so that Attributes can write them back
        // unchanged.
        bag.OtherAttributes.push_back({oid, std::string(values.Whole)});
      }
    }
  }

  std::string where_;
  const std::string& password_;
  TPBELimits limits_;
  // Holds one or two entries from the constructor on and is only ever reduced to one, never to
  // none.
  std::vector<TPassword> candidates_;
  TPKCS12 p12_;
};

// ---------------------------------------------------------------------------------------------
// Writing: DER built from the inside out.

std::string Length(size_t n) {
  // Below 128 the length is its own single octet. Above that, the first octet gives the number of
  // length octets: 300 is 0x012C and becomes 82 01 2C.
  if (n < 0x80) return std::string(1, static_cast<char>(n));
  std::string bytes;
  for (; n; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xFF));
  return static_cast<char>(0x80 | bytes.size()) + bytes;
}
std::string TLV(uint8_t tag, const std::string& content) {
  return static_cast<char>(tag) + Length(content.size()) + content;
}
std::string Sequence(const std::string& content) { return TLV(0x30, content); }
std::string OctetString(const std::string& content) { return TLV(0x04, content); }
// 0xA0 is the context-specific class (0x80) with the constructed bit (0x20) and number 0.
std::string Explicit0(const std::string& content) { return TLV(0xA0, content); }
std::string OIDElement(const char* oid) { return TLV(0x06, HexStrToStr(OIDStrToHexStr(oid))); }
std::string SmallInt(uint32_t v) {
  std::string bytes;
  // The body runs at least once, so 0 becomes 02 01 00 and not an INTEGER without content, which
  // would be invalid.
  do {
    bytes.insert(bytes.begin(), static_cast<char>(v & 0xFF));
    v >>= 8;
  } while (v);
  // A leading zero keeps the value positive: 200 is C8, whose top bit is set, so it is written 02
  // 02 00 C8, while 2048 stays 02 02 08 00.
  if (static_cast<uint8_t>(bytes[0]) & 0x80) bytes.insert(bytes.begin(), '\0');
  return TLV(0x02, bytes);
}
// SET OF in DER order: the encodings sorted as octet strings (X.690, 11.6).
std::string SetOf(std::vector<std::string> items) {
  // std::string compares its characters as unsigned, so 0x80 sorts after 0x7F, as DER requires.
  std::sort(items.begin(), items.end());
  std::string content;
  for (const std::string& i : items) content += i;
  return TLV(0x31, content);
}
std::string ContentInfo(const char* type, const std::string& content) {
  return Sequence(OIDElement(type) + Explicit0(content));
}

std::string Attributes(const TPKCS12Bag& bag) {
  std::vector<std::string> attributes;
  if (bag.HasFriendlyName) {
    // The password conversion doubles as the BMPString encoder. `false` matters here: the name
    // counts as present even when empty, so the terminator removed next is there.
    std::string bmp = PKCS12PasswordBMP(bag.FriendlyName, false);
    bmp.resize(bmp.size() - 2);  // the derivation's two terminating zeros
    attributes.push_back(Sequence(OIDElement(kFriendlyName) + SetOf({TLV(0x1E, bmp)})));
  }
  if (bag.HasLocalKeyID) attributes.push_back(Sequence(OIDElement(kLocalKeyID) + SetOf({OctetString(bag.LocalKeyID)})));
  for (const TPKCS12Attribute& a : bag.OtherAttributes)
    attributes.push_back(Sequence(OIDElement(a.OID.c_str()) + a.ValuesDER));
  // The attributes are optional in a SafeBag, so with none the SET is left out altogether instead
  // of being written empty.
  return attributes.empty() ? std::string() : SetOf(attributes);
}

std::string SafeBag(const char* type, const std::string& value, const TPKCS12Bag& bag) {
  return Sequence(OIDElement(type) + Explicit0(value) + Attributes(bag));
}

}  // namespace

TPKCS12 ReadPKCS12(const std::string& Der, const std::string& Source, const std::string& Password,
                   const TPBELimits& Limits) {
  return TPKCS12Reader(Source, Password, Limits).Read(Der);
}

std::string PKCS12LocalKeyID(const std::string& CertificateDER) {
  // Gives the 20 bytes of SHA-1 over the complete certificate. Set as LocalKeyID on both a
  // certificate bag and its key bag, it lets readers pair the two.
  const auto d = ExtractDigestSHA1(CertificateDER.data(), static_cast<uint32_t>(CertificateDER.size()));
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

std::string WritePKCS12(const std::vector<TPKCS12Bag>& Bags, const std::string& Password,
                        const TPKCS12WriteOptions& Options) {
  // Checked before any work, and also because the reader here refuses a count of 0.
  if (Options.Iterations == 0 || Options.MacIterations == 0)
    throw ErrorCipher("an iteration count of PKCS #12 must be positive");
  // A digest named explicitly wins even in legacy mode; otherwise legacy means SHA-1 and the
  // default is SHA-256.
  const std::string macOID = !Options.MacDigest.empty() ? Options.MacDigest
                             : Options.Legacy           ? std::string(oidnames::kSHA1)
                                                        : std::string(oidnames::kSHA256);
  // Looked up even when no MAC is wanted, so an unsupported digest fails before anything is
  // encrypted.
  const std::unique_ptr<TQZ_Digest> macDigest = MacDigestFor(macOID);
  if (!macDigest)
    throw ErrorCipher("unsupported MAC digest " + macOID + "; supported: SHA-1, SHA-224, SHA-256, SHA-384, SHA-512");

  TPBEScheme keyScheme;  // PBES2, AES-256-CBC, HMAC-SHA-256
  keyScheme.Iterations = Options.Iterations;
  TPBEScheme certScheme = keyScheme;
  // Only the scheme identifiers change. The iteration count carries over from the copy, and the
  // Cipher and PRF fields concern PBES2 alone.
  if (Options.Legacy) {
    keyScheme.Scheme = OIDOf("pbeWithSHAAnd3-KeyTripleDES-CBC");
    certScheme.Scheme = OIDOf("pbeWithSHAAnd40BitRC2-CBC");
  }

  // Bags are sorted by kind into two safes, each keeping the caller's order; the certificates come
  // first in the file however the two kinds were mixed.
  std::string certBags, keyBags;
  for (const TPKCS12Bag& bag : Bags) {
    if (bag.Kind == TPKCS12BagKind::Certificate) {
      certBags += SafeBag(kCertBag, Sequence(OIDElement(kX509Certificate) + Explicit0(OctetString(bag.Value))), bag);
    } else if (bag.Kind == TPKCS12BagKind::Key || bag.Kind == TPKCS12BagKind::ShroudedKey) {
      // Both key kinds carry the key in the clear in Value, so bags from ReadPKCS12 can be passed
      // straight back. Whether a key is shrouded now depends on Options.Encrypt alone, not on its
      // Kind.
      if (!Options.Encrypt) {
        keyBags += SafeBag(kKeyBag, bag.Value, bag);
        continue;
      }
      keyBags += SafeBag(kShroudedKeyBag, EncryptPrivateKeyInfo(bag.Value, keyScheme, Password), bag);
    } else {
      // Refusing other kinds makes sure that no bag is silently dropped from the file.
      throw ErrorCipher("qz writes key and certificate bags only");
    }
  }
  TWipeOnExit wipeKeys(keyBags);

  std::string safes;
  // A kind without bags gets no safe at all.
  if (!certBags.empty()) {
    const std::string contents = Sequence(certBags);
    if (Options.Encrypt) {
      std::string algorithm;
      // PBEEncrypt also fills in `algorithm`, so it has to run before the SEQUENCE that places the
      // algorithm ahead of the ciphertext.
      const std::string encrypted = PBEEncrypt(certScheme, Password, contents, algorithm);
      // EncryptedData version 0; encryptedContent [0] IMPLICIT OCTET STRING (RFC 2315, 13).
      const std::string info = Sequence(OIDElement(kData) + algorithm + TLV(0x80, encrypted));
      safes += ContentInfo(kEncryptedData, Sequence(SmallInt(0) + info));
    } else {
      safes += ContentInfo(kData, OctetString(contents));
    }
  }
  if (!keyBags.empty()) {
    std::string contents = Sequence(keyBags);
    TWipeOnExit wipe(contents);
    // This safe is plain data even when encrypting, since each key bag in it is already encrypted
    // on its own.
    safes += ContentInfo(kData, OctetString(contents));
  }
  std::string authSafe = Sequence(safes);
  TWipeOnExit wipeSafes(safes);

  std::string mac;
  if (Options.Mac) {
    std::string salt(8, '\0');
    RandomBytes(salt.data(), salt.size());
    // An empty password is written as the empty one, not the absent one; the reader, trying both,
    // finds it on its second attempt. The MAC covers authSafe before it is wrapped in an OCTET
    // STRING, the same octets that the reader passes to ReadMac.
    const std::string value = ComputeMac(*macDigest, Password, false, salt, Options.MacIterations, authSafe);
    const std::string digestInfo = Sequence(Sequence(OIDElement(macOID.c_str()) + TLV(0x05, "")) + OctetString(value));
    mac = Sequence(digestInfo + OctetString(salt) + SmallInt(Options.MacIterations));
  }
  // `mac` is empty when no MAC was asked for, and the file then simply ends after the
  // authenticated safe.
  std::string out = Sequence(SmallInt(3) + ContentInfo(kData, OctetString(authSafe)) + mac);
  // Without encryption this string holds the private keys in the clear, so it is wiped once it has
  // been copied into the result.
  SecureWipe(authSafe);
  return out;
}

}  // namespace qz
