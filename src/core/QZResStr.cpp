/*
 * Holds the wording of the library's messages and lets each one be replaced at run time. Every
 * message is a constant that pairs a lookup name with a default English text, many of them
 * printf-style formats whose values the caller supplies. SetResString finds the name through the
 * ResStrings list and stores the replacement in one process-wide map; Text looks in that map first
 * and falls back to the default. The constants themselves are not changed, so dropping a
 * replacement brings the default back. A new message needs both its definition and an entry in the
 * list.
 */
#include "core/QZResStr.h"

#include <map>

#include "core/internal/QZVersion.h"

namespace qz {

namespace {
// Replacement texts keyed by message name, holding only the messages that were overridden. As a
// function-local static the map is built on first use, so code running during start-up can reach
// it whatever order the source files are initialised in. The map has no lock: a SetResString call
// must not overlap Text or another SetResString on a different thread.
std::map<std::string, std::string>& Translations() {
  static std::map<std::string, std::string> t;
  return t;
}
}  // namespace

// The first string of each constant is the key that SetResString and Text use, and it is spelled
// like the constant. Renaming a key orphans the replacements that callers set under the old name.
// The second string is the default.
const TResString sTitle{"sTitle", "QZ Crypto Components"};
const TResString sCompanyName{"sCompanyName", "QZ Project"};
const TResString sPeriod{"sPeriod", "2026"};
// The text comes from the version macro, so a version change is made in QZVersion.h and not here.
// A replacement set under this name hides the macro's value like any other default.
const TResString sVersion{"sVersion", QZ_VERSION_STRING};
const TResString sURL{"sURL", ""};
const TResString sEMail{"sEMail", ""};
const TResString sInvalidKey{"sInvalidKey", "Invalid key"};
const TResString sPostInvalidKey{"sPostInvalidKey", "Key considered invalid by application"};
// Values are filled in by position: first the length found, then the length required, so 10 and 16
// give "Invalid key length: 10 bytes, must be 16 bytes". Swapping them still formats without
// complaint but reverses the meaning, and the same goes for the two messages below.
const TResString sInvalidKeySize{"sInvalidKeySize", "Invalid key length: %d bytes, must be %d bytes"};
const TResString sKeyTooShort{"sKeyTooShort", "Key too short: %d bytes, must be at least %d bytes"};
const TResString sKeyTooLong{"sKeyTooLong", "Key too long: %d bytes, must not exceed %d bytes"};
const TResString sMustBePrime{"sMustBePrime", "Number must be prime: %d"};
const TResString sNotReadyToEncrypt{"sNotReadyToEncrypt", "%s is not ready to encrypt, must have valid key"};
const TResString sNotReadyToDecrypt{"sNotReadyToDecrypt", "%s is not ready to decrypt, must have valid key"};
const TResString sNotReadyToSign{"sNotReadyToSign", "%s is not ready to sign, must have valid private key"};
const TResString sNotReadyToVerify{"sNotReadyToVerify",
                                   "%s is not ready to verify signature, must have valid public key"};
const TResString sRSAEncryptError{"sRSAEncryptError", "RSA encode error: '%s'"};
const TResString sRSADecryptError{"sRSADecryptError", "RSA decode error: '%s'"};
const TResString sRSASignError{"sRSASignError", "RSA sign error: '%s'"};
const TResString sRSAVerifyError{"sRSAVerifyError", "RSA verify error: '%s'"};
// Takes only the required length, not the one found. An RSA signature is as long as the modulus in
// whole bytes, so a 2048-bit key calls for 256.
const TResString sRSAVerifyBadLen{"sRSAVerifyBadLen", "Bad signature length, must be %d bytes"};
// Only '%s' is replaced; "<$FF>" and "<DER>" are printed as they stand. They sketch the PKCS #1
// v1.5 signature block: the type byte 01, a run of FF bytes, a 00 separator and then the
// DER-encoded digest information.
const TResString sRSAVerifyInvalidFormat{"sRSAVerifyInvalidFormat",
                                         "Invalid signature format: '%s'. Must be 01<$FF>00<DER>"};
const TResString sRSAVerifyNullSignature{"sRSAVerifyNullSignature", "Signature is null: '%s'"};
const TResString sVerifyingUnknownAlgorithm{"sVerifyingUnknownAlgorithm",
                                            "Trying to verify by unknown algorithm: '%s'"};
const TResString sRSAKeyPairImportPEMError{"sRSAKeyPairImportPEMError", "File does not contain RSA key pair: '%s'"};
const TResString sNeedEncryptingDigest{
    "sNeedEncryptingDigest", "%s must have EncryptionDigest component property assigned to operate on OAEP scheme"};
// Both numbers are in bits, while sKeyTooShort and sKeyTooLong count bytes. A caller holding a
// byte length has to multiply by 8 first: 64 bytes is reported as 512 bits.
const TResString sSigningKeyTooShort{"sSigningKeyTooShort",
                                     "Signing key length of %d bits is too short. Must be at least %d bits"};
const TResString sSigningUnknownAlgorithm{"sSigningUnknownAlgorithm", "Trying to sign by unknown algorithm: '%s'"};
const TResString sSigningDigestOIDNull{"sSigningDigestOIDNull", "Signing digest '%s' must have valid object ID"};
const TResString sNoSignatureToVerify{"sNoSignatureToVerify", "%s: Signature to Verify is not assigned"};
// The product is not worked out by the formatting. The caller passes all three numbers, for
// instance 8, 3 and 24 for "8 * 3 = 24 bytes", and has to keep them consistent.
const TResString sDESInvalidKeyQuant{"sDESInvalidKeyQuant", "Key length must be equal to %d * %d = %d bytes"};
const TResString sDESInvalidCipherMask{"sDESInvalidCipherMask", "Invalid multiple DES cipher sequence: '%s'"};
const TResString sRSAMustHavePrimeGen{"sRSAMustHavePrimeGen",
                                      "RSA must have PrimeGenerator component property assigned to generate keys"};
// The minimum is an argument because it depends on the padding. OAEP takes up twice the digest
// length plus 2 bytes, which is 42 bytes with SHA-1, whereas PKCS #1 v1.5 encryption padding takes
// at least 11.
const TResString sRSAKeyTooShortOaep{"sRSAKeyTooShortOaep",
                                     "RSA key too short (%d bits). OAEP encryption scheme needs at least %d bits"};
const TResString sRSAKeyTooShortPkcs1{"sRSAKeyTooShortPkcs1",
                                      "RSA key too short (%d bits). Pkcs1 encryption scheme needs at least %d bits"};
const TResString sRSAInvalidKeyFile{"sRSAInvalidKeyFile", "File '%s' does not contain valid RSA keys"};
const TResString sRSAInvalidKeyPair{"sRSAInvalidKeyPair", "%s has different public and private modulus"};
const TResString sHMACNeedsDigest{"sHMACNeedsDigest",
                                  "%s must have Digest component property assigned to calculate a MAC"};
const TResString sBadDecrypt{"sBadDecrypt", "bad decrypt"};
const TResString sBadPadding{"sBadPadding", "%s: bad padding in the decrypted data"};
const TResString sPaddingInPlace{"sPaddingInPlace",
                                 "%s cannot pad in place: padding changes the length, so CipherInPlace must be false"};
const TResString sAESInvalidKeySize{"sAESInvalidKeySize", "Invalid key length: %d bytes, must be 16, 24 or 32 bytes"};
// The same three AES sizes as in the message above, in bits: 16, 24 and 32 bytes are 128, 192 and
// 256 bits. Here 0 is also listed as a valid setting, meaning any size, so the two messages cannot
// stand in for each other.
const TResString sAESInvalidKeyBits{"sAESInvalidKeyBits",
                                    "Invalid key size: %d bits, must be 0 (any), 128, 192 or 256"};
const TResString sUnknownDigest{"sUnknownDigest", "Unknown digest algorithm OID: %s"};
const TResString sPEMDelimNotFound{"sPEMDelimNotFound", "PEM delimiter: '%s' (part index %d) not found in file: '%s'"};
const TResString sPEMBodyNotFound{"sPEMBodyNotFound", "PEM body not found in the file: '%s'"};
// An X.509 certificate names its signature algorithm twice, once outside the signed part and once
// inside it, and RFC 5280 requires the two to agree. The outer one is the first argument and the
// inner one the second; as all three arguments are text, a wrong order goes unnoticed.
const TResString sX509AlgorithmDisparity{"sX509AlgorithmDisparity",
                                         "Disparity in external (%s) and internal (%s) signing algorithms of '%s'"};
const TResString sX509SignAlgoMismatch{"sX509SignAlgoMismatch",
                                       "Mismatch in found (%s) and expected (%s) signature algorithms of '%s'"};
const TResString sX509NoSigningHelper{"sX509NoSigningHelper", "Signing helper of '%s' is null"};
const TResString sX509NoVerifyingHelper{"sX509NoVerifyingHelper", "Verifying helper of '%s' is null"};
const TResString sX509HelperObjectIDNull{"sX509HelperObjectIDNull",
                                         "Signing helper of '%s' must have the valid object ID"};
const TResString sX509HelperSignAlgorithmNull{"sX509HelperSignAlgorithmNull",
                                              "Signing helper of '%s' must have the valid signing algorithm"};
const TResString sX509UnknownPubKeyAlgorithm{"sX509UnknownPubKeyAlgorithm",
                                             "Unknown or unsupported public key algorithm: '%s'"};
const TResString sX509UnknownSignAlgorithm{"sX509UnknownSignAlgorithm",
                                           "Unknown or unsupported signature algorithm: '%s'"};
const TResString sX509EditKeyPropTitle{"sX509EditKeyPropTitle", "Certificate public key (Algorithm: %s)"};
// A question put to the user, not a failure report. The line break is part of the text, so a
// replacement has to bring its own.
const TResString sDifferentCA{
    "sDifferentCA", "This Certificate is signed by another CA.\r\nDo you want to reassign it to your own CA?"};
const TResString sRSAKeyModulusInvalid{"sRSAKeyModulusInvalid", "Invalid hex value of the modulus"};
const TResString sRSAKeyExponentInvalid{"sRSAKeyExponentInvalid", "Invalid hex value of the exponent"};
// The precision asks for at least two hex digits, so character code 9 appears as 0x09. The
// argument is the numeric code, not the character, which keeps unprintable input readable.
const TResString sBase64InvalidChar{"sBase64InvalidChar", "Invalid base64 character code: 0x%.2x"};
const TResString sHexStrInvalid{"sHexStrInvalid", "Invalid hex string"};
const TResString sInvalidObjectID{"sInvalidObjectID", "Invalid Object ID: '%s'"};
const TResString sX509InvalidDateTime{"sX509InvalidDateTime", "Invalid X509 date/time value: '%s'"};
const TResString sInvalidDateTimeField{"sInvalidDateTimeField", "Invalid value in the %s field: '%s'"};
const TResString sInvalidDateTimeDelta{"sInvalidDateTimeDelta", "Invalid value in the %s delta: '%s'"};
// An even exponent shares the factor 2 with p-1 and q-1 for odd primes, so no private exponent can
// exist. With p = 5 and q = 11, (p-1)(q-1) is 40, and 6 has no inverse modulo 40 because both are
// even.
const TResString sRSAPublicExpInvalid{"sRSAPublicExpInvalid",
                                      "Public exponent %d has no inverse: it must be odd and greater than 1"};
// The exponent is text here but a number in sRSAPublicExpInvalid, so the argument lists of the two
// are not interchangeable.
const TResString sRSAGenKeysNoInverse{"sRSAGenKeysNoInverse", "No %d-bit key found for public exponent %s"};
const TResString sRSAKeyPrimeInvalid{"sRSAKeyPrimeInvalid", "Invalid hex value of a prime"};
const TResString sVerifyDigestNotRequired{"sVerifyDigestNotRequired",
                                          "%s: the signature names digest %s, not the required %s"};
const TResString sRSAKeyCheckFailed{"sRSAKeyCheckFailed", "Not an RSA key: %s"};
// Raising the private result to the public exponent must give back the input. With n = 33, e = 3
// and d = 7, input 4 gives 16, and 16 cubed modulo 33 is 4 again; any other value means the result
// is wrong.
const TResString sRSAPrivateOpCheck{"sRSAPrivateOpCheck",
                                    "%s: the private operation's result does not check with the public exponent"};
const TResString sRSAPublicKeyBounds{"sRSAPublicKeyBounds", "RSA public key refused: %s"};
const TResString sRSAModulusTooLong{"sRSAModulusTooLong",
                                    "RSA modulus of %d bits is longer than the %d bits the public operation takes"};

// Returns a copy, so a string already handed out is unaffected by a later SetResString. The lookup
// happens on each call, so a replacement takes effect from the next call on.
std::string TResString::Text() const {
  const auto& t = Translations();
  // Skips the search while nothing has been overridden.
  if (!t.empty()) {
    // Uses find because a missing name is the normal case and must not add an empty entry, which
    // would then hide the default.
    auto it = t.find(Name);
    if (it != t.end()) return it->second;
  }
  return Default;
}

// The list of messages that can be replaced, built once and holding pointers to the constants,
// which live as long as the program. Nothing ties it to the definitions: a constant left out still
// shows its default, but SetResString reports its name as unknown. The order does not affect
// lookups, since the names are distinct.
const std::vector<const TResString*>& ResStrings() {
  static const std::vector<const TResString*> all{&sTitle,
                                                  &sCompanyName,
                                                  &sPeriod,
                                                  &sVersion,
                                                  &sURL,
                                                  &sEMail,
                                                  &sInvalidKey,
                                                  &sPostInvalidKey,
                                                  &sInvalidKeySize,
                                                  &sKeyTooShort,
                                                  &sKeyTooLong,
                                                  &sMustBePrime,
                                                  &sNotReadyToEncrypt,
                                                  &sNotReadyToDecrypt,
                                                  &sNotReadyToSign,
                                                  &sNotReadyToVerify,
                                                  &sRSAEncryptError,
                                                  &sRSADecryptError,
                                                  &sRSASignError,
                                                  &sRSAVerifyError,
                                                  &sRSAVerifyBadLen,
                                                  &sRSAVerifyInvalidFormat,
                                                  &sRSAVerifyNullSignature,
                                                  &sVerifyingUnknownAlgorithm,
                                                  &sRSAKeyPairImportPEMError,
                                                  &sNeedEncryptingDigest,
                                                  &sSigningKeyTooShort,
                                                  &sSigningUnknownAlgorithm,
                                                  &sSigningDigestOIDNull,
                                                  &sNoSignatureToVerify,
                                                  &sDESInvalidKeyQuant,
                                                  &sDESInvalidCipherMask,
                                                  &sRSAMustHavePrimeGen,
                                                  &sRSAKeyTooShortOaep,
                                                  &sRSAKeyTooShortPkcs1,
                                                  &sRSAInvalidKeyFile,
                                                  &sRSAInvalidKeyPair,
                                                  &sUnknownDigest,
                                                  &sPEMDelimNotFound,
                                                  &sPEMBodyNotFound,
                                                  &sX509AlgorithmDisparity,
                                                  &sX509SignAlgoMismatch,
                                                  &sX509NoSigningHelper,
                                                  &sX509NoVerifyingHelper,
                                                  &sX509HelperObjectIDNull,
                                                  &sX509HelperSignAlgorithmNull,
                                                  &sX509UnknownPubKeyAlgorithm,
                                                  &sX509UnknownSignAlgorithm,
                                                  &sX509EditKeyPropTitle,
                                                  &sDifferentCA,
                                                  &sRSAKeyModulusInvalid,
                                                  &sRSAKeyExponentInvalid,
                                                  &sBase64InvalidChar,
                                                  &sHexStrInvalid,
                                                  &sInvalidObjectID,
                                                  &sX509InvalidDateTime,
                                                  &sInvalidDateTimeField,
                                                  &sInvalidDateTimeDelta,
                                                  &sRSAPublicExpInvalid,
                                                  &sRSAGenKeysNoInverse,
                                                  &sRSAKeyPrimeInvalid,
                                                  &sRSAModulusTooLong,
                                                  &sVerifyDigestNotRequired,
                                                  &sRSAKeyCheckFailed,
                                                  &sRSAPrivateOpCheck,
                                                  &sRSAPublicKeyBounds,
                                                  &sHMACNeedsDigest,
                                                  &sBadDecrypt,
                                                  &sBadPadding,
                                                  &sPaddingInPlace,
                                                  &sAESInvalidKeySize,
                                                  &sAESInvalidKeyBits};
  return all;
}

// Replaces one message's text, or restores its default when `Text` is empty. Names must match
// exactly, including letter case: "sInvalidKey" is found, "sinvalidkey" is not. The new text is
// stored unchecked, so it has to keep the default's conversions in kind and order; a replacement
// for sPEMDelimNotFound needs %s, %d, %s. Setting the same name again overwrites the earlier text.
bool SetResString(const std::string& Name, const std::string& Text) {
  for (const TResString* r : ResStrings()) {
    if (Name != r->Name) continue;
    // Empty text removes the override instead of storing a blank, so a message cannot be blanked
    // this way. Erasing a name that has no override does nothing and still counts as success.
    if (Text.empty())
      Translations().erase(Name);
    else
      Translations()[Name] = Text;
    return true;
  }
  // An unknown name leaves the map untouched, so a misspelled key shows up as false and not as an
  // entry that no message would ever read.
  return false;
}

}  // namespace qz
