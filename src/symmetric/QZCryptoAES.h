// AES (FIPS 197): the free functions over the expanded key and one 16-byte block, the switch
// between the processor's AES instructions and the constant-time code, and the component.
#pragma once

#include <cstdint>

#include "core/QZOIDNames.h"
#include "symmetric/QZBlockCipher.h"

namespace qz {

// The expanded key: the Nr + 1 round keys of the cipher (FIPS 197 5.2) as the bytes of the
// state they are added to, then the round keys of the equivalent inverse cipher (5.3.5) in the
// order decryption uses them, then Nr (10, 12 or 14). Round keys past Nr are zero.
struct AESExtendedKey {
  alignas(16) uint8_t Enc[15][16];
  alignas(16) uint8_t Dec[15][16];
  uint32_t Rounds;
  uint8_t Unused[12];
};
static_assert(sizeof(AESExtendedKey) == 496);

// KeyByteLen is 16, 24 or 32 (AES-128, -192, -256); nothing else is looked at.
void AESKeySetup(const void* Key, uint32_t KeyByteLen, AESExtendedKey& ExtKey);
// One block in place.
void AESBlockEncrypt(const AESExtendedKey& ExtKey, void* Data);
void AESBlockDecrypt(const AESExtendedKey& ExtKey, void* Data);
// `Blocks` consecutive blocks in place, each on its own (ECB), several at a time.
void AESEncryptBlocks(const AESExtendedKey& ExtKey, void* Data, uint32_t Blocks);
void AESDecryptBlocks(const AESExtendedKey& ExtKey, void* Data, uint32_t Blocks);

// Whether the processor has the AES instructions; whether they are used (the default where they
// exist). Without them every path is the constant-time code: the vector-permute rounds (on AVX2,
// two blocks a register, where the processor has it), or plain C++ where it lacks SSSE3. The switch masks the feature
// process-wide (see core/internal/CpuFeatures.h), so it is for start-up and benchmarks, not while another thread runs
// the library.
bool AESHardwareAvailable();
void AESUseHardware(bool use);  // no effect when the hardware path is unavailable
bool AESUsingHardware();
// The name of the path the next operation takes: "VAES", "AES-NI", "vector-permute AVX2",
// "vector-permute", "portable".
const char* AESPathName();

QZ_EXTERN_BLOCK_CIPHER(AESExtendedKey);

// AES in the block-cipher frame: 16-byte blocks; keys of 16, 24 or 32 bytes, whose length
// chooses AES-128, AES-192 or AES-256 (another length is the frame's key error). The created
// component carries the identifier of AES-128-CBC; one created from the registry carries the one
// asked for (AES-128, -192 or -256 in CBC: 2.16.840.1.101.3.4.1.2, .22, .42). One component
// used from two threads at once is the caller's business.
class TQZ_AESCryptography final : public TBlockCipher<AESExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_AESCryptography)
 public:
  explicit TQZ_AESCryptography(TComponent* AOwner);
  uint32_t GetKeyMinByteLen() const override { return 16; }
  uint32_t GetKeyMaxByteLen() const override { return 32; }
  void GetKeyByteLenRange(uint32_t& Min, uint32_t& Max) const override;

  // Published, persisted with default 0: the key size in bits the component takes. 0 takes any
  // of the three, the key's length choosing; 128, 192 or 256 takes that size only (a key of
  // another length is refused with sInvalidKeySize), for callers that name the size, as
  // "aes-128" does. Any other value raises sAESInvalidKeyBits and changes nothing. A set key of
  // another size is cleared.
  uint32_t GetKeyBits() const { return keyBits_; }
  void SetKeyBits(uint32_t Value);

 protected:
  // 16, 24 or 32 bytes: a 20-byte key is refused here, naming the lengths taken.
  void DoValidateKey(const void* Key, uint32_t KeyByteLen) override;
  void DoExpandKey() override;

 private:
  uint32_t keyBits_ = 0;
};

inline constexpr const char* kOIDAES128CBC = OIDOf("aes128-CBC");  // 2.16.840.1.101.3.4.1.2
inline constexpr const char* kOIDAES192CBC = OIDOf("aes192-CBC");  // .22
inline constexpr const char* kOIDAES256CBC = OIDOf("aes256-CBC");  // .42

}  // namespace qz
