// The block-cipher engine: what turns a cipher's key schedule and block functions into a
// component of the symmetric frame.
//
// A cipher keeps its expanded key as a typed value (`Key`, a trivially copyable struct whose
// bytes are what GetExtKeyHexStr shows) and describes itself by one TBlockOps table: its
// one-block functions, which the frame's block-by-block path calls when block events are
// assigned, and the four modes over whole data, which the frame calls otherwise. The table is
// made once per cipher from its block functions (symmetric/internal/BlockModes.h), so the modes
// are written once and every cipher runs them with its rounds inlined. A cipher's component
// then holds only its key limits, its properties and its key expansion.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/SecureMem.h"
#include "symmetric/QZSymmCrypto.h"

namespace qz {

// A cipher over the frame whose expanded key is the typed value `Key`: the frame's expanded key
// is the first CalcExtKeyByteLen() bytes of it (all of it unless the cipher says otherwise).
template <typename Key>
class TKeyedCipher : public TQZ_SymmCryptography {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_standard_layout_v<Key>);

 public:
  explicit TKeyedCipher(TComponent* AOwner) : TQZ_SymmCryptography(AOwner) {
    LendExtKeyStorage(&key_, sizeof key_);
  }
  ~TKeyedCipher() override { ReleaseExtKeyStorage(); }

 protected:
  uint32_t CalcExtKeyByteLen() const override { return sizeof(Key); }
  const Key& TypedKey() const { return key_; }
  Key& MutableTypedKey() { return key_; }

 private:
  Key key_{};
};

// The last expansion of a key and what it was made from. The frame expands the key again at
// the start of every operation, so that the expanded key is always the schedule of the current
// key and properties; a cipher whose schedule costs as much as a short message keeps its last
// result here and copies it back while nothing the schedule reads has changed. A copy rather
// than trusting the live expanded key, which the frame wipes when the key is cleared.
// `MaxKeyBytes` is the cipher's longest user key.
template <typename Key, uint32_t MaxKeyBytes>
class TExpansionCache {
 public:
  TExpansionCache() = default;
  TExpansionCache(const TExpansionCache&) = delete;
  TExpansionCache& operator=(const TExpansionCache&) = delete;
  ~TExpansionCache() { Forget(); }

  // Drops the kept expansion and the key it was made from, as when the key is cleared.
  void Forget() {
    SecureWipe(&key_, sizeof key_);
    SecureWipe(userKey_, sizeof userKey_);
    valid_ = false;
  }

  // Leaves in Out the expansion of the Len bytes of UserKey under Settings (every property the
  // schedule reads, packed so that different settings give different values): the kept copy
  // when both are those of the last call, otherwise what Expand(Out) writes, which is then kept.
  template <typename F>
  void Expand(Key& Out, const uint8_t* UserKey, uint32_t Len, uint64_t Settings, F&& Expand) {
    if (valid_ && Len == len_ && Settings == settings_ && (Len == 0 || std::memcmp(UserKey, userKey_, Len) == 0)) {
      std::memcpy(&Out, &key_, sizeof(Key));
      return;
    }
    // The whole of the old key goes, not only the bytes a shorter new one overwrites.
    Forget();
    Expand(Out);
    if (Len > MaxKeyBytes) return;  // nothing to keep it by; the frame's checks prevent this
    std::memcpy(&key_, &Out, sizeof(Key));
    if (Len) std::memcpy(userKey_, UserKey, Len);
    len_ = Len;
    settings_ = Settings;
    valid_ = true;
  }

 private:
  Key key_;
  uint8_t userKey_[MaxKeyBytes];
  uint32_t len_ = 0;
  uint64_t settings_ = 0;
  bool valid_ = false;
};

// A cipher's block functions and modes over its typed key; see symmetric/internal/BlockModes.h.
template <typename Key>
struct TBlockOps {
  void (*Encrypt)(const Key& K, void* Block);
  void (*Decrypt)(const Key& K, void* Block);
  // The frame's mode over Size bytes from In to Out from the register R (BlockBytes bytes). In
  // and Out are the same bytes, except that CFB encryption and OFB also take them apart (every
  // mode, with RunsApart).
  void (*Run)(const Key& K, TCipherMode Mode, bool Encrypting, const uint8_t* In, uint8_t* Out, uint32_t Size,
              uint8_t* R);
  // The block length, the frame's BlockByteLen: 8 for the 64-bit ciphers, 16 for AES.
  uint32_t BlockBytes = 8;
  // Whether Run takes In and Out apart in every mode (and copies a partial block ECB and CBC
  // leave), so that the frame need not copy the message into the result first.
  bool RunsApart = false;
};

// A block cipher: the frame's block contract, its block length and its modes come from `Ops`.
// A cipher with several forms (DES: single, triple, multiple) picks its table when it expands
// the key, with SetBlockOps; every form has the same block length.
template <typename Key>
class TBlockCipher : public TKeyedCipher<Key> {
 public:
  TBlockCipher(TComponent* AOwner, const TBlockOps<Key>& Ops) : TKeyedCipher<Key>(AOwner), ops_(&Ops) {
    this->SetBlockByteLen(Ops.BlockBytes);
  }

 protected:
  void SetBlockOps(const TBlockOps<Key>& Ops) {
    assert(Ops.BlockBytes == ops_->BlockBytes && Ops.RunsApart == ops_->RunsApart);
    ops_ = &Ops;
  }
  void BlockEncrypt(void* Block) final { ops_->Encrypt(this->TypedKey(), Block); }
  void BlockDecrypt(void* Block) final { ops_->Decrypt(this->TypedKey(), Block); }
  void RunModes(const uint8_t* In, uint8_t* Out, uint32_t Size, uint8_t* R, bool Encrypting) final {
    ops_->Run(this->TypedKey(), this->GetCipherMode(), Encrypting, In, Out, Size, R);
  }
  bool ModesRunApart() const final { return ops_->RunsApart; }

 private:
  const TBlockOps<Key>* ops_;
};

}  // namespace qz
