/*
 * Keys a digest in two ways. THMACContext feeds the two pads through ordinary digest contexts,
 * while THMACKey, where the digest has an engine, compresses each pad once and starts each message
 * from the two saved states; without an engine it wraps a THMACContext. HMACBytes, PBKDF2 and the
 * component's buffer calculation go through THMACKey, and NewDigestContext hands out a
 * THMACContext for data fed in pieces. BytesToKey uses no HMAC, only a plain digest context.
 * TQZ_HMAC keeps its THMACKey between calls, so a change of key or digest has to drop it.
 */
#include "digest/QZHMAC.h"

#include <algorithm>
#include <cstring>

#include "coding/QZUtils.h"
#include "core/QZResStr.h"
#include "digest/QZDigestMDX.h"
#include "digest/internal/DigestUnits.h"
#include "digest/internal/QZDigestEngines.h"
#include "framework/SecureMem.h"

namespace qz {

namespace {

void Wipe(void* p, size_t n) { SecureWipe(p, n); }
void Wipe(std::string& s) { SecureWipe(s); }

}  // namespace

// ---- HMAC (RFC 2104, 2) --------------------------------------------------------------------

namespace {

// The key as RFC 2104 uses it: replaced by its digest when longer than a block, then XORed into
// the two pads.
void Pads(std::string key, TDigestContext& hash, std::string& ipad, std::string& opad) {
  const size_t B = hash.BlockByteLen();
  // Strictly longer: with a 64-byte block a 64-byte key is used as it is and a 65-byte key is
  // hashed. The hashing borrows the caller's context, which therefore has to be started again
  // before it takes a message.
  if (key.size() > B) {
    hash.Start();
    hash.Update(key.data(), key.size());
    Wipe(key);
    key = hash.Finish();
  }
  ipad.assign(B, '\x36');
  opad.assign(B, '\x5c');
  // Pad bytes past the end of the key keep 0x36 and 0x5c, which equals XORing with the zeros RFC
  // 2104 appends to a short key.
  for (size_t i = 0; i < key.size(); ++i) {
    ipad[i] = static_cast<char>(ipad[i] ^ key[i]);
    opad[i] = static_cast<char>(opad[i] ^ key[i]);
  }
  Wipe(key);
}

class THMACContext final : public TDigestContext {
 public:
  THMACContext(const TQZ_Digest& Digest, const std::string& Key)
      : inner_(Digest.NewDigestContext()), outer_(Digest.NewDigestContext()) {
    Pads(Key, *inner_, ipad_, opad_);
    Start();
  }
  // XORing a pad with its constant gives the key back, so the pads are as secret as the key
  // itself.
  ~THMACContext() override {
    Wipe(ipad_);
    Wipe(opad_);
  }
  void Start() override {
    inner_->Start();
    inner_->Update(ipad_.data(), ipad_.size());
  }
  void Update(const void* Data, size_t Size) override { inner_->Update(Data, Size); }
  // The inner digest becomes the message of the outer hash, after the outer pad. The closing Start
  // feeds the inner pad again, so the next Update begins a new message under the same key; without
  // it that message would be hashed unkeyed.
  void Finish(void* Digest) override {
    std::string d = inner_->Finish();
    outer_->Start();
    outer_->Update(opad_.data(), opad_.size());
    outer_->Update(d.data(), d.size());
    outer_->Finish(Digest);
    Wipe(d);
    Start();
  }
  using TDigestContext::Finish;
  size_t DigestByteLen() const override { return outer_->DigestByteLen(); }
  size_t BlockByteLen() const override { return inner_->BlockByteLen(); }

 private:
  std::unique_ptr<TDigestContext> inner_, outer_;
  std::string ipad_, opad_;
};

}  // namespace

std::unique_ptr<TDigestContext> NewHMACContext(const TQZ_Digest& Digest, const std::string& Key) {
  return std::make_unique<THMACContext>(Digest, Key);
}

THMACKey::THMACKey(const TQZ_Digest& Digest, const void* Key, size_t KeyLen) : engine_(md::EngineOf(Digest)) {
  if (Key == nullptr) KeyLen = 0;
  // Without an engine there are no raw states to save, so the work is left to a context and inner_
  // and outer_ stay unused. The lengths then come from that context.
  if (engine_ == nullptr) {
    std::string key(static_cast<const char*>(Key), KeyLen);
    const TWipeOnExit wipeKey(key);
    context_ = NewHMACContext(Digest, key);
    blockBytes_ = static_cast<uint32_t>(context_->BlockByteLen());
    digestBytes_ = static_cast<uint32_t>(context_->DigestByteLen());
    return;
  }
  blockBytes_ = engine_->blockBytes;
  digestBytes_ = engine_->digestBytes;
  // RFC 2104, 2: a key longer than a block is replaced by its digest; the pads are laid out on the
  // stack, since a new key per message (PBKDF2's password, a MAC per record) is a common use.
  alignas(8) uint8_t pad[128] = {};
  // The digest lands at the start of the zeroed pad, so the bytes after it are already the zero
  // fill of a short key.
  if (KeyLen > blockBytes_) {
    alignas(8) uint8_t state[md::Engine::kMaxStateBytes];
    engine_->init(state);
    engine_->finish(state, 0, Key, KeyLen, pad);
    Wipe(state, sizeof state);
  } else if (KeyLen != 0) {
    std::memcpy(pad, Key, KeyLen);
  }
  for (uint32_t i = 0; i < blockBytes_; ++i) pad[i] ^= 0x36;
  engine_->init(inner_);
  engine_->compress(inner_, pad, 1);
  // Turns the inner pad into the outer one in place, since the 0x36 cancels out: a key byte 0x01
  // was 0x37 and becomes 0x37 ^ 0x6a = 0x5d, which is 0x01 ^ 0x5c.
  for (uint32_t i = 0; i < blockBytes_; ++i) pad[i] ^= 0x36 ^ 0x5c;
  engine_->init(outer_);
  engine_->compress(outer_, pad, 1);
  Wipe(pad, sizeof pad);
}

// The two keyed states are enough to compute MACs without the key, so they are wiped like one.
THMACKey::~THMACKey() {
  Wipe(inner_, sizeof inner_);
  Wipe(outer_, sizeof outer_);
}

// With an engine the saved states are only read. Without one the call restarts and advances the
// shared context although the method is const, so such calls on one object must not overlap.
void THMACKey::Mac(const void* data, size_t size, uint8_t* out) const {
  if (data == nullptr) size = 0;
  if (engine_ == nullptr) {
    context_->Start();
    context_->Update(data, size);
    context_->Finish(out);
    return;
  }
  engine_->mac(inner_, outer_, data, size, out);
}

std::string HMACBytes(const TQZ_Digest& Digest, const std::string& Key, const std::string& Data) {
  const THMACKey k(Digest, Key.data(), Key.size());
  std::string out(k.DigestByteLen(), '\0');
  k.Mac(Data.data(), Data.size(), reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// ---- PBKDF2 (RFC 8018, 5.2) -------------------------------------------------------------------

std::string PBKDF2(const TQZ_Digest& Digest, const std::string& Password, const std::string& Salt, uint32_t Iterations,
                   uint32_t KeyByteLen) {
  const THMACKey prf(Digest, Password.data(), Password.size());
  const uint32_t hLen = prf.DigestByteLen();
  if (Iterations == 0) Iterations = 1;
  // Rounds up to whole digests: 48 bytes from a 32-byte digest give (48 + 31) / 32 = 2 blocks. A
  // length of 0 gives no blocks and an empty result.
  const uint64_t blocks = (static_cast<uint64_t>(KeyByteLen) + hLen - 1) / hLen;
  if (blocks > 0xFFFFFFFFu) throw ErrorCipher("derived key too long");  // RFC 8018, 5.2 step 1

  const md::Engine* e = prf.engine_;
  std::string out;
  // Reserving the full size keeps the appends from reallocating and leaving copies of derived key
  // in released memory.
  out.reserve(blocks * hLen);
  std::string salted = Salt + std::string(4, '\0');
  uint8_t t[64], u[64];
  for (uint32_t i = 1; i <= blocks; ++i) {
    // The block number follows the salt as four big-endian bytes, counting from 1: block 258 ends
    // in 00 00 01 02.
    for (int b = 0; b < 4; ++b) salted[Salt.size() + b] = static_cast<char>(i >> (24 - 8 * b));
    prf.Mac(salted.data(), salted.size(), u);
    std::memcpy(t, u, hLen);
    if (e != nullptr && Iterations > 1) {
      // Every later U is the MAC of hLen bytes: one block each for the inner and outer hash, whose
      // padding and length stay the same, so both blocks are laid out once and only the digest
      // bytes at their start change (written straight from the states).
      const uint32_t B = e->blockBytes;
      alignas(16) uint8_t blk[128] = {};
      blk[hLen] = 0x80;
      // The length counts the pad block already compressed into the saved state. With a 64-byte
      // block and a 32-byte digest it is (64 + 32) * 8 = 768 = 0x300, so a big-endian hash gets 03
      // at byte 62 and 00 at byte 63.
      const uint64_t bits = (static_cast<uint64_t>(B) + hLen) * 8;
      for (int b = 0; b < 8; ++b) {
        const uint8_t v = static_cast<uint8_t>(bits >> (8 * b));
        if (e->bigEndian)
          blk[B - 1 - b] = v;
        else
          blk[B - 8 + b] = v;
      }
      std::memcpy(blk, u, hLen);
      alignas(8) uint8_t keyed[md::Engine::kMaxStateBytes];
      const size_t stateBytes = md::Engine::kMaxStateBytes;
      for (uint32_t j = 1; j < Iterations; ++j) {
        // Compressing overwrites the state, so each half starts from a fresh copy of the keyed
        // one. The inner digest replaces the start of blk and is the outer hash's input; the outer
        // digest replaces it in turn and is both this U and the next round's input.
        std::memcpy(keyed, prf.inner_, stateBytes);
        e->compress(keyed, blk, 1);
        e->output(keyed, blk);
        std::memcpy(keyed, prf.outer_, stateBytes);
        e->compress(keyed, blk, 1);
        e->output(keyed, blk);
        for (uint32_t b = 0; b < hLen; ++b) t[b] ^= blk[b];
      }
      Wipe(keyed, sizeof keyed);
      Wipe(blk, sizeof blk);
    } else {
      // Also reached with a single iteration, where the loop does nothing and the block is just
      // the first U. Mac may write over its own input because it has read all of it before the
      // output is stored.
      for (uint32_t j = 1; j < Iterations; ++j) {
        prf.Mac(u, hLen, u);
        for (uint32_t b = 0; b < hLen; ++b) t[b] ^= u[b];
      }
    }
    out.append(reinterpret_cast<const char*>(t), hLen);
  }
  Wipe(t, sizeof t);
  Wipe(u, sizeof u);
  Wipe(salted);
  // Cuts the unused end of the last block: 48 of 64 bytes in the example above.
  out.resize(KeyByteLen);
  return out;
}

// ---- EVP_BytesToKey -----------------------------------------------------------------------------

TDerivedKey BytesToKey(const TQZ_Digest& Digest, const std::string& Password, const std::string& Salt, uint32_t Count,
                       uint32_t KeyByteLen, uint32_t IVByteLen) {
  std::unique_ptr<TDigestContext> hash = Digest.NewDigestContext();
  const std::string salt = Salt.substr(0, 8);
  std::string material, d;
  if (Count == 0) Count = 1;
  while (material.size() < static_cast<size_t>(KeyByteLen) + IVByteLen) {
    // On the first round d is empty, so D_1 is the hash of password and salt alone. No Start is
    // called between hashes: the loop relies on Finish leaving the context ready for a new
    // message.
    hash->Update(d.data(), d.size());
    hash->Update(Password.data(), Password.size());
    hash->Update(salt.data(), salt.size());
    Wipe(d);
    d = hash->Finish();
    // The first hash counts as one of Count, so a Count of 1 adds none here.
    for (uint32_t i = 1; i < Count; ++i) {
      hash->Update(d.data(), d.size());
      Wipe(d);
      d = hash->Finish();
    }
    // Grown by hand, so that no shorter copy of the material is released unwiped.
    if (material.capacity() < material.size() + d.size()) {
      std::string bigger;
      // Leaves room for key, IV and one digest more. The loop stops once key and IV are filled, so
      // the material cannot outgrow that.
      bigger.reserve(std::max<size_t>(2 * material.capacity(), static_cast<size_t>(KeyByteLen) + IVByteLen + d.size()));
      bigger = material;
      Wipe(material);
      material.swap(bigger);
    }
    material += d;
  }
  // The IV continues where the key ends: a 32-byte key and 16-byte IV over a 16-byte digest take
  // three rounds, the third being the IV.
  TDerivedKey r{material.substr(0, KeyByteLen), material.substr(KeyByteLen, IVByteLen)};
  Wipe(material);
  Wipe(d);
  return r;
}

// ---- The component -----------------------------------------------------------------------------

QZ_IMPLEMENT_COMPONENT(TQZ_HMAC, TQZ_Digest) {
  using T = TQZ_HMAC;
  b.Component("Digest", &T::GetDigestComponent, &T::SetDigestComponent).Doc =
      "The digest component whose algorithm is keyed (a reference, not owned). Default none.";
  b.String("KeyHexStr", &T::GetKeyHexStr, &T::SetKeyHexStr, "").Doc =
      "The key as upper-case hex; any length. Persisted when not empty.";
  b.String("KeyText", &T::GetKeyText, &T::SetKeyText, "", false).Doc = "The key as raw bytes. Not persisted.";
  b.Event("OnChangeKey", &T::OnChangeKey);
}

TQZ_HMAC::TQZ_HMAC(TComponent* AOwner) : TQZ_Digest(AOwner) { GetAbout().SetProductName("HMAC"); }

TQZ_HMAC::~TQZ_HMAC() {
  Wipe(key_);
  Wipe(mac_, sizeof mac_);
}

// The walk ends because each link was set through this same check, so no existing chain is
// circular. A refused Value goes on as null, which also releases the digest referenced before.
void TQZ_HMAC::SetDigestComponent(TQZ_Digest* Value) {
  // A chain of HMACs that leads back to this one has no algorithm (and would recurse without end).
  for (const TQZ_Digest* d = Value; d != nullptr;) {
    if (d == this) {
      Value = nullptr;
      break;
    }
    const auto* h = dynamic_cast<const TQZ_HMAC*>(d);
    d = h ? h->digest_ : nullptr;
  }
  if (digest_ == Value) return;
  if (digest_) digest_->RemoveFreeNotification(this);
  // Only the prepared key has to go. The remembered engine and type may stay, as they record which
  // engine a type uses, not which component was referenced.
  DropKeyed();
  digest_ = Value;
  if (digest_) {
    digest_->FreeNotification(this);
    SetDigestByteLen(digest_->GetDigestByteLen());
  }
}

// Clears the reference while the digest is being destroyed, so that no later calculation follows a
// dangling pointer.
void TQZ_HMAC::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == digest_) {
    DropKeyed();
    digest_ = nullptr;
  }
  TQZ_Digest::Notification(AComponent, Operation);
}

std::string TQZ_HMAC::GetKeyHexStr() const { return BytesToHexStr(key_.data(), static_cast<int32_t>(key_.size())); }

// Decodes into a local string first, so a conversion error leaves the current key and its prepared
// form untouched.
void TQZ_HMAC::SetKeyHexStr(const std::string& Value) {
  std::string bytes(static_cast<size_t>(HexStrNeedsBytes(Value)), '\0');
  HexStrToBytes(Value, bytes.data());
  SetKey(std::move(bytes));
}

void TQZ_HMAC::SetKeyText(const std::string& Value) { SetKey(Value); }

void TQZ_HMAC::SetKey(std::string Value) {
  DropKeyed();
  // The old bytes are wiped before the assignment can release their buffer. Moving a short string
  // may copy its characters, so the parameter is wiped too.
  Wipe(key_);
  key_ = std::move(Value);
  Wipe(Value);
  if (OnChangeKey) OnChangeKey(this);
}

void TQZ_HMAC::DoCalcDigest(const void* Data, uint32_t DataSize) {
  if (digest_ == nullptr) Error(sHMACNeedsDigest, {GetName()});
  // An MDx digest changes its algorithm with its ObjectID, so the engine is asked again each time.
  const std::type_info& type = typeid(*digest_);
  const md::Engine* engine = &type == keyedType_ ? keyedEngine_ : md::EngineOf(*digest_);
  // A different engine means the algorithm changed, as when an MDx component gets another
  // ObjectID, and the prepared key no longer fits. With no engine nothing is kept.
  if (engine == nullptr || engine != keyedEngine_) DropKeyed();
  std::unique_ptr<THMACKey> fresh;
  const THMACKey* k = keyed_.get();
  if (k == nullptr) {
    fresh = std::make_unique<THMACKey>(*digest_, key_.data(), key_.size());
    k = fresh.get();
    if (engine != nullptr) {
      // The move hands over ownership without moving the object, so k stays valid. Without an
      // engine, fresh keeps the key alive until this call returns.
      keyed_ = std::move(fresh);
      keyedEngine_ = engine;
      keyedType_ = type == typeid(TQZ_DigestMDX) ? nullptr : &type;
    }
  }
  // Mac reads all of Data before it writes, so a MAC of the component's own digest is sound.
  k->Mac(Data, DataSize, mac_);
  // Set again at each calculation, since the referenced digest's algorithm, and with it the
  // length, may have changed since it was assigned.
  SetDigestByteLen(static_cast<int32_t>(k->DigestByteLen()));
}

// The context gets digest contexts and pads of its own, so a later change of this component's key
// or digest does not reach it.
std::unique_ptr<TDigestContext> TQZ_HMAC::NewDigestContext() const {
  if (digest_ == nullptr) Error(sHMACNeedsDigest, {GetName()});
  return NewHMACContext(*digest_, key_);
}

void InitializeHMACUnit() { RegisterClass(TQZ_HMAC::StaticClass()); }

}  // namespace qz
