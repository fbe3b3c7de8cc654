/*
 * Fits AES into the block-cipher frame: the constructor hands the base the AES function table, and
 * an accepted user key is expanded into the typed key those functions read. KeyBits narrows the
 * accepted lengths; the range query and the key check both read it, so they must change together.
 */
#include "symmetric/QZCryptoAES.h"

#include "core/QZOID.h"
#include "symmetric/internal/AESPaths.h"
#include "symmetric/internal/SymmetricUnits.h"

namespace qz {

QZ_BLOCK_CIPHER_ENGINE(AESExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_AESCryptography, TQZ_SymmCryptography) {
  using T = TQZ_AESCryptography;
  b.Cardinal("KeyBits", &T::GetKeyBits, &T::SetKeyBits, 0).Doc =
      "The key size in bits: 0 (default) takes 128, 192 or 256, the key's length choosing; 128, 192 or 256 "
      "takes that size only. Another value raises. A set key of another size is cleared.";
}

TQZ_AESCryptography::TQZ_AESCryptography(TComponent* AOwner) : TBlockCipher(AOwner, aes::BlockOps()) {
  GetAbout().SetProductName("AES cryptography");
  SetObjectID(kOIDAES128CBC);
}

void TQZ_AESCryptography::DoValidateKey(const void* Key, uint32_t KeyByteLen) {
  TQZ_SymmCryptography::DoValidateKey(Key, KeyByteLen);
  // Between 16 and 32 only 16, 24 and 32 are multiples of 8, so 20 (remainder 4) fails here.
  if (KeyByteLen % 8 != 0) Error(sAESInvalidKeySize, {KeyByteLen});
  if (keyBits_ != 0 && KeyByteLen != keyBits_ / 8) Error(sInvalidKeySize, {KeyByteLen, keyBits_ / 8});
}

void TQZ_AESCryptography::GetKeyByteLenRange(uint32_t& Min, uint32_t& Max) const {
  Min = keyBits_ ? keyBits_ / 8 : GetKeyMinByteLen();
  Max = keyBits_ ? keyBits_ / 8 : GetKeyMaxByteLen();
}

void TQZ_AESCryptography::SetKeyBits(uint32_t Value) {
  if (Value != 0 && Value != 128 && Value != 192 && Value != 256) Error(sAESInvalidKeyBits, {Value});
  keyBits_ = Value;
  // The new size is already stored; going to 256 with a 16-byte key (16 against 32) drops that
  // key, while 0 keeps whatever is set.
  if (Value != 0 && HasKey() && UserKeyByteLen() != Value / 8) SetUserKey(nullptr, 0);
}

// The frame's checks guarantee 16, 24 or 32 key bytes here.
void TQZ_AESCryptography::DoExpandKey() { AESKeySetup(UserKey(), UserKeyByteLen(), MutableTypedKey()); }

void InitializeCryptoAESUnit() {
  RegisterClass(TQZ_AESCryptography::StaticClass());
  // All three identifiers lead to one class, and no key size is passed here.
  RegisterComponentOID(kOIDAES128CBC, TQZ_AESCryptography::StaticClass());
  RegisterComponentOID(kOIDAES192CBC, TQZ_AESCryptography::StaticClass());
  RegisterComponentOID(kOIDAES256CBC, TQZ_AESCryptography::StaticClass());
}

}  // namespace qz
