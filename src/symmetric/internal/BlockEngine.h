// The block-cipher engine's inside: the table a cipher describes itself by, and the engine's
// members over it. A cipher's source includes this (through BlockModes.h for the 8-byte ciphers)
// and instantiates its engine there once with QZ_BLOCK_CIPHER_ENGINE(Key); its public header
// says QZ_EXTERN_BLOCK_CIPHER(Key), so that nothing else compiles it.
//
// The typed key is lent to the frame as the storage of its expanded key: the frame wipes it
// where it would release its own, and the modes read the key where the cipher keeps it, with no
// copy and no indirection.
#pragma once

#include <cassert>
#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// A cipher's block functions and modes over its typed key; see symmetric/internal/BlockModes.h.
template <typename Key>
struct TBlockOps {
  void (*Encrypt)(const Key& K, void* Block);
  void (*Decrypt)(const Key& K, void* Block);
  // The frame's mode over Size bytes from In to Out from the register R (BlockBytes bytes), which
  // is left as the next piece needs it when Size is whole blocks (the frame's RunModes contract).
  // In and Out are the same bytes, except that CFB encryption, OFB and CTR also take them apart
  // (every mode, with RunsApart).
  void (*Run)(const Key& K, TCipherMode Mode, bool Encrypting, const uint8_t* In, uint8_t* Out, uint32_t Size,
              uint8_t* R);
  // The block length, the frame's BlockByteLen: 8 for the 64-bit ciphers, 16 for AES.
  uint32_t BlockBytes = 8;
  // Whether Run takes In and Out apart in every mode (and copies a partial block ECB and CBC
  // leave), so that the frame need not copy the message into the result first.
  bool RunsApart = false;
};

template <typename Key>
TKeyedCipher<Key>::TKeyedCipher(TComponent* AOwner) : TQZ_SymmCryptography(AOwner) {
  LendExtKeyStorage(&key_, sizeof key_);
}

template <typename Key>
TKeyedCipher<Key>::~TKeyedCipher() {
  ReleaseExtKeyStorage();
}

template <typename Key>
uint32_t TKeyedCipher<Key>::CalcExtKeyByteLen() const {
  return sizeof(Key);
}

template <typename Key>
TBlockCipher<Key>::TBlockCipher(TComponent* AOwner, const TBlockOps<Key>& Ops) : TKeyedCipher<Key>(AOwner), ops_(&Ops) {
  this->SetBlockByteLen(Ops.BlockBytes);
  // The schedule is a function of the key and of properties whose setters say when they change.
  this->KeepExpansion();
}

template <typename Key>
void TBlockCipher<Key>::SetBlockOps(const TBlockOps<Key>& Ops) {
  assert(Ops.BlockBytes == ops_->BlockBytes && Ops.RunsApart == ops_->RunsApart);
  ops_ = &Ops;
}

template <typename Key>
void TBlockCipher<Key>::BlockEncrypt(void* Block) {
  ops_->Encrypt(this->TypedKey(), Block);
}

template <typename Key>
void TBlockCipher<Key>::BlockDecrypt(void* Block) {
  ops_->Decrypt(this->TypedKey(), Block);
}

template <typename Key>
void TBlockCipher<Key>::RunModes(const uint8_t* In, uint8_t* Out, uint32_t Size, uint8_t* R, bool Encrypting) {
  ops_->Run(this->TypedKey(), this->GetCipherMode(), Encrypting, In, Out, Size, R);
}

template <typename Key>
bool TBlockCipher<Key>::ModesRunApart() const {
  return ops_->RunsApart;
}

}  // namespace qz

#define QZ_BLOCK_CIPHER_ENGINE(Key) \
  template class TKeyedCipher<Key>; \
  template class TBlockCipher<Key>
