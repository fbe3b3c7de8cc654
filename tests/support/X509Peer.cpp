/*
 * Turns a DER certificate into plain text fields through OpenSSL, checks signatures and issuer
 * names, and builds certificates for tests to read. Reading starts in Parse, and small helpers
 * then turn OpenSSL's objects into strings that outlive them. Building starts from a Recipe, which
 * Build turns into signed DER. MakeCorpus makes the keys and the root first, since issued
 * certificates take their issuer name, authority key identifier and signature from them. Failures
 * while building throw through Check, while the reading functions report them in their results.
 */
#include "support/X509Peer.h"

#include <openssl/bio.h>
#include <openssl/conf.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "support/Cli.h"
#include "support/VectorFile.h"

namespace qz::test {
namespace {

// A length of zero or below gives an empty string without touching `p`, so a null pointer or an
// encoder's negative error result can be passed straight in.
std::string Bytes(const unsigned char* p, int n) {
  return n > 0 ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::string OidText(const ASN1_OBJECT* o) {
  char buf[256];
  // The final 1 asks for dotted decimal even where OpenSSL knows a name, so commonName reads
  // 2.5.4.3.
  const int n = OBJ_obj2txt(buf, sizeof buf, o, 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string AlgorithmOid(const X509_ALGOR* alg) {
  const ASN1_OBJECT* o = nullptr;
  // The nulls leave out the algorithm's parameters, so two identifiers that differ only in those
  // give the same text.
  X509_ALGOR_get0(&o, nullptr, nullptr, alg);
  return OidText(o);
}

// Entries keep their encoded order, but the string type and the RDN grouping are dropped: a
// multi-valued RDN gives the same lines as separate RDNs. Values are not converted, so a BMPString
// stays at two octets per character.
std::vector<std::string> NameLines(const X509_NAME* name) {
  std::vector<std::string> lines;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    const ASN1_STRING* s = X509_NAME_ENTRY_get_data(e);
    lines.push_back(OidText(X509_NAME_ENTRY_get_object(e)) + "=" +
                    Bytes(ASN1_STRING_get0_data(s), ASN1_STRING_length(s)));
  }
  return lines;
}

std::string TimeText(const ASN1_TIME* t) { return Bytes(t->data, t->length); }

// The content octets of one DER element (X.690, 8.1.3).
std::string Content(const std::string& der) {
  // Skips a single tag octet, then reads the length. The caller must pass a complete element: 02
  // 03 10 20 30 gives length 3 and returns 10 20 30.
  size_t pos = 1;
  size_t len = static_cast<unsigned char>(der[pos++]);
  // In the long form the low seven bits count the length octets that follow, most significant
  // first: 82 01 00 means two octets, so len becomes 256.
  if (len & 0x80) {
    const size_t n = len & 0x7F;
    len = 0;
    for (size_t i = 0; i < n; ++i) len = (len << 8) | static_cast<unsigned char>(der[pos++]);
  }
  return der.substr(pos, len);
}

// Runs an i2d function with a null output pointer, which makes OpenSSL allocate the buffer and
// leave `out` at its start. The buffer is ours to free once copied; after a failure the result is
// empty.
template <typename F>
std::string Encode(F encode) {
  unsigned char* out = nullptr;
  const int n = encode(&out);
  std::string s = Bytes(out, n);
  OPENSSL_free(out);
  return s;
}

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr Parse(const std::string& der) {
  // d2i_X509 moves the pointer it is given past what it read, so it gets a local one. The result
  // is null when parsing fails, and bytes after the certificate do not make it fail.
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

}  // namespace

PeerFields ReadWithOpenSSL(const std::string& der) {
  PeerFields f;
  // `x` owns what the get0 calls below return, so each value is copied into `f` before the
  // function ends.
  X509Ptr x = Parse(der);
  if (!x) return f;
  f.parsed = true;
  f.version = X509_get_version(x.get());
  const ASN1_INTEGER* serial = X509_get0_serialNumber(x.get());
  // OpenSSL keeps an integer's magnitude apart from its sign, so the serial is encoded again and
  // its header stripped to get the content octets back. Content 00 80 01 thus keeps the 00 that
  // marks it positive.
  f.serial = ToHex(Content(Encode([&](unsigned char** out) { return i2d_ASN1_INTEGER(serial, out); })));
  f.signature = AlgorithmOid(X509_get0_tbs_sigalg(x.get()));
  f.issuer = NameLines(X509_get_issuer_name(x.get()));
  f.subject = NameLines(X509_get_subject_name(x.get()));
  f.notBefore = TimeText(X509_get0_notBefore(x.get()));
  f.notAfter = TimeText(X509_get0_notAfter(x.get()));
  f.notBeforeType = X509_get0_notBefore(x.get())->type;
  f.notAfterType = X509_get0_notAfter(x.get())->type;
  f.timesWellFormed =
      ASN1_TIME_check(X509_get0_notBefore(x.get())) == 1 && ASN1_TIME_check(X509_get0_notAfter(x.get())) == 1;
  const unsigned char* pk = nullptr;
  int pkLen = 0;
  X509_ALGOR* pkAlg = nullptr;
  X509_PUBKEY_get0_param(nullptr, &pk, &pkLen, &pkAlg, X509_get_X509_PUBKEY(x.get()));
  f.publicKeyAlgorithm = AlgorithmOid(pkAlg);
  f.publicKeyBitValue = ToHex(Bytes(pk, pkLen));
  for (int i = 0; i < X509_get_ext_count(x.get()); ++i) {
    X509_EXTENSION* e = X509_get_ext(x.get(), i);
    const ASN1_OCTET_STRING* v = X509_EXTENSION_get_data(e);
    f.extensions.push_back(OidText(X509_EXTENSION_get_object(e)) + "=" +
                           ToHex(Bytes(ASN1_STRING_get0_data(v), ASN1_STRING_length(v))) +
                           (X509_EXTENSION_get_critical(e) ? "FF" : "00"));
  }
  const ASN1_BIT_STRING* sig = nullptr;
  const X509_ALGOR* sigAlg = nullptr;
  X509_get0_signature(&sig, &sigAlg, x.get());
  f.signatureAlgorithm = AlgorithmOid(sigAlg);
  f.signatureValue = ToHex(Bytes(ASN1_STRING_get0_data(sig), ASN1_STRING_length(sig)));
  // i2d_re_X509_tbs builds the bytes anew from the parsed fields instead of returning the cached
  // input, so a field that OpenSSL encodes differently shows up in a comparison.
  f.tbs = ToHex(Encode([&](unsigned char** out) { return i2d_re_X509_tbs(x.get(), out); }));
  f.der = ToHex(Encode([&](unsigned char** out) { return i2d_X509(x.get(), out); }));
  // The key is null when OpenSSL cannot decode it or does not support its type; publicKeyPEM then
  // stays empty although `parsed` is true. The certificate keeps ownership, so the key is not
  // freed here.
  if (EVP_PKEY* key = X509_get0_pubkey(x.get())) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // `data` points into the BIO's own memory, so the text must be copied before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    f.publicKeyPEM.assign(data, static_cast<size_t>(n));
    BIO_free(bio);
  }
  return f;
}

// An unopenable file gives an empty vector. Reading stops at the first failed read, be it the end
// of the file or a malformed block, and keeps the certificates found before it.
std::vector<std::string> ReadPEMBundle(const std::string& path) {
  std::vector<std::string> out;
  BIO* bio = BIO_new_file(path.c_str(), "r");
  if (!bio) return out;
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    if (!PEM_read_bio(bio, &name, &header, &data, &len)) break;
    if (std::string(name) == "CERTIFICATE") out.push_back(Bytes(data, static_cast<int>(len)));
    // PEM_read_bio allocates all three buffers for each block, so they are freed for skipped
    // blocks too.
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(bio);
  return out;
}

// Checks the signature alone: validity dates, names and extensions play no part in the result.
bool VerifyWithOpenSSL(const std::string& der, const std::string& issuerDer) {
  X509Ptr x = Parse(der);
  X509Ptr issuer = issuerDer.empty() ? nullptr : Parse(issuerDer);
  // An issuer that was given but does not parse must fail here; otherwise the null pointer would
  // select the certificate's own key below.
  if (!x || (!issuerDer.empty() && !issuer)) return false;
  EVP_PKEY* key = X509_get0_pubkey(issuer ? issuer.get() : x.get());
  return key && X509_verify(x.get(), key) == 1;
}

bool IssuerNameMatches(const std::string& der, const std::string& issuerDer) {
  X509Ptr x = Parse(der), issuer = Parse(issuerDer);
  return x && issuer && X509_NAME_cmp(X509_get_issuer_name(x.get()), X509_get_subject_name(issuer.get())) == 0;
}

std::string GenerateRSAKeyPEM(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!key) return "";
  BIO* bio = BIO_new(BIO_s_mem());
  // The traditional writer gives an RSA PRIVATE KEY block rather than PKCS#8, and the null cipher
  // leaves it unencrypted.
  PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(n));
  BIO_free(bio);
  EVP_PKEY_free(key);
  return pem;
}

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("corpus: OpenSSL failed at " + what);
}

// One name attribute: its type, the string type it is written as, the raw value octets, and
// whether it joins the previous attribute's RDN (a multi-valued RDN).
struct Attribute {
  const char* type;
  int stringType;
  std::string value;
  bool sameRDN = false;
};

struct Extension {
  const char* name;
  const char* value;  // OpenSSL's configuration syntax
};

// Describes one certificate for Build. The defaults give a v3 certificate issued by the root with
// SHA-256, so a corpus entry changes only what it exercises.
struct Recipe {
  std::string name;
  // Borrowed: the KeyPtr in MakeCorpus that owns the key must outlive the recipe.
  EVP_PKEY* key = nullptr;  // the subject key
  bool issued = true;       // signed by the root, else self-signed
  long version = 2;         // 0 for v1
  std::string serial;       // content octets of the INTEGER
  std::vector<Attribute> subject;
  std::string notBefore = "200101000000Z", notAfter = "491231235959Z";  // by length: UTCTime or GeneralizedTime
  std::vector<Extension> extensions;
  // Ignored when the signer is an Ed25519 key.
  const EVP_MD* md = EVP_sha256();
  bool pss = false;
};

// Sections that extension values refer to (dirName, policy qualifiers).
constexpr const char* kConfig =
    // clang-format off
    "[dir_sect]\n"
    "C = DE\n"
    "O = Directory Entry\n"
    "CN = dir name\n"
    "[policy_sect]\n"
    "policyIdentifier = 1.3.6.1.4.1.99999.1.2\n"
    "CPS.1 = \"http://cps.example.org/\"\n"
    "userNotice.1 = @notice_sect\n"
    "[notice_sect]\n"
    // clang-format on
    "explicitText = \"A notice\"\n";

// The caller owns the result and must free it. No attributes give a valid empty name.
X509_NAME* MakeName(const std::vector<Attribute>& attributes) {
  X509_NAME* name = X509_NAME_new();
  for (const Attribute& a : attributes) {
    // With 0 the type may be a short name, a long name or a dotted OID.
    ASN1_OBJECT* type = OBJ_txt2obj(a.type, 0);
    Check(type != nullptr, a.type);
    // The value goes in unconverted under the given string type, and its explicit length keeps the
    // zero octets of a BMPString. Position -1 appends; a set of -1 joins the previous RDN and 0
    // starts a new one.
    Check(X509_NAME_add_entry_by_OBJ(name, type, a.stringType, reinterpret_cast<const unsigned char*>(a.value.data()),
                                     static_cast<int>(a.value.size()), -1, a.sameRDN ? -1 : 0) == 1,
          std::string("name attribute ") + a.type);
    ASN1_OBJECT_free(type);
  }
  return name;
}

ASN1_INTEGER* MakeSerial(const std::string& content) {
  // Wraps the content in an INTEGER header so that parsing settles sign and leading zeros: 10 20
  // 30 becomes 02 03 10 20 30. The single length octet limits the content to 127 octets.
  std::string der = "\x02" + std::string(1, static_cast<char>(content.size())) + content;
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_INTEGER* serial = d2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(der.size()));
  Check(serial != nullptr, "serial");
  return serial;
}

// `rootKey` and `root` may be null only for a self-signed recipe. Signing comes last, because a
// field changed afterwards would no longer match the signature.
std::string Build(const Recipe& r, EVP_PKEY* rootKey, X509* root, CONF* conf) {
  X509Ptr x(X509_new());
  Check(X509_set_version(x.get(), r.version) == 1, "version");
  ASN1_INTEGER* serial = MakeSerial(r.serial);
  X509_set_serialNumber(x.get(), serial);
  ASN1_INTEGER_free(serial);
  X509_NAME* subject = MakeName(r.subject);
  X509_set_subject_name(x.get(), subject);
  // A self-signed certificate uses its subject as issuer, so `subject` is freed only after this.
  // Both setters copy the name.
  X509_set_issuer_name(x.get(), r.issued ? X509_get_subject_name(root) : subject);
  X509_NAME_free(subject);
  for (const auto& [text, set] :
       {std::pair{&r.notBefore, &X509_set1_notBefore}, std::pair{&r.notAfter, &X509_set1_notAfter}}) {
    ASN1_TIME* t = ASN1_TIME_new();
    // The string's form is kept: 13 characters make a UTCTime and 15 a GeneralizedTime, so
    // 20491231235959Z stays a GeneralizedTime although a UTCTime could express it.
    Check(ASN1_TIME_set_string(t, text->c_str()) == 1, "time " + *text);
    set(x.get(), t);
    ASN1_TIME_free(t);
  }
  // Must come before the extensions, since subjectKeyIdentifier with "hash" is computed from this
  // key.
  Check(X509_set_pubkey(x.get(), r.key) == 1, "public key");
  X509V3_CTX ctx;
  // A self-signed certificate is its own issuer here. Each extension is added before the next is
  // made, so authorityKeyIdentifier can find the subjectKeyIdentifier listed ahead of it.
  X509V3_set_ctx(&ctx, r.issued ? root : x.get(), x.get(), nullptr, nullptr, 0);
  X509V3_set_nconf(&ctx, conf);
  for (const Extension& e : r.extensions) {
    X509_EXTENSION* ext = X509V3_EXT_nconf(conf, &ctx, e.name, e.value);
    Check(ext != nullptr, std::string("extension ") + e.name);
    X509_add_ext(x.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  EVP_PKEY* signer = r.issued ? rootKey : r.key;
  if (r.pss) {
    EVP_MD_CTX* mctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    // `pctx` belongs to `mctx` and is not freed separately. The salt is as long as the digest, 32
    // octets for SHA-256, and X509_sign_ctx also writes the matching algorithm identifiers into
    // the certificate.
    Check(EVP_DigestSignInit(mctx, &pctx, r.md, nullptr, signer) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
              EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) == 1 && X509_sign_ctx(x.get(), mctx) > 0,
          "PSS signature");
    EVP_MD_CTX_free(mctx);
  } else {
    // Ed25519 takes no separate digest, so OpenSSL requires a null one. The signer decides: an
    // Ed25519 subject key under the RSA root is still signed with `r.md`.
    const bool edwards = EVP_PKEY_get_id(signer) == EVP_PKEY_ED25519;
    Check(X509_sign(x.get(), signer, edwards ? nullptr : r.md) > 0, "signature of " + r.name);
  }
  return Encode([&](unsigned char** out) { return i2d_X509(x.get(), out); });
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::vector<CorpusCertificate> MakeCorpus() {
  // The 4096-bit key comes from the vectors: generating it would take most of the corpus's time.
  const std::string pem4096 = ReadFile(VectorPath("rsa-4096.pem"));
  // The BIO reads the string's memory without copying it, so `pem4096` must stay alive until
  // BIO_free.
  BIO* pemBio = BIO_new_mem_buf(pem4096.data(), static_cast<int>(pem4096.size()));
  KeyPtr rsa4096(PEM_read_bio_PrivateKey(pemBio, nullptr, nullptr, nullptr));
  BIO_free(pemBio);
  KeyPtr rsa1024(EVP_RSA_gen(1024)), rsa2048(EVP_RSA_gen(2048)), rsa3072(EVP_RSA_gen(3072));
  KeyPtr p256(EVP_EC_gen("P-256")), p384(EVP_EC_gen("P-384"));
  KeyPtr ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  // A 4096-bit key that failed to load is null as well and is caught here with the generated ones.
  Check(rsa1024 && rsa2048 && rsa3072 && rsa4096 && p256 && p384 && ed25519, "key generation");

  CONF* conf = NCONF_new(nullptr);
  BIO* bio = BIO_new_mem_buf(kConfig, -1);
  long errorLine = 0;
  Check(NCONF_load_bio(conf, bio, &errorLine) == 1, "configuration");
  BIO_free(bio);

  const std::vector<Attribute> kSubject = {{"C", V_ASN1_PRINTABLESTRING, "DE"},
                                           {"O", V_ASN1_UTF8STRING, "Corpus Org"},
                                           {"CN", V_ASN1_UTF8STRING, "leaf.example.org"}};
  const std::vector<Extension> kLeafExtensions = {{"basicConstraints", "critical,CA:FALSE"},
                                                  {"keyUsage", "critical,digitalSignature,keyEncipherment"},
                                                  {"extendedKeyUsage", "serverAuth,clientAuth"},
                                                  {"subjectKeyIdentifier", "hash"},
                                                  {"authorityKeyIdentifier", "keyid:always"}};

  // The root: RSA 2048, v3, sha256, the CA extensions.
  Recipe rootRecipe;
  rootRecipe.name = "root";
  rootRecipe.key = rsa2048.get();
  rootRecipe.issued = false;
  rootRecipe.serial = "\x01";
  rootRecipe.subject = {{"C", V_ASN1_PRINTABLESTRING, "DE"},
                        {"O", V_ASN1_PRINTABLESTRING, "Corpus"},
                        {"CN", V_ASN1_PRINTABLESTRING, "Corpus Root"}};
  rootRecipe.extensions = {{"basicConstraints", "critical,CA:TRUE,pathlen:3"},
                           {"keyUsage", "critical,keyCertSign,cRLSign"},
                           {"subjectKeyIdentifier", "hash"}};
  const std::string rootDer = Build(rootRecipe, nullptr, nullptr, conf);
  // Build returns only DER, so the root is parsed back to supply its name and key identifier to
  // the certificates it issues.
  X509Ptr root = Parse(rootDer);

  std::vector<Recipe> recipes;
  // Gives a complete issued certificate; the entries below push it and then alter recipes.back().
  auto leaf = [&](const std::string& name, EVP_PKEY* key) {
    Recipe r;
    r.name = name;
    r.key = key;
    r.serial = "\x10\x20\x30";
    r.subject = kSubject;
    r.extensions = kLeafExtensions;
    return r;
  };
  // Keys and signature algorithms.
  for (auto [name, key] : {std::pair{"rsa1024 key", rsa1024.get()}, std::pair{"rsa3072 key", rsa3072.get()},
                           std::pair{"rsa4096 key", rsa4096.get()}, std::pair{"P-256 key", p256.get()},
                           std::pair{"P-384 key", p384.get()}, std::pair{"Ed25519 key", ed25519.get()}})
    recipes.push_back(leaf(name, key));
  for (auto [name, md] : {std::pair{"sha1 signature", EVP_sha1()}, std::pair{"sha384 signature", EVP_sha384()},
                          std::pair{"sha512 signature", EVP_sha512()}}) {
    // The root signs these, so the digest is used with its 2048-bit key; rsa1024 is only the
    // subject key.
    recipes.push_back(leaf(name, rsa1024.get()));
    recipes.back().md = md;
  }
  recipes.push_back(leaf("RSA-PSS signature", rsa1024.get()));
  recipes.back().pss = true;
  for (auto [name, key, md] : {std::tuple{"self-signed rsa4096 sha512", rsa4096.get(), EVP_sha512()},
                               std::tuple{"self-signed P-256 ecdsa", p256.get(), EVP_sha256()},
                               std::tuple{"self-signed P-384 ecdsa", p384.get(), EVP_sha384()},
                               std::tuple{"self-signed Ed25519", ed25519.get(), EVP_sha256()},
                               std::tuple{"self-signed rsa3072 sha1", rsa3072.get(), EVP_sha1()}}) {
    recipes.push_back(leaf(name, key));
    recipes.back().issued = false;
    // For Ed25519 this digest has no effect, as Build passes null instead.
    recipes.back().md = md;
  }
  recipes.push_back(leaf("self-signed rsa3072 PSS", rsa3072.get()));
  recipes.back().issued = false;
  recipes.back().pss = true;
  // Versions and serials (content octets as the INTEGER holds them).
  recipes.push_back(leaf("v1 without extensions", rsa1024.get()));
  recipes.back().version = 0;
  // Extensions exist only in v3, so a v1 certificate must carry none.
  recipes.back().extensions.clear();
  for (auto [name, serial] :
       {std::pair{"serial of 1 octet", std::string("\x05")},
        std::pair{"serial with a leading 00", std::string("\x00\x80\x01", 3)},
        std::pair{"negative serial (leading 80)", std::string("\x80\x00\x01", 3)},
        std::pair{"serial of 20 octets", "\x7F" + Repeat('\xFF', 19)},
        std::pair{"serial of 20 octets with a leading 00", std::string(1, '\0') + Repeat('\xEE', 19)}}) {
    recipes.push_back(leaf(name, rsa1024.get()));
    // Serials holding a zero octet are built with an explicit length, as a plain literal would end
    // at the zero. Content 80 00 01 has its top bit set and so means -8388607.
    recipes.back().serial = serial;
  }
  // String types, multi-valued RDNs, an empty subject.
  recipes.push_back(leaf("string types", rsa1024.get()));
  // The same letter is stored in three ways: C3 A9 in UTF8String, 00 E9 in BMPString and a single
  // E9 in T61String.
  recipes.back().subject = {{"C", V_ASN1_PRINTABLESTRING, "FR"},
                            {"O", V_ASN1_UTF8STRING, "Soci\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
                            {"OU", V_ASN1_BMPSTRING, std::string("\0U\0n\0i\0t\x00\xe9", 10)},
                            {"L", V_ASN1_T61STRING, "Ville \xE9t\xE9"},
                            {"emailAddress", V_ASN1_IA5STRING, "someone@example.org"},
                            {"CN", V_ASN1_UTF8STRING, "*.example.org"}};
  recipes.push_back(leaf("UTF-8 names", rsa1024.get()));
  recipes.back().subject = {{"C", V_ASN1_PRINTABLESTRING, "FR"},
                            {"O", V_ASN1_UTF8STRING, "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale"},
                            {"OU", V_ASN1_UTF8STRING, "R&D_1"},
                            {"CN", V_ASN1_UTF8STRING, "*.example.org"}};
  recipes.push_back(leaf("multi-valued RDN", rsa1024.get()));
  // OU and CN both join O, which gives two RDNs: C alone, then one with three attributes.
  recipes.back().subject = {{"C", V_ASN1_PRINTABLESTRING, "DE"},
                            {"O", V_ASN1_PRINTABLESTRING, "Multi"},
                            {"OU", V_ASN1_PRINTABLESTRING, "One", true},
                            {"CN", V_ASN1_PRINTABLESTRING, "Two", true}};
  recipes.push_back(leaf("empty subject", rsa1024.get()));
  recipes.back().subject.clear();
  // RFC 5280 wants subjectAltName critical when the subject is empty, since it then carries the
  // only identity.
  recipes.back().extensions.push_back({"subjectAltName", "critical,DNS:only.example.org"});
  // Validity: both ends of UTCTime, GeneralizedTime from 2050 and before 1950.
  for (auto [name, from, to] : {std::tuple{"UTCTime 1950..2049", "500101000000Z", "491231235959Z"},
                                std::tuple{"GeneralizedTime from 2050", "490601120000Z", "20500101000000Z"},
                                std::tuple{"GeneralizedTime far ahead", "20491231235959Z", "99991231235959Z"},
                                std::tuple{"GeneralizedTime before 1950", "19491231235959Z", "19700101000000Z"}}) {
    recipes.push_back(leaf(name, rsa1024.get()));
    // In a UTCTime, years 50 to 99 mean 1950 to 1999 and 00 to 49 mean 2000 to 2049. The second
    // entry mixes forms, starting in 2049 as UTCTime and ending in 2050 as GeneralizedTime.
    recipes.back().notBefore = from;
    recipes.back().notAfter = to;
  }
  // Extensions.
  recipes.push_back(leaf("subjectAltName kinds", rsa1024.get()));
  recipes.back().extensions.push_back(
      {"subjectAltName",
       "DNS:www.example.org,DNS:*.example.org,IP:192.0.2.7,IP:2001:db8::1,email:admin@example.org,"
       "URI:https://example.org/path?q=1,dirName:dir_sect"});
  recipes.push_back(leaf("CA extensions", rsa2048.get()));
  // Replaces the leaf set instead of adding to it, which would repeat basicConstraints and others.
  recipes.back().extensions = {
      {"basicConstraints", "critical,CA:TRUE,pathlen:0"},
      {"keyUsage", "critical,keyCertSign,cRLSign,digitalSignature"},
      {"extendedKeyUsage", "codeSigning,emailProtection,timeStamping,OCSPSigning,1.3.6.1.4.1.99999.7"},
      {"nameConstraints",
       "critical,permitted;DNS:.example.org,permitted;IP:192.0.2.0/255.255.255.0,excluded;email:.bad.example"},
      {"certificatePolicies", "2.23.140.1.2.1,@policy_sect"},
      {"authorityInfoAccess", "OCSP;URI:http://ocsp.example.org/,caIssuers;URI:http://ca.example.org/root.crt"},
      {"crlDistributionPoints", "URI:http://crl.example.org/root.crl"},
      {"subjectKeyIdentifier", "hash"},
      {"authorityKeyIdentifier", "keyid:always,issuer"}};
  recipes.push_back(leaf("unknown extensions", rsa1024.get()));
  // "DER:" gives the value's octets directly, here an OCTET STRING of 01 02 03, while "ASN1:" has
  // OpenSSL encode the described value.
  recipes.back().extensions = {{"1.3.6.1.4.1.99999.42", "critical,DER:0403010203"},
                               {"1.3.6.1.4.1.99999.43", "ASN1:UTF8String:not critical"},
                               {"basicConstraints", "CA:FALSE"}};

  std::vector<CorpusCertificate> corpus;
  corpus.push_back({"root", rootDer, "", true, true});
  for (const Recipe& r : recipes) {
    CorpusCertificate c;
    c.name = r.name;
    c.der = Build(r, rsa2048.get(), root.get(), conf);
    c.issuerDer = r.issued ? rootDer : "";
    // rsaKey follows the subject key and pkcs1 the signing key: the issued P-256 certificate has
    // false and true, the self-signed rsa3072 PSS one true and false.
    c.rsaKey = EVP_PKEY_get_id(r.key) == EVP_PKEY_RSA;
    EVP_PKEY* signer = r.issued ? rsa2048.get() : r.key;
    c.pkcs1 = !r.pss && EVP_PKEY_get_id(signer) == EVP_PKEY_RSA;
    corpus.push_back(c);
  }
  NCONF_free(conf);
  return corpus;
}

}  // namespace

const std::vector<CorpusCertificate>& GeneratedCorpus() {
  // Initialised on the first call, even with several threads. If MakeCorpus throws, the next call
  // tries again.
  static const std::vector<CorpusCertificate> corpus = MakeCorpus();
  return corpus;
}

}  // namespace qz::test
