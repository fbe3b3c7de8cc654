#include "x509/QZX509.h"

#include <algorithm>
#include <string_view>

#include "coding/QZUtils.h"
#include "coding/QZUtilsText.h"
#include "core/QZOID.h"
#include "core/QZOIDNames.h"
#include "core/QZResStr.h"
#include "der/QZDERCursor.h"
#include "framework/SysUtils.h"
#include "x509/internal/X509Units.h"

namespace qz {

namespace {

constexpr const char* kRSAEncryption = OIDOf("rsaEncryption");
constexpr const char* kMD5WithRSA = OIDOf("md5WithRSAEncryption");
constexpr const char* kEmailAddress = OIDOf("emailAddress");

// The first element inside the certificate's outer element, exactly as in `certificateHex`;
// "" when it is not a definite-length element within the bytes (the re-encoding serves then).
std::string ReceivedTBS(const std::string& certificateHex) {
  const std::string der = HexStrToStr(certificateHex);
  const auto* p = reinterpret_cast<const uint8_t*>(der.data());
  const TDERHeader outer = ReadDERHeader(p, der.size());
  if (!outer.Ok() || !outer.Constructed) return std::string();
  const TDERHeader tbs = ReadDERHeader(p + outer.HeaderSize, der.size() - outer.HeaderSize);
  if (!tbs.Ok() || tbs.Indefinite || tbs.Length > der.size() - outer.HeaderSize - tbs.HeaderSize) return std::string();
  return BytesToHexStr(der.data() + outer.HeaderSize, static_cast<int32_t>(tbs.HeaderSize + tbs.Length));
}

// The characters of PrintableString (X.680, 41.4).
bool IsPrintableString(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view(" '()+,-./:=?").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Well-formed UTF-8 (RFC 3629: shortest form, no surrogates, at most U+10FFFF) of characters
// that are not C0 controls or DEL.
bool IsUTF8Text(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) return false;
      ++i;
      continue;
    }
    const size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = b & (0xFFu >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

// A Name (RFC 5280, 4.1.2.4) with one attribute per RDN, in the order of the lines. A value is a
// PrintableString as long as it can be one; text beyond that character set (a wildcard, an
// underscore, letters outside ASCII) goes into a UTF8String (RFC 5280, 4.1.2.6), since a
// PrintableString holding it is read by other implementations as something else: as Latin-1
// octets, so that the name no longer matches its issuer's. Other octets stay as they were.
void BuildName(TDERNode* name, const TStrings& lines) {
  // An empty name is an empty SEQUENCE (30 00), not an untyped element.
  name->TagNumber = 16;
  for (const std::string& line : lines.Lines()) {
    const size_t eq = line.find('=');
    const std::string type = eq == std::string::npos ? std::string() : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    TDERNode* set = name->AddChild();
    set->TagNumber = 17;
    TDERNode* atv = set->AddChild();
    atv->AddChild()->SetOIDVal(type);
    TDERNode* v = atv->AddChild();
    if (type == kEmailAddress)
      v->TagNumber = 22;  // IA5String (RFC 5280, appendix A.1)
    else if (!IsPrintableString(value) && IsUTF8Text(value))
      v->TagNumber = 12;
    v->SetStrVal(value);
  }
}

// Every attribute of every RDN, in order; an element without children is an empty name.
void ParseName(const TDERNode* name, TStrings& lines) {
  lines.Clear();
  for (int32_t i = 0; i < name->GetChildCount(); ++i) {
    const TDERNode* rdn = name->GetChild(i);
    for (int32_t j = 0; j < rdn->GetChildCount(); ++j) {
      const TDERNode* atv = rdn->GetChild(j);
      const std::string type = atv->GetChild(0)->GetOIDVal();
      AddValue(lines, type, atv->GetChild(1)->GetStrVal());
    }
  }
}

// A validity time in the form its text has: the four-digit year of GeneralizedTime
// (YYYYMMDDHHMMSSZ, the only form for the years from 2050 and before 1950, RFC 5280 4.1.2.5)
// cannot be written as a UTCTime, whose readers take two digits for the year. Every other text
// is written as the UTCTime it is meant to be.
void SetValidityTime(TDERNode* node, const std::string& text) {
  const bool generalized = text.size() == 15 && (text[14] == 'Z' || text[14] == 'z') &&
                           std::all_of(text.begin(), text.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
  if (generalized) node->TagNumber = 24;
  node->SetTimeVal(text);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The critical flag octet: the last two characters of an extension value, as hex.
uint8_t ExtensionFlag(const std::string& value) {
  const int hi = value.size() >= 2 ? HexDigit(value[value.size() - 2]) : -1;
  const int lo = value.size() >= 2 ? HexDigit(value[value.size() - 1]) : -1;
  if (hi < 0 || lo < 0)
    throw EConvertError("'$" + value.substr(value.size() < 2 ? 0 : value.size() - 2) +
                        "' is not a valid integer value");
  return static_cast<uint8_t>(hi * 16 + lo);
}

}  // namespace

void MakeAlgorithmID(TDERNode* Node, const std::string& OID) {
  Node->AddChild()->SetOIDVal(OID);
  Node->AddChild()->TagNumber = 5;  // NULL
}

void TQZ_X509Certificate::ReadParameters(const TDERNode* algorithm, AlgorithmParameters& into) {
  into.oid = algorithm->GetChild(0)->GetOIDVal();
  into.elements.clear();
  for (int32_t i = 1; i < algorithm->GetChildCount(); ++i)
    into.elements.push_back(algorithm->GetChild(i)->GetDERCode());
}

void TQZ_X509Certificate::WriteAlgorithmID(TDERNode* node, const std::string& oid, const AlgorithmParameters& parsed) {
  if (oid.empty() || oid != parsed.oid) {
    MakeAlgorithmID(node, oid);
    return;
  }
  node->AddChild()->SetOIDVal(oid);
  for (const std::string& element : parsed.elements) node->AddChild()->SetDERCode(element);
}

QZ_IMPLEMENT_COMPONENT(TQZ_X509Certificate, TQZ_DERComponent) {
  using T = TQZ_X509Certificate;
  b.Component("CACryptoHelper", &T::GetCACryptoHelper, &T::SetCACryptoHelper).Doc =
      "The CA key this certificate holds: it signs this certificate when it has no parent, and every "
      "certificate whose ParentCertificate is this one. Not owned. Default none.";
  b.Component("ParentCertificate", &T::GetParentCertificate, &T::SetParentCertificate).Doc =
      "The issuing certificate, whose key verifies this one; none for a self-signed certificate. Not owned. "
      "Default none.";
  b.Integer("Version", &T::GetVersion, &T::SetVersion, 3).AlwaysStored().Doc =
      "Version as people count it (3 for a version 3 certificate); 0 leaves the version element out. Initially 3; "
      "always stored.";
  b.String("SerialNumber", &T::GetSerialNumber, &T::SetSerialNumber).Doc =
      "Hex of the serial number INTEGER's content octets, written as given. Default empty.";
  b.String("PublicKeyAlgorithm", &T::GetPublicKeyAlgorithm, &T::SetPublicKeyAlgorithm, kRSAEncryption)
      .AlwaysStored()
      .Doc =
      "Dotted identifier of the subject key's algorithm. Initially 1.2.840.113549.1.1.1 (rsaEncryption); always "
      "stored.";
  b.String("PublicKeyBitValue", &T::GetPublicKeyBitValue, &T::SetPublicKeyBitValue).Doc =
      "Hex of the subject public key BIT STRING after its unused-bits octet (for RSA, the RSAPublicKey "
      "encoding). Default empty.";
  b.String("Signature", &T::GetSignature, &T::SetSignature, kMD5WithRSA).AlwaysStored().Doc =
      "Dotted identifier of the signature algorithm named inside the to-be-signed part. Initially "
      "1.2.840.113549.1.1.4 (md5WithRSAEncryption); always stored.";
  b.Strings("Issuer", static_cast<TStrings& (T::*)()>(&T::GetIssuer)).Doc =
      "Issuer name, one attribute per line as dotted-type=value. Default empty.";
  b.String("NotValidBefore", &T::GetNotValidBefore, &T::SetNotValidBefore).Doc =
      "Start of validity, the UTCTime text YYMMDDHHMMSSZ, or YYYYMMDDHHMMSSZ, written as GeneralizedTime "
      "(the form for years before 1950 and from 2050). Default empty.";
  b.String("NotValidAfter", &T::GetNotValidAfter, &T::SetNotValidAfter).Doc =
      "End of validity, in the form of NotValidBefore. Default empty.";
  b.Strings("Subject", static_cast<TStrings& (T::*)()>(&T::GetSubject)).Doc =
      "Subject name, one attribute per line as dotted-type=value. Default empty.";
  b.Strings("Extensions", static_cast<TStrings& (T::*)()>(&T::GetExtensions)).Doc =
      "Extensions, one per line: dotted-id=hex of the value followed by two hex digits, the critical flag "
      "octet (00: not critical, no BOOLEAN written). A flag that is not two hex digits raises on signing. "
      "Default empty.";
  b.String("SignatureAlgorithm", &T::GetSignatureAlgorithm, &T::SetSignatureAlgorithm, kMD5WithRSA).AlwaysStored().Doc =
      "Dotted identifier of the signature algorithm outside the to-be-signed part. Initially "
      "1.2.840.113549.1.1.4, the same as Signature; always stored.";
  b.String("SignatureValue", &T::GetSignatureValue, &T::SetSignatureValue).Doc =
      "Hex of the signature BIT STRING after its unused-bits octet. Default empty.";
}

TQZ_X509Certificate::TQZ_X509Certificate(TComponent* AOwner) : TQZ_DERComponent(AOwner) {
  GetAbout().SetProductName("X.509 Certificate");
  SetPEMTitle("CERTIFICATE");
  ResetFields();
}

TQZ_X509Certificate::~TQZ_X509Certificate() = default;

void TQZ_X509Certificate::ResetFields() {
  receivedTBS_.clear();
  version_ = 3;
  publicKeyAlgorithm_ = kRSAEncryption;
  signature_ = kMD5WithRSA;
  signatureAlgorithm_ = signature_;
  serialNumber_.clear();
  publicKeyBitValue_.clear();
  signatureValue_.clear();
  notValidBefore_.clear();
  notValidAfter_.clear();
  issuer_.Clear();
  subject_.Clear();
  extensions_.Clear();
  signatureParameters_ = publicKeyParameters_ = signatureAlgorithmParameters_ = AlgorithmParameters();
}

void TQZ_X509Certificate::Clear() {
  ResetFields();
  SetConsistent(false);
}

// The reference setters ask for the target's removal notice. The previous target's notice is
// kept: the framework's link is two-way, so removing it could silence a notice that target
// still needs about this component, and a stale notice only finds no reference to clear.
void TQZ_X509Certificate::SetCACryptoHelper(TQZ_AsymCryptography* Value) {
  if (Value == caCryptoHelper_) return;
  caCryptoHelper_ = Value;
  if (Value) FreeNotification(Value);
}

void TQZ_X509Certificate::SetParentCertificate(TQZ_X509Certificate* Value) {
  if (Value == parentCertificate_) return;
  parentCertificate_ = Value;
  if (Value) FreeNotification(Value);
}

void TQZ_X509Certificate::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (AComponent == caCryptoHelper_)
      caCryptoHelper_ = nullptr;
    else if (AComponent == parentCertificate_)
      parentCertificate_ = nullptr;
  }
  TQZ_DERComponent::Notification(AComponent, Operation);
}

void TQZ_X509Certificate::SetVersion(int32_t Value) {
  if (Value == version_) return;
  version_ = Value;
  Changed();
}

#define QZ_X509_TEXT_SETTER(Setter, field)                     \
  void TQZ_X509Certificate::Setter(const std::string& Value) { \
    if (Value == field) return;                                \
    field = Value;                                             \
    Changed();                                                 \
  }
QZ_X509_TEXT_SETTER(SetSerialNumber, serialNumber_)
QZ_X509_TEXT_SETTER(SetPublicKeyAlgorithm, publicKeyAlgorithm_)
QZ_X509_TEXT_SETTER(SetPublicKeyBitValue, publicKeyBitValue_)
QZ_X509_TEXT_SETTER(SetSignature, signature_)
QZ_X509_TEXT_SETTER(SetNotValidBefore, notValidBefore_)
QZ_X509_TEXT_SETTER(SetNotValidAfter, notValidAfter_)
#undef QZ_X509_TEXT_SETTER

// Outside the to-be-signed part: the bytes received still stand for it.
void TQZ_X509Certificate::SetSignatureAlgorithm(const std::string& Value) {
  if (Value == signatureAlgorithm_) return;
  signatureAlgorithm_ = Value;
  SetConsistent(false);
}

void TQZ_X509Certificate::SetSignatureValue(const std::string& Value) {
  if (Value == signatureValue_) return;
  signatureValue_ = Value;
  SetConsistent(false);
}

void TQZ_X509Certificate::SetList(TStringList& list, const TStrings& value) {
  if (&list == &value || list.GetText() == value.GetText()) return;
  list.Assign(value);
  Changed();
}

void TQZ_X509Certificate::SetIssuer(const TStrings& Value) { SetList(issuer_, Value); }
void TQZ_X509Certificate::SetSubject(const TStrings& Value) { SetList(subject_, Value); }
void TQZ_X509Certificate::SetExtensions(const TStrings& Value) { SetList(extensions_, Value); }

void TQZ_X509Certificate::BuildTBSCode() {
  receivedTBS_.clear();
  // TBSCertificate (RFC 5280, 4.1); every element added with AddChild, so the root and each
  // untyped intermediate node become SEQUENCEs.
  TDERNode root;
  if (version_ != 0) {
    TDERNode* v = root.AddChild();
    v->TagClass = 2;
    v->TagNumber = 0;
    // Wraps rather than overflows for the most negative version.
    v->AddChild()->SetSmallVal(static_cast<int32_t>(static_cast<uint32_t>(version_) - 1u));
  }
  root.AddChild()->SetIntVal(serialNumber_);
  WriteAlgorithmID(root.AddChild(), signature_, signatureParameters_);
  BuildName(root.AddChild(), issuer_);
  TDERNode* validity = root.AddChild();
  SetValidityTime(validity->AddChild(), notValidBefore_);
  SetValidityTime(validity->AddChild(), notValidAfter_);
  BuildName(root.AddChild(), subject_);
  TDERNode* spki = root.AddChild();
  WriteAlgorithmID(spki->AddChild(), publicKeyAlgorithm_, publicKeyParameters_);
  spki->AddChild()->SetBitVal(publicKeyBitValue_);
  if (extensions_.Count() > 0) {
    TDERNode* explicitTag = root.AddChild();
    explicitTag->TagClass = 2;
    explicitTag->TagNumber = 3;
    TDERNode* list = explicitTag->AddChild();
    list->TagNumber = 16;
    for (const std::string& line : extensions_.Lines()) {
      const size_t eq = line.find('=');
      const std::string id = eq == std::string::npos ? std::string() : line.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
      const uint8_t flag = ExtensionFlag(value);
      TDERNode* ext = list->AddChild();
      ext->AddChild()->SetOIDVal(id);
      if (flag != 0) ext->AddChild()->SetBoolVal(flag);
      ext->AddChild()->SetOctVal(value.substr(0, value.size() - 2));
    }
  }
  tbsCode_ = root.GetDERCode();
}

void TQZ_X509Certificate::DoBuildDERCode() {
  TDERNode root;
  root.AddChild()->SetDERCode(tbsCode_);
  WriteAlgorithmID(root.AddChild(), signatureAlgorithm_, signatureAlgorithmParameters_);
  root.AddChild()->SetBitVal(signatureValue_);
  derCode_ = root.GetDERCode();
}

void TQZ_X509Certificate::DoParseDERCode() {
  TDERNode cert;
  cert.SetDERCode(derCode_);
  const TDERNode* tbs = cert.GetChild(0);

  int32_t k = 0;
  version_ = 0;
  if (tbs->GetChildCount() > 0) {
    const TDERNode* v = tbs->GetChild(0);
    if (v->TagClass == 2 && v->TagNumber == 0 && v->GetChildCount() > 0) {
      version_ = static_cast<int32_t>(static_cast<uint32_t>(v->GetChild(0)->GetSmallVal()) + 1u);
      k = 1;
    }
  }
  serialNumber_ = tbs->GetChild(k)->GetIntVal();
  ReadParameters(tbs->GetChild(k + 1), signatureParameters_);
  signature_ = signatureParameters_.oid;
  ParseName(tbs->GetChild(k + 2), issuer_);
  const TDERNode* validity = tbs->GetChild(k + 3);
  notValidBefore_ = validity->GetChild(0)->GetTimeVal();
  notValidAfter_ = validity->GetChild(1)->GetTimeVal();
  ParseName(tbs->GetChild(k + 4), subject_);
  const TDERNode* spki = tbs->GetChild(k + 5);
  ReadParameters(spki->GetChild(0), publicKeyParameters_);
  publicKeyAlgorithm_ = publicKeyParameters_.oid;
  publicKeyBitValue_ = spki->GetChild(1)->GetBitVal();

  extensions_.Clear();
  for (int32_t i = k + 6; i < tbs->GetChildCount(); ++i) {
    const TDERNode* explicitTag = tbs->GetChild(i);
    if (explicitTag->TagClass != 2 || explicitTag->TagNumber != 3) continue;  // [1], [2] skipped
    const TDERNode* list = explicitTag->GetChild(0);
    for (int32_t j = 0; j < list->GetChildCount(); ++j) {
      const TDERNode* ext = list->GetChild(j);
      const std::string id = ext->GetChild(0)->GetOIDVal();
      const TDERNode* second = ext->GetChild(1);
      uint8_t flag = 0;
      const TDERNode* value = second;
      if (second->TagClass == 0 && second->TagNumber == 1) {
        flag = second->GetBoolVal();  // 0 for a BOOLEAN without content
        value = ext->GetChild(2);
      }
      AddValue(extensions_, id, value->GetOctVal() + IntToHex(flag, 2));
    }
    break;
  }

  tbsCode_ = tbs->GetDERCode();
  receivedTBS_ = ReceivedTBS(derCode_);
  ReadParameters(cert.GetChild(1), signatureAlgorithmParameters_);
  signatureAlgorithm_ = signatureAlgorithmParameters_.oid;
  signatureValue_ = cert.GetChild(2)->GetBitVal();
  if (signatureAlgorithm_ != signature_) Error(sX509AlgorithmDisparity, {signatureAlgorithm_, signature_, GetName()});
}

// ---------------------------------------------------------------------------------------------
// Signing and verification

void TQZ_X509Certificate::UpdateSignature() {
  TQZ_AsymCryptography* signer = parentCertificate_ ? parentCertificate_->GetCACryptoHelper() : caCryptoHelper_;
  if (!signer) Error(sX509NoSigningHelper, {GetName()});
  if (signer->GetObjectID().empty()) Error(sX509HelperObjectIDNull, {GetName()});
  const std::string algorithm = signer->GetSignatureAlgorithm();
  if (algorithm.empty()) Error(sX509HelperSignAlgorithmNull, {GetName()});

  if (!parentCertificate_) {
    subject_.Assign(issuer_);
    // The subject of a self-signed certificate is its own key: the signer's.
    SetPublicKeyAlgorithm(signer->GetObjectID());
    SetPublicKeyBitValue(signer->GetExportedPublicKeyBitValue());
  } else if (caCryptoHelper_) {
    // An issued certificate carries its subject's key, never the issuer's.
    SetPublicKeyAlgorithm(caCryptoHelper_->GetObjectID());
    SetPublicKeyBitValue(caCryptoHelper_->GetExportedPublicKeyBitValue());
  }
  SetSignatureAlgorithm(algorithm);
  SetSignature(algorithm);
  BuildTBSCode();
  signer->SignHexStr(tbsCode_);
  std::string value = signer->GetSignatureValueHexStr();
  // X.509 verifiers expect the signature as an octet string of the modulus length
  // (RFC 8017, 8.2.1 step 2c); the component keeps it in its shortest form.
  const size_t k = static_cast<size_t>(std::max(signer->GetPrivateKeyByteLen(), 0)) * 2;
  if (value.size() < k) value.insert(0, k - value.size(), '0');
  SetSignatureValue(value);
}

void TQZ_X509Certificate::CreateVerifyingHelper() {
  const TQZ_X509Certificate& keyHolder = parentCertificate_ ? *parentCertificate_ : *this;
  const std::string algorithm = keyHolder.GetPublicKeyAlgorithm();
  const std::string key = keyHolder.GetPublicKeyBitValue();
  verifyingHelper_.reset();
  std::unique_ptr<TComponent> made(CreateComponentByOID(algorithm, nullptr));
  if (auto* asym = dynamic_cast<TQZ_AsymCryptography*>(made.get())) {
    made.release();
    verifyingHelper_.reset(asym);
  }
  if (!verifyingHelper_) Error(sX509UnknownPubKeyAlgorithm, {algorithm});
  verifyingHelper_->SetName(GetName() + "_VerifyingHelper");
  // The SHA-2 signature algorithms (RFC 8017, A.2.4) for the helper made here, so that
  // certificates signed with them verify; the RSA component's own default map keeps its lines.
  TStrings& map = verifyingHelper_->GetSigningDigestMap();
  for (const char* name : {"sha224", "sha256", "sha384", "sha512"}) {
    const std::string digest = OIDOf(name);
    if (map.IndexOfName(digest) < 0) map.Add(digest + "=" + SignatureOIDFor(kRSAEncryption, digest));
  }
  verifyingHelper_->SetPublicKeyBitValue(key);
}

namespace {
// Two identifiers of one algorithm (sha1WithRSAEncryption of PKCS #1 and the OIW
// sha1WithRSASignature) are the same signature: the signing map gives the second for a
// DigestInfo naming SHA-1 by its standard identifier.
bool SameSignatureAlgorithm(const std::string& found, const std::string& expected) {
  if (found == expected) return true;
  const TOIDInfo* a = FindOIDInfo(found);
  const TOIDInfo* b = FindOIDInfo(expected);
  return a != nullptr && b != nullptr && a->Kind == TOIDKind::Signature && b->Kind == TOIDKind::Signature &&
         *a->Digest != '\0' && std::string_view(a->Digest) == b->Digest && std::string_view(a->Key) == b->Key;
}
}  // namespace

void TQZ_X509Certificate::VerifySignature() {
  CreateVerifyingHelper();
  if (!verifyingHelper_) Error(sX509NoVerifyingHelper, {GetName()});
  // The key comes with the certificate: bounded before it costs a public operation.
  verifyingHelper_->CheckOutsidePublicKey();
  verifyingHelper_->SetSignatureToVerifyHexStr(signatureValue_);
  // The bytes the signer signed, when they are at hand: a re-encoding would hide a change of
  // encoding (another fingerprint under the same signature) and fail a certificate signed over
  // an encoding the library writes otherwise.
  verifyingHelper_->VerifyHexStrSignature(receivedTBS_.empty() ? tbsCode_ : receivedTBS_);
  const std::string found = verifyingHelper_->GetDecryptedSignatureAlgorithm();
  if (!SameSignatureAlgorithm(found, signatureAlgorithm_))
    Error(sX509SignAlgoMismatch, {found, signatureAlgorithm_, GetName()});
}

void InitializeX509Unit() { RegisterClass(TQZ_X509Certificate::StaticClass()); }

}  // namespace qz
