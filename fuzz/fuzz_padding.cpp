// Padded decryption of arbitrary ciphertext (what a damaged or forged file gives): either the
// one bad-padding error, or a plaintext that encrypts back to the ciphertext; the padding check
// alone agrees with a plain reading of PKCS #7.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coding/QZUtils.h"
#include "core/QZComponent.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZPadding.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool PlainCheck(const std::string& d) {
  if (d.empty() || d.size() % 8 != 0) return false;
  const unsigned n = static_cast<unsigned char>(d.back());
  if (n == 0 || n > 8) return false;
  for (size_t i = d.size() - n; i < d.size(); ++i)
    if (static_cast<unsigned char>(d[i]) != n) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  uint32_t unpadded = 0;
  const bool ok = qz::PKCS7Check(s.data(), static_cast<uint32_t>(s.size()), 8, unpadded);
  Check(ok == PlainCheck(s));
  if (ok) Check(unpadded == s.size() - static_cast<unsigned char>(s.back()));

  static qz::TQZ_BFCryptography* bf = [] {
    auto* c = new qz::TQZ_BFCryptography(nullptr);
    c->SetKeyHexStr("00112233445566778899AABBCCDDEEFF");
    c->SetCipherMode(qz::cmCBC);
    c->SetPadding(qz::padPKCS7);
    return c;
  }();
  const std::string hex = qz::StrToHexStr(s);
  try {
    const std::string plain = bf->DecryptHexString(hex);
    Check(bf->EncryptHexString(plain) == hex);
  } catch (const qz::ErrorCipher&) {
    Check(bf->GetDecryptedDataHex().empty());
  }
  return 0;
}
