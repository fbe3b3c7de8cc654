// Keyed digests and password-based key derivation over the library's digests: HMAC (RFC 2104),
// PBKDF2 (RFC 8018, 5.2) and the derivation of `openssl enc` (EVP_BytesToKey: D_i = H(D_{i-1} ||
// password || salt), each hashed `count` times, concatenated until key and IV are filled).
//
// The digest is named by a digest component (its class, and for MDx its ObjectID, pick the
// algorithm; the component itself is only read, through a context of its own). Over the
// library's Merkle–Damgård digests the inner and outer states are keyed once, so each further
// message (and each PBKDF2 iteration) costs two compressions of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "digest/QZDigest.h"

namespace qz {

namespace md {
struct Engine;
}

// An HMAC key prepared for one digest algorithm: the plain core under TQZ_HMAC and PBKDF2.
class THMACKey final {
 public:
  THMACKey(const TQZ_Digest& Digest, const void* Key, size_t KeyLen);
  ~THMACKey();
  THMACKey(const THMACKey&) = delete;
  THMACKey& operator=(const THMACKey&) = delete;

  uint32_t DigestByteLen() const { return digestBytes_; }
  uint32_t BlockByteLen() const { return blockBytes_; }
  // The MAC of `size` bytes at `data` (a null `data` is the empty message) into DigestByteLen
  // bytes at `out`.
  void Mac(const void* data, size_t size, uint8_t* out) const;

 private:
  friend std::string PBKDF2(const TQZ_Digest&, const std::string&, const std::string&, uint32_t, uint32_t);
  const md::Engine* engine_;  // null: a digest off the engine (MD2), through its context
  uint32_t blockBytes_, digestBytes_;
  alignas(8) uint8_t inner_[64], outer_[64];  // the keyed states
  std::unique_ptr<TDigestContext> context_;   // the HMAC context when there is no engine
};

// HMAC as an incremental context over any digest component's own context (a digest whose
// block length its context states), for the frame's stream and file forms.
std::unique_ptr<TDigestContext> NewHMACContext(const TQZ_Digest& Digest, const std::string& Key);

// HMAC of Data under Key, as bytes.
std::string HMACBytes(const TQZ_Digest& Digest, const std::string& Key, const std::string& Data);

// PBKDF2 with HMAC over Digest: KeyByteLen bytes. Iterations of 0 count as 1, as in RFC 8018
// (c is a positive integer). Raises ErrorCipher for a key length past (2^32 - 1) blocks.
std::string PBKDF2(const TQZ_Digest& Digest, const std::string& Password, const std::string& Salt, uint32_t Iterations,
                   uint32_t KeyByteLen);

// `openssl enc`'s key and IV derivation (EVP_BytesToKey): the salt is empty or eight bytes (only
// its first eight are used, as OpenSSL does), Count >= 1.
struct TDerivedKey {
  std::string Key, IV;
};
TDerivedKey BytesToKey(const TQZ_Digest& Digest, const std::string& Password, const std::string& Salt, uint32_t Count,
                       uint32_t KeyByteLen, uint32_t IVByteLen);

// The HMAC component: the digest frame's forms (buffer, string, hex string, lines, stream, file,
// GetDigestHex, events) compute the MAC under the key with the referenced digest.
class TQZ_HMAC final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_HMAC)
 public:
  explicit TQZ_HMAC(TComponent* AOwner);
  ~TQZ_HMAC() override;

  // Digest: the digest component whose algorithm is keyed; a reference, never owned, cleared
  // when that component is destroyed. Published, persisted by name; default none. A calculation
  // without one raises sHMACNeedsDigest. DigestByteLen follows it. A reference that leads back to
  // this component (itself, or an HMAC keyed over it) leaves the property empty.
  TQZ_Digest* GetDigestComponent() const { return digest_; }
  void SetDigestComponent(TQZ_Digest* Value);

  // KeyHexStr: the key as upper-case hex, persisted when not empty (as the symmetric ciphers'
  // key is); any length, the empty key included. KeyText: the same bytes as a byte string, not
  // persisted. Invalid hex raises the conversion error and keeps the old key.
  std::string GetKeyHexStr() const;
  void SetKeyHexStr(const std::string& Value);
  std::string GetKeyText() const { return key_; }
  void SetKeyText(const std::string& Value);

  const void* GetDigest() const override { return mac_; }
  // Raises sHMACNeedsDigest without a digest.
  std::unique_ptr<TDigestContext> NewDigestContext() const override;

  // Fired after the key changes.
  TNotifyEvent OnChangeKey;

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetKey(std::string Value);
  void DropKeyed() { keyed_.reset(); }
  TQZ_Digest* digest_ = nullptr;
  std::string key_;
  // The key prepared for the digest's algorithm, kept across calls while neither changes: at a
  // short message the preparation (two compressions and the pads) costs as much as the MAC.
  // Kept only over the library's engines, whose algorithm is known here; a digest off them (MD2,
  // another HMAC whose key may change behind this one's back) is prepared at every call.
  std::unique_ptr<THMACKey> keyed_;
  const md::Engine* keyedEngine_ = nullptr;
  // The digest's dynamic type when that alone fixes its engine (every kind but MDX, whose
  // version chooses the algorithm): the same type at the next call needs no lookup.
  const std::type_info* keyedType_ = nullptr;
  uint8_t mac_[64] = {};
};

}  // namespace qz
