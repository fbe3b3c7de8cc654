// The message table: every user-visible message of the library, by name. A host may replace
// any text at run time (a translation) without changing code; see SetResString.
#pragma once

#include <string>
#include <vector>

namespace qz {

// One named, translatable message. `Text()` is the current text (the translation, if any).
struct TResString {
  const char* Name;
  const char* Default;
  std::string Text() const;
  operator std::string() const { return Text(); }  // NOLINT: used where a text is expected
};

// Replaces the text of the entry named `Name` (case-sensitive); returns false for an unknown name.
// An empty `Text` restores the built-in text.
bool SetResString(const std::string& Name, const std::string& Text);
// Every entry of the table, in table order (the about-information settings first).
const std::vector<const TResString*>& ResStrings();

// Product settings shown by the about information.
extern const TResString sTitle;
extern const TResString sCompanyName;
extern const TResString sPeriod;
extern const TResString sVersion;
extern const TResString sURL;
extern const TResString sEMail;

// Messages.
extern const TResString sInvalidKey;
extern const TResString sPostInvalidKey;
extern const TResString sInvalidKeySize;
extern const TResString sKeyTooShort;
extern const TResString sKeyTooLong;
extern const TResString sMustBePrime;
extern const TResString sNotReadyToEncrypt;
extern const TResString sNotReadyToDecrypt;
extern const TResString sNotReadyToSign;
extern const TResString sNotReadyToVerify;
extern const TResString sRSAEncryptError;
extern const TResString sRSADecryptError;
extern const TResString sRSASignError;
extern const TResString sRSAVerifyError;
extern const TResString sRSAVerifyBadLen;
extern const TResString sRSAVerifyInvalidFormat;
extern const TResString sRSAVerifyNullSignature;
extern const TResString sVerifyingUnknownAlgorithm;
extern const TResString sRSAKeyPairImportPEMError;
extern const TResString sNeedEncryptingDigest;
extern const TResString sSigningKeyTooShort;
extern const TResString sSigningUnknownAlgorithm;
extern const TResString sSigningDigestOIDNull;
extern const TResString sNoSignatureToVerify;
extern const TResString sDESInvalidKeyQuant;
extern const TResString sDESInvalidCipherMask;
extern const TResString sRSAMustHavePrimeGen;
extern const TResString sRSAKeyTooShortOaep;
extern const TResString sRSAKeyTooShortPkcs1;
extern const TResString sRSAInvalidKeyFile;
extern const TResString sRSAInvalidKeyPair;
extern const TResString sUnknownDigest;
extern const TResString sPEMDelimNotFound;
extern const TResString sPEMBodyNotFound;
extern const TResString sX509AlgorithmDisparity;
extern const TResString sX509SignAlgoMismatch;
extern const TResString sX509NoSigningHelper;
extern const TResString sX509NoVerifyingHelper;
extern const TResString sX509HelperObjectIDNull;
extern const TResString sX509HelperSignAlgorithmNull;
extern const TResString sX509UnknownPubKeyAlgorithm;
extern const TResString sX509UnknownSignAlgorithm;
extern const TResString sX509EditKeyPropTitle;
extern const TResString sDifferentCA;
extern const TResString sRSAKeyModulusInvalid;
extern const TResString sRSAKeyExponentInvalid;
extern const TResString sBase64InvalidChar;
extern const TResString sHexStrInvalid;
extern const TResString sInvalidObjectID;
extern const TResString sX509InvalidDateTime;
extern const TResString sInvalidDateTimeField;
extern const TResString sInvalidDateTimeDelta;
// Key generation refusals (beyond the original table).
extern const TResString sRSAPublicExpInvalid;
extern const TResString sRSAGenKeysNoInverse;
// A prime of an RSA key past the working numbers' capacity.
extern const TResString sRSAKeyPrimeInvalid;
// An RSA modulus longer than the public operation's products can hold.
extern const TResString sRSAModulusTooLong;
// A verification that requires a digest, given a signature naming another.
extern const TResString sVerifyDigestNotRequired;
// RSA key parts that make no key, named by the check they fail.
extern const TResString sRSAKeyCheckFailed;
// A private-operation result that the public exponent does not take back to its input.
extern const TResString sRSAPrivateOpCheck;
// A public key from outside beyond what the public operation takes on outside input.
extern const TResString sRSAPublicKeyBounds;

// Messages of the keyed digests and password-based encryption.
extern const TResString sHMACNeedsDigest;
extern const TResString sBadDecrypt;
extern const TResString sBadPadding;
extern const TResString sPaddingInPlace;
extern const TResString sAESInvalidKeySize;
extern const TResString sAESInvalidKeyBits;

}  // namespace qz
