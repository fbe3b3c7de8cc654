#include "symmetric/QZSymmCrypto.h"

#include <cassert>
#include <cstring>

#include "coding/QZUtils.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"
#include "symmetric/QZPadding.h"
#include "symmetric/internal/CopyBytes.h"

namespace qz {

namespace {

// Key material is wiped before its memory is released or reused.
void Wipe(std::vector<uint8_t>& v) { SecureWipe(v); }

void AssignBytes(std::vector<uint8_t>& v, const void* data, uint32_t n) {
  std::vector<uint8_t> fresh(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
  Wipe(v);
  v.swap(fresh);
}

constexpr uint32_t kMaxBlock = 64;

void WipeBytes(uint8_t* p, size_t n) { SecureWipe(p, n); }

// CTR's counter: the B bytes of R as one big-endian number, wrapping (NIST SP 800-38A B.1).
void AddToCounter(uint8_t* R, uint32_t B, uint64_t Count) {
  for (uint32_t i = B; i-- > 0 && Count != 0;) {
    const uint64_t s = R[i] + (Count & 0xFF);
    R[i] = static_cast<uint8_t>(s);
    Count = (Count >> 8) + (s >> 8);
  }
}

}  // namespace

QZ_IMPLEMENT_ABSTRACT(TQZ_SymmCryptography, TQZ_Cryptography) {
  using T = TQZ_SymmCryptography;
  b.Enumeration("CipherMode", &T::GetCipherMode, &T::SetCipherMode, {"cmECB", "cmCBC", "cmCFB", "cmOFB", "cmCTR"},
                cmECB)
      .Doc =
      "Block mode: cmECB, cmCBC, cmCFB, cmOFB (whole-block feedback, no padding) or cmCTR (the whole "
      "block a big-endian counter from the initial vector). Default cmECB.";
  b.Enumeration("Padding", &T::GetPadding, &T::SetPadding, {"none", "pkcs7"}, padNone).Doc =
      "Padding of ECB and CBC: none (a final partial block is left as it is) or pkcs7 (RFC 5652: "
      "1 to BlockByteLen bytes added, checked and removed on decryption; needs CipherInPlace "
      "false). Default none.";
  b.String("KeyHexStr", &T::GetKeyHexStr, &T::SetKeyHexStr, "").Doc =
      "The user key as upper-case hex; empty clears it. Raises on invalid hex or a key the cipher rejects.";
  b.String("KeyText", &T::GetKeyText, &T::SetKeyText, "", false).Doc = "The user key as raw bytes. Not persisted.";
  b.String("InitVectorHexStr", &T::GetInitVectorHexStr, &T::SetInitVectorHexStr, "").Doc =
      "The initial vector as hex, any length (the modes use its first BlockByteLen bytes, zero-padded).";
  b.String("InitVectorText", &T::GetInitVectorText, &T::SetInitVectorText, "", false).Doc =
      "The initial vector as raw bytes. Not persisted.";
  b.Event("OnChangeKey", &T::OnChangeKey);
  b.Event("OnChangeInitVector", &T::OnChangeInitVector);
  b.Event("OnPostValidateKey", &T::OnPostValidateKey);
}

TQZ_SymmCryptography::TQZ_SymmCryptography(TComponent* AOwner) : TQZ_Cryptography(AOwner) {}

TQZ_SymmCryptography::~TQZ_SymmCryptography() {
  Wipe(userKey_);
  WipeExtKey();
  Wipe(initVector_);
}

void TQZ_SymmCryptography::LendExtKeyStorage(void* Storage, uint32_t Capacity) {
  assert(extKeyLen_ == 0 && Storage && Capacity);
  Wipe(ownExtKey_);
  extKey_ = static_cast<uint8_t*>(Storage);
  lentCapacity_ = Capacity;
}

void TQZ_SymmCryptography::ReleaseExtKeyStorage() {
  if (!lentCapacity_) return;
  WipeExtKey();
  extKey_ = nullptr;
  lentCapacity_ = 0;
}

// Clears the whole storage, not only the current length: a lent key may hold a longer
// expansion from before.
void TQZ_SymmCryptography::WipeExtKey() {
  if (lentCapacity_) {
    SecureWipe(extKey_, lentCapacity_);
  } else {
    Wipe(ownExtKey_);
    extKey_ = nullptr;
  }
  extKeyLen_ = 0;
  expansionCurrent_ = false;
}

void TQZ_SymmCryptography::ResizeExtKey(uint32_t Len) {
  WipeExtKey();
  if (lentCapacity_) {
    // A cipher's length never exceeds its typed key; should one ever do, fail instead of
    // writing past it.
    if (Len > lentCapacity_) Error(sInvalidKey);
  } else {
    ownExtKey_.resize(Len);
    extKey_ = ownExtKey_.data();
  }
  extKeyLen_ = Len;
}

void TQZ_SymmCryptography::SetCipherMode(TCipherMode Value) { cipherMode_ = Value; }

// ---- keys ----

void TQZ_SymmCryptography::DoValidateKey(const void* Key, uint32_t KeyByteLen) {
  if (KeyByteLen < GetKeyMinByteLen()) Error(sKeyTooShort, {KeyByteLen, GetKeyMinByteLen()});
  if (KeyByteLen > GetKeyMaxByteLen()) Error(sKeyTooLong, {KeyByteLen, GetKeyMaxByteLen()});
  if (!Key) Error(sInvalidKey);
}

void TQZ_SymmCryptography::ValidateKey(const void* Key, uint32_t KeyByteLen) {
  DoValidateKey(Key, KeyByteLen);
  if (OnPostValidateKey) {
    bool valid = true;
    OnPostValidateKey(this, Key, static_cast<int32_t>(KeyByteLen), valid);
    if (!valid) Error(sPostInvalidKey);
  }
}

void TQZ_SymmCryptography::SetUserKey(const void* Key, uint32_t KeyByteLen) {
  if (!Key) {
    Wipe(userKey_);
    WipeExtKey();
    hasKey_ = false;
    return;
  }
  ValidateKey(Key, KeyByteLen);
  AssignBytes(userKey_, Key, KeyByteLen);
  hasKey_ = true;
  UpdateKey();
  if (OnChangeKey) OnChangeKey(this);
}

void TQZ_SymmCryptography::UpdateKey() {
  const uint32_t n = CalcExtKeyByteLen();
  if (n != extKeyLen_) ResizeExtKey(n);
  expansionCurrent_ = false;  // until the expansion is complete
  DoExpandKey();
  expansionCurrent_ = true;
}

void TQZ_SymmCryptography::KeyPropertyChanged() {
  if (hasKey_) UpdateKey();
}

void TQZ_SymmCryptography::ExpandKeyNow() {
  // A property may have changed the expanded key's length while no key was set; never let the
  // expansion write past the buffer.
  if (CalcExtKeyByteLen() != extKeyLen_)
    UpdateKey();
  else
    DoExpandKey();
  expansionCurrent_ = true;
}

std::string TQZ_SymmCryptography::GetExtKeyHexStr() const {
  return BytesToHexStr(extKey_, static_cast<int32_t>(extKeyLen_));
}

std::string TQZ_SymmCryptography::GetKeyHexStr() const {
  return BytesToHexStr(userKey_.data(), static_cast<int32_t>(userKey_.size()));
}

void TQZ_SymmCryptography::SetKeyHexStr(const std::string& Value) {
  if (Value.empty()) return SetUserKey(nullptr, 0);
  std::string bytes = HexStrToStr(Value);
  const TWipeOnExit wipe(bytes);
  SetUserKey(bytes.data(), CheckedInputSize(bytes.size(), "Key too long: %u bytes"));
}

std::string TQZ_SymmCryptography::GetKeyText() const {
  return std::string(reinterpret_cast<const char*>(userKey_.data()), userKey_.size());
}

void TQZ_SymmCryptography::SetKeyText(const std::string& Value) {
  if (Value.empty()) return SetUserKey(nullptr, 0);
  SetUserKey(Value.data(), CheckedInputSize(Value.size(), "Key too long: %u bytes"));
}

void TQZ_SymmCryptography::SetInitVector(const void* IV, uint32_t IVByteLen) {
  if (!IV) IVByteLen = 0;
  AssignBytes(initVector_, IV, IVByteLen);
  if (OnChangeInitVector) OnChangeInitVector(this);
}

std::string TQZ_SymmCryptography::GetInitVectorHexStr() const {
  return BytesToHexStr(initVector_.data(), static_cast<int32_t>(initVector_.size()));
}

void TQZ_SymmCryptography::SetInitVectorHexStr(const std::string& Value) {
  if (Value.empty()) return SetInitVector(nullptr, 0);
  const std::string bytes = HexStrToStr(Value);
  SetInitVector(bytes.data(), CheckedInputSize(bytes.size(), "Initial vector too long: %u bytes"));
}

std::string TQZ_SymmCryptography::GetInitVectorText() const {
  return std::string(reinterpret_cast<const char*>(initVector_.data()), initVector_.size());
}

void TQZ_SymmCryptography::SetInitVectorText(const std::string& Value) {
  if (Value.empty()) return SetInitVector(nullptr, 0);
  SetInitVector(Value.data(), CheckedInputSize(Value.size(), "Initial vector too long: %u bytes"));
}

// ---- modes ----

TQZ_SymmCryptography::TOperationBytes TQZ_SymmCryptography::OperationBytes(void* Data, uint32_t Size, bool Encrypting) {
  return Bytes(Data, Size, Encrypting);
}

[[gnu::always_inline]] inline TQZ_SymmCryptography::TOperationBytes TQZ_SymmCryptography::Bytes(void* Data,
                                                                                                uint32_t Size,
                                                                                                bool Encrypting) {
  uint8_t* data = static_cast<uint8_t*>(Data);
  if (cipherInPlace_) return {data, data};
  uint8_t* out = (Encrypting ? EncryptedData() : DecryptedData()).Renew(Size);
  if (ModesRunApart() || cipherMode_ == cmOFB || cipherMode_ == cmCTR || (cipherMode_ == cmCFB && Encrypting))
    return {data, out};
  detail::CopyBytes(out, data, Size);
  return {out, out};
}

// The whole-buffer operation of a cipher that keeps its expansion (the engine's), its expansion
// current, no block event assigned and no padding: the general path's bytes and register, handed
// to RunModes without the steps of the piece loop, which the streams and the events need.
[[gnu::always_inline]] inline bool TQZ_SymmCryptography::RunsDirect(bool Encrypting) const {
  const bool events =
      Encrypting ? (OnBeforeEncryptBlock || OnAfterEncryptBlock) : (OnBeforeDecryptBlock || OnAfterDecryptBlock);
  return keepsExpansion_ && expansionCurrent_ && !events && !Pads();
}

[[gnu::always_inline]] inline void TQZ_SymmCryptography::CipherDirect(void* Data, uint32_t Size, bool Encrypting) {
  const TOperationBytes b = Bytes(Data, Size, Encrypting);
  uint8_t R[kMaxBlock];
  Register(R);
  RunModes(b.In, b.Out, Size, R, Encrypting);
}

void TQZ_SymmCryptography::DoEncrypt(void* Data, uint32_t Size) {
  if (RunsDirect(true)) return CipherDirect(Data, Size, true);
  if (Pads()) {
    if (cipherInPlace_) Error(sPaddingInPlace, {GetName()});
    const uint32_t pad = PKCS7PadByteLen(Size, blockByteLen_);
    if (Size > UINT32_MAX - pad) throw ErrorCipher(Format("Input too large to pad: %u bytes", {Size}));
    ExpandKeyForOperation();
    TMemoryStream& out = EncryptedData();
    out.Clear();
    out.SetSize(static_cast<int64_t>(Size) + pad);
    detail::CopyBytes(out.Memory(), static_cast<const uint8_t*>(Data), Size);
    PKCS7Fill(out.Memory() + Size, pad);
    Cipher(out.Memory(), out.Memory(), Size + pad, true);
    return;
  }
  ExpandKeyForOperation();
  const TOperationBytes b = OperationBytes(Data, Size, true);
  Cipher(b.In, b.Out, Size, true);
}

void TQZ_SymmCryptography::DoDecrypt(void* Data, uint32_t Size) {
  if (RunsDirect(false)) return CipherDirect(Data, Size, false);
  if (Pads() && cipherInPlace_) Error(sPaddingInPlace, {GetName()});
  ExpandKeyForOperation();
  const TOperationBytes b = OperationBytes(Data, Size, false);
  uint8_t* W = b.Out;
  Cipher(b.In, W, Size, false);
  if (!Pads()) return;
  uint32_t unpadded = 0;
  if (!PKCS7Check(W, Size, blockByteLen_, unpadded)) {
    // Nothing of a refused plaintext is left behind.
    TMemoryStream& out = DecryptedData();
    if (out.GetSize() != 0) SecureWipe(out.Memory(), static_cast<size_t>(out.GetSize()));
    out.Clear();
    Error(sBadPadding, {GetName()});
  }
  if (unpadded < Size) SecureWipe(W + unpadded, Size - unpadded);
  DecryptedData().SetSize(unpadded);
}

// The modes of NIST SP 800-38A with CFB and OFB feeding back whole blocks, and no padding: ECB
// and CBC leave a final partial block as it is; CFB, OFB and CTR encrypt it.
void TQZ_SymmCryptography::Cipher(const uint8_t* In, uint8_t* Out, uint32_t n, bool Encrypting) {
  uint8_t R[kMaxBlock];
  InitialRegister(R);
  CipherPiece(In, Out, n, R, Encrypting, 0);
}

// The feedback register at the start of an operation: zeros, with the first bytes of the vector
// (at most a block) copied over its beginning.
void TQZ_SymmCryptography::InitialRegister(uint8_t* R) const { Register(R); }

[[gnu::always_inline]] inline void TQZ_SymmCryptography::Register(uint8_t* R) const {
  const uint32_t B = blockByteLen_;
  assert(B > 0 && B <= kMaxBlock);
  std::memset(R, 0, kMaxBlock);
  const size_t n = initVector_.size() < B ? initVector_.size() : B;
  // The usual whole vectors as copies of a known size, which the compiler makes a move or two
  // instead of a call: this runs at every operation.
  if (n == 16)
    std::memcpy(R, initVector_.data(), 16);
  else if (n == 8)
    std::memcpy(R, initVector_.data(), 8);
  else if (n)
    std::memcpy(R, initVector_.data(), n);
}

void TQZ_SymmCryptography::CipherPiece(const uint8_t* In, uint8_t* Out, uint32_t n, uint8_t* R, bool Encrypting,
                                       uint64_t Offset) {
  const bool events =
      Encrypting ? (OnBeforeEncryptBlock || OnAfterEncryptBlock) : (OnBeforeDecryptBlock || OnAfterDecryptBlock);
  if (events) {
    if (In != Out && n) std::memcpy(Out, In, n);
    CipherBlockByBlock(Out, n, R, Encrypting, Offset);  // keeps the register itself
    return;
  }
  RunModes(In, Out, n, R, Encrypting);
}

void TQZ_SymmCryptography::RunModes(const uint8_t* In, uint8_t* Out, uint32_t Size, uint8_t* R, bool Encrypting) {
  if (In != Out && Size) std::memcpy(Out, In, Size);
  CipherBlockByBlock(Out, Size, R, Encrypting, 0);
}

// The modes as the block events see them: one block (or CFB/OFB segment) at a time, the
// events around each.
void TQZ_SymmCryptography::CipherBlockByBlock(uint8_t* W, uint32_t n, uint8_t* R, bool Encrypting, uint64_t Offset) {
  // The events' offsets count from the start of the message, in their 32-bit field.
  auto at = [Offset](uint32_t o) { return static_cast<uint32_t>(Offset + o); };
  const uint32_t B = blockByteLen_;
  const TCipherBlockEvent& before = Encrypting ? OnBeforeEncryptBlock : OnBeforeDecryptBlock;
  const TCipherBlockEvent& after = Encrypting ? OnAfterEncryptBlock : OnAfterDecryptBlock;

  switch (cipherMode_) {
    case cmECB:
      for (uint32_t o = 0; o + B <= n; o += B) {
        if (before) before(this, W + o, at(o), B);
        if (Encrypting)
          BlockEncrypt(W + o);
        else
          BlockDecrypt(W + o);
        if (after) after(this, W + o, at(o), B);
      }
      break;
    case cmCBC: {
      uint8_t T[kMaxBlock];
      for (uint32_t o = 0; o + B <= n; o += B) {
        uint8_t* blk = W + o;
        if (before) before(this, blk, at(o), B);
        if (Encrypting) {
          for (uint32_t i = 0; i < B; ++i) T[i] = blk[i] ^ R[i];
          BlockEncrypt(T);
          std::memcpy(blk, T, B);
          std::memcpy(R, T, B);
        } else {
          uint8_t C[kMaxBlock];
          std::memcpy(C, blk, B);
          std::memcpy(T, C, B);
          BlockDecrypt(T);
          for (uint32_t i = 0; i < B; ++i) blk[i] = T[i] ^ R[i];
          std::memcpy(R, C, B);
        }
        if (after) after(this, blk, at(o), B);
      }
      break;
    }
    case cmCFB:
      for (uint32_t o = 0; o < n; o += B) {
        BlockEncrypt(R);
        const uint32_t s = n - o < B ? n - o : B;
        uint8_t* seg = W + o;
        if (before) before(this, seg, at(o), s);
        if (Encrypting) {
          for (uint32_t i = 0; i < s; ++i) R[i] = seg[i] ^= R[i];
        } else {
          for (uint32_t i = 0; i < s; ++i) {
            const uint8_t c = seg[i];
            seg[i] = c ^ R[i];
            R[i] = c;
          }
        }
        if (after) after(this, seg, at(o), s);
      }
      break;
    case cmOFB:
      for (uint32_t o = 0; o < n; o += B) {
        BlockEncrypt(R);
        const uint32_t s = n - o < B ? n - o : B;
        uint8_t* seg = W + o;
        if (before) before(this, seg, at(o), s);
        for (uint32_t i = 0; i < s; ++i) seg[i] ^= R[i];
        if (after) after(this, seg, at(o), s);
      }
      break;
    case cmCTR: {
      uint8_t K[kMaxBlock];
      for (uint32_t o = 0; o < n; o += B) {
        std::memcpy(K, R, B);
        BlockEncrypt(K);
        AddToCounter(R, B, 1);
        const uint32_t s = n - o < B ? n - o : B;
        uint8_t* seg = W + o;
        if (before) before(this, seg, at(o), s);
        for (uint32_t i = 0; i < s; ++i) seg[i] ^= K[i];
        if (after) after(this, seg, at(o), s);
      }
      WipeBytes(K, sizeof K);
      break;
    }
  }
}

// ---- in pieces ----

TSymmCipherStream TQZ_SymmCryptography::StartEncrypt() {
  if (!IsReadyToEncrypt()) Error(sNotReadyToEncrypt, {GetName()});
  if (OnBeforeEncrypt) OnBeforeEncrypt(this);
  ExpandKeyForOperation();
  return TSymmCipherStream(*this, true);
}

TSymmCipherStream TQZ_SymmCryptography::StartDecrypt() {
  if (!IsReadyToDecrypt()) Error(sNotReadyToDecrypt, {GetName()});
  if (OnBeforeDecrypt) OnBeforeDecrypt(this);
  ExpandKeyForOperation();
  return TSymmCipherStream(*this, false);
}

TSymmCipherStream::TSymmCipherStream(TQZ_SymmCryptography& Cipher, bool Encrypting)
    : cipher_(&Cipher), encrypting_(Encrypting), pads_(Cipher.Pads()), block_(Cipher.BlockByteLen()) {
  static_assert(sizeof register_ == kMaxBlock);
  Cipher.InitialRegister(register_);
}

TSymmCipherStream::~TSymmCipherStream() {
  WipeBytes(register_, sizeof register_);
  WipeBytes(held_, sizeof held_);
  if (!lastOut_.empty()) WipeBytes(reinterpret_cast<uint8_t*>(lastOut_.data()), lastOut_.size());
}

bool TSymmCipherStream::LeavesPartialBlock() const { return !pads_ && cipher_->LeavesPartialBlock(); }

// Whole blocks through the cipher, in pieces its 32-bit count can state.
void TSymmCipherStream::Run(uint8_t* W, size_t Size) {
  constexpr size_t kMaxPiece = size_t{1} << 30;  // a multiple of every block length up to 64
  while (Size != 0) {
    const size_t n = Size < kMaxPiece ? Size : kMaxPiece;
    cipher_->CipherPiece(W, W, static_cast<uint32_t>(n), register_, encrypting_, offset_);
    offset_ += n;
    W += n;
    Size -= n;
  }
}

void TSymmCipherStream::Update(const void* Data, size_t Size, std::string& Out) {
  if (!pads_ || encrypting_) return Feed(Data, Size, Out);
  // The last block of a padded plaintext waits for the finish, where its padding is removed.
  const size_t at = Out.size();
  Out += lastOut_;
  Feed(Data, Size, Out);
  const size_t produced = Out.size() - at;
  const size_t keep = produced < block_ ? produced : block_;
  lastOut_.assign(Out, Out.size() - keep, keep);
  WipeBytes(reinterpret_cast<uint8_t*>(Out.data()) + Out.size() - keep, keep);
  Out.resize(Out.size() - keep);
}

void TSymmCipherStream::Feed(const void* Data, size_t Size, std::string& Out) {
  if (finished_) throw ErrorCipher("The cipher stream is finished");
  const uint8_t* in = static_cast<const uint8_t*>(Data);
  if (in == nullptr || Size == 0) return;
  if (pending_ != 0) {
    const size_t take = Size < block_ - pending_ ? Size : block_ - pending_;
    std::memcpy(held_ + pending_, in, take);
    pending_ += take;
    in += take;
    Size -= take;
    if (pending_ < block_) return;
    Run(held_, block_);
    Out.append(reinterpret_cast<const char*>(held_), block_);
    pending_ = 0;
  }
  const size_t whole = Size / block_ * block_;
  if (whole != 0) {
    const size_t at = Out.size();
    Out.append(reinterpret_cast<const char*>(in), whole);
    Run(reinterpret_cast<uint8_t*>(Out.data()) + at, whole);
  }
  pending_ = Size - whole;
  std::memcpy(held_, in + whole, pending_);
}

void TSymmCipherStream::Finish(std::string& Out) {
  if (finished_) throw ErrorCipher("The cipher stream is finished");
  if (pads_ && encrypting_) {
    uint8_t padding[kMaxBlock];
    const uint32_t n = PKCS7PadByteLen(static_cast<uint32_t>(pending_), block_);
    PKCS7Fill(padding, n);
    Feed(padding, n, Out);
  }
  finished_ = true;
  if (pads_ && !encrypting_) {
    // As the one-shot form: a length that is not a non-zero multiple of the block, or a wrong
    // padding byte, is one error, and nothing of the refused block is given out.
    uint32_t unpadded = 0;
    const bool ok = pending_ == 0 && lastOut_.size() == block_ && PKCS7Check(lastOut_.data(), block_, block_, unpadded);
    if (!lastOut_.empty() && ok) Out.append(lastOut_, 0, unpadded);
    if (!lastOut_.empty()) WipeBytes(reinterpret_cast<uint8_t*>(lastOut_.data()), lastOut_.size());
    lastOut_.clear();
    WipeBytes(held_, sizeof held_);
    pending_ = 0;
    if (!ok) cipher_->Error(sBadPadding, {cipher_->GetName()});
  }
  if (pending_ != 0) {
    // The one-shot rule for the final partial block: ECB and CBC leave it, with no event.
    if (!cipher_->LeavesPartialBlock())
      cipher_->CipherPiece(held_, held_, static_cast<uint32_t>(pending_), register_, encrypting_, offset_);
    Out.append(reinterpret_cast<const char*>(held_), pending_);
    offset_ += pending_;
    pending_ = 0;
  }
  const TNotifyEvent& after = encrypting_ ? cipher_->OnAfterEncrypt : cipher_->OnAfterDecrypt;
  if (after) after(cipher_);
}

// ---- key generation and the key file ----

void TQZ_SymmCryptography::DoGenKeys(uint32_t KeySize) {
  // Every byte is drawn uniformly from 0..254: the key file and peers expect that range.
  std::vector<uint8_t> key(KeySize);
  for (uint8_t& b : key) b = static_cast<uint8_t>(RandomBelow(255));
  // A zero-length key is a key like any other and must meet the cipher's checks; only a null
  // pointer means "clear", and an empty vector's data() may be one.
  static constexpr uint8_t kNoBytes = 0;
  try {
    SetUserKey(KeySize ? key.data() : &kNoBytes, KeySize);
  } catch (...) {
    Wipe(key);
    throw;
  }
  Wipe(key);
  std::vector<uint8_t> iv(blockByteLen_);
  for (uint8_t& b : iv) b = static_cast<uint8_t>(RandomBelow(255));
  SetInitVector(iv.data(), blockByteLen_);
}

void TQZ_SymmCryptography::DoSaveKeys(const std::string& FileName) {
  if (userKey_.empty() && initVector_.empty()) return;
  // Built in one string of its final size, so that no copy of the key is left behind.
  std::string key = GetKeyHexStr(), iv = GetInitVectorHexStr(), text;
  const TWipeOnExit wipeKey(key), wipeText(text);
  text.reserve(key.size() + iv.size() + 12);
  if (!key.empty()) text.append("key=").append(key).append("\r\n");
  if (!iv.empty()) text.append("iv=").append(iv).append("\r\n");
  // The file holds the key in the clear, so it is readable by its owner only, also when it
  // replaces a file that others could read.
  SaveStringToFile(FileName, text, true);
}

namespace {

// The value of the first line named Name (the text before the line's first "=", compared
// without regard to case; lines end at CR, LF or CR LF), as a list's Values reads it, or "".
std::string_view ValueOfLine(std::string_view Text, std::string_view Name) {
  while (!Text.empty()) {
    const size_t end = std::min(Text.find_first_of("\r\n"), Text.size());
    const std::string_view line = Text.substr(0, end);
    const size_t eq = line.find('=');
    if (eq == Name.size() && SameText(std::string(line.substr(0, eq)), std::string(Name))) return line.substr(eq + 1);
    Text.remove_prefix(end);
    if (!Text.empty()) Text.remove_prefix(Text.size() > 1 && Text[0] == '\r' && Text[1] == '\n' ? 2 : 1);
  }
  return {};
}

}  // namespace

void TQZ_SymmCryptography::DoLoadKeys(const std::string& FileName) {
  std::string text = LoadFileToString(FileName, true);
  const TWipeOnExit wipeText(text);
  std::string key(ValueOfLine(text, "key"));
  const TWipeOnExit wipeKey(key);
  if (!key.empty()) SetKeyHexStr(key);
  const std::string iv(ValueOfLine(text, "iv"));
  if (!iv.empty()) SetInitVectorHexStr(iv);
}

}  // namespace qz
