// RC4, the stream cipher: its state as the expanded key, key setup and keystream.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// The RC4 state, kept as the expanded key: every field a 32-bit little-endian integer, so
// that the key's hex display shows i, j and then the permutation.
struct RC4ExtendedKey {
  uint32_t i;
  uint32_t j;
  uint32_t S[256];
};
static_assert(sizeof(RC4ExtendedKey) == 1032);

extern template class TKeyedCipher<RC4ExtendedKey>;

// The key-scheduling algorithm: a permutation of 0..255 mixed with the key bytes, i = j = 0.
// KeyByteLen must not be 0.
void RC4KeySetup(const void* Key, uint32_t KeyByteLen, RC4ExtendedKey* ExtKey);

// Xors Len bytes in place with the next keystream bytes and stores the advanced indices, so
// that consecutive calls continue one keystream.
void RC4BlockCipher(RC4ExtendedKey* ExtKey, void* Data, uint32_t Len);

// RC4 as a component of the symmetric frame. The frame's key handling, key generation and key
// file stay; its block modes and the initial vector take no part. Every encryption and
// decryption restarts the keystream from the key and xors the data with it, reporting it to
// the block events in pieces of BlockByteLen bytes (the last piece 1..BlockByteLen bytes).
class TQZ_RC4Cryptography : public TKeyedCipher<RC4ExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_RC4Cryptography)
 public:
  explicit TQZ_RC4Cryptography(TComponent* AOwner);

  // 1 .. 2147483647 bytes: any non-empty key.
  uint32_t GetKeyMinByteLen() const override { return 1; }
  uint32_t GetKeyMaxByteLen() const override { return 2147483647; }
  // A stream cipher has no modes: the mode stays cmECB whatever is set.
  void SetCipherMode(TCipherMode Value) override;

 protected:
  void DoExpandKey() override;
  void DoEncrypt(void* Data, uint32_t Size) override;
  void DoDecrypt(void* Data, uint32_t Size) override;
  void CipherPiece(const uint8_t* In, uint8_t* Out, uint32_t Size, uint8_t* R, bool Encrypting,
                   uint64_t Offset) override;
  // A stream cipher encrypts every byte, a final partial block included.
  bool LeavesPartialBlock() const override { return false; }
  // Never called: the frame's modes do not run for a stream cipher.
  void BlockEncrypt(void*) final {}
  void BlockDecrypt(void*) final {}

 private:
  void Stream(void* Data, uint32_t Size, bool Encrypting);
};

}  // namespace qz
