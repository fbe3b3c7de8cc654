// The block-cipher engine as the ciphers' components derive from it: a cipher keeps its
// expanded key as a typed value (`Key`, a trivially copyable struct whose bytes are what
// GetExtKeyHexStr shows) and hands the engine a table of its block functions and modes. The
// table, the modes and how the typed key becomes the frame's expanded key are the library's own
// (symmetric/internal/BlockEngine.h); nothing here is for an application to call.
#pragma once

#include <cstdint>
#include <type_traits>

#include "symmetric/QZSymmCrypto.h"

namespace qz {

template <typename Key>
struct TBlockOps;

// A cipher over the frame whose expanded key is the typed value `Key`: the frame's expanded key
// is the first CalcExtKeyByteLen() bytes of it (all of it unless the cipher says otherwise).
template <typename Key>
class TKeyedCipher : public TQZ_SymmCryptography {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_standard_layout_v<Key>);

 public:
  ~TKeyedCipher() override;

 protected:
  explicit TKeyedCipher(TComponent* AOwner);
  uint32_t CalcExtKeyByteLen() const override;
  const Key& TypedKey() const { return key_; }
  Key& MutableTypedKey() { return key_; }

 private:
  Key key_{};
};

// A block cipher: the frame's block contract, its block length and its modes come from the
// cipher's table. A cipher with several forms (DES: single, triple, multiple) picks its table
// when it expands the key; every form has the same block length.
template <typename Key>
class TBlockCipher : public TKeyedCipher<Key> {
 protected:
  TBlockCipher(TComponent* AOwner, const TBlockOps<Key>& Ops);
  void SetBlockOps(const TBlockOps<Key>& Ops);
  void BlockEncrypt(void* Block) final;
  void BlockDecrypt(void* Block) final;
  void RunModes(const uint8_t* In, uint8_t* Out, uint32_t Size, uint8_t* R, bool Encrypting) final;
  bool ModesRunApart() const final;

 private:
  const TBlockOps<Key>* ops_;
};

// Each cipher's engine is compiled once, with the cipher (QZ_BLOCK_CIPHER_ENGINE in its source).
#define QZ_EXTERN_BLOCK_CIPHER(Key)        \
  extern template class TKeyedCipher<Key>; \
  extern template class TBlockCipher<Key>

}  // namespace qz
