// RSA verification and decryption over arbitrary signatures, ciphertexts and small keys: the
// first bytes choose the key's size and scheme, the rest is split between the key parts and the
// data. Refusals are expected; a crash, a read outside the input or a hang is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "digest/QZDigestSHA1.h"
#include "framework/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Moduli up to 128 bytes keep each run fast.
  const size_t nLen = 1 + data[0] % 128, eLen = 1 + data[1] % 8;
  const int scheme = data[2] % 3;
  data += 3;
  size -= 3;
  if (size < nLen + eLen) return 0;
  const std::string n = qz::BytesToHexStr(data, static_cast<int32_t>(nLen));
  const std::string e = qz::BytesToHexStr(data + nLen, static_cast<int32_t>(eLen));
  const std::string rest(reinterpret_cast<const char*>(data + nLen + eLen), size - nLen - eLen);
  try {
    qz::TQZ_RSACryptography rsa(nullptr);
    qz::TQZ_DigestSHA1 sha(nullptr);
    rsa.SetEncryptingDigest(&sha);
    rsa.SetEncryptionScheme(static_cast<qz::TRSAEncryptionScheme>(scheme));
    rsa.AssignPublicKey(n, e);
    rsa.AssignPrivateKey(n, e);
    rsa.SetSignatureToVerifyHexStr(qz::StrToHexStr(rest));
    try {
      rsa.VerifyStringSignature("message");
    } catch (const qz::Exception&) {
    }
    try {
      (void)rsa.DecryptHexString(qz::StrToHexStr(rest));
    } catch (const qz::Exception&) {
    }
    qz::TRSAKeyParts key;
    key.N = n, key.E = e;
    std::string oid, digest;
    try {
      (void)qz::RSAOpenSignature(key, rest, oid, digest);
    } catch (const qz::Exception&) {
    }
  } catch (const qz::Exception&) {
  }
  return 0;
}
