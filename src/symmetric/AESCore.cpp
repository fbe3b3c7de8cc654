// AES without the component: the key schedule, the portable constant-time rounds, and the
// dispatch to the paths of symmetric/internal/AESPaths.h. It stands on no framework code, so the
// constant-time check (tests/constant_time) builds it alone.
#include <cassert>
#include <cstring>

#include "core/internal/CpuFeatures.h"
#include "framework/SecureMem.h"
#include "symmetric/QZCryptoAES.h"
#include "symmetric/internal/AESPaths.h"

namespace qz {
namespace aes {
namespace {

// ---- GF(2^8) eight bytes at a time (FIPS 197 4.2) ----

constexpr uint64_t kOnes = 0x0101010101010101;

inline uint64_t XTime(uint64_t x) { return ((x << 1) & 0xFEFEFEFEFEFEFEFE) ^ (((x >> 7) & kOnes) * 0x1B); }

// a * b in every byte, with no branch or index on either.
inline uint64_t GMul(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) {
    r ^= a & (((b >> i) & kOnes) * 0xFF);
    a = XTime(a);
  }
  return r;
}

// x^254, the inverse of x (0 for 0): x^2, x^3, x^6, x^12, x^15, x^240, x^252, x^254.
inline uint64_t GInv(uint64_t x) {
  const uint64_t x2 = GMul(x, x), x3 = GMul(x2, x), x6 = GMul(x3, x3), x12 = GMul(x6, x6);
  const uint64_t x15 = GMul(x12, x3);
  uint64_t x240 = x15;
  for (int i = 0; i < 4; ++i) x240 = GMul(x240, x240);
  return GMul(GMul(x240, x12), x2);
}

template <int K>
inline uint64_t RotByte(uint64_t x) {
  constexpr uint64_t hi = kOnes * ((0xFFu << K) & 0xFF), lo = kOnes * (0xFFu >> (8 - K));
  return ((x << K) & hi) | ((x >> (8 - K)) & lo);
}

// The S-box (FIPS 197 5.1.1) and its inverse (5.3.2) as the inversion and the affine map.
inline uint64_t SubBytes64(uint64_t x) {
  const uint64_t b = GInv(x);
  return b ^ RotByte<1>(b) ^ RotByte<2>(b) ^ RotByte<3>(b) ^ RotByte<4>(b) ^ (kOnes * 0x63);
}
inline uint64_t InvSubBytes64(uint64_t s) {
  return GInv(RotByte<1>(s) ^ RotByte<3>(s) ^ RotByte<6>(s) ^ (kOnes * 0x05));
}

// Columns as 32-bit lanes, row r in byte r: R1 brings row r + 1 to row r, R2 row r + 2.
inline uint64_t R1(uint64_t x) { return ((x >> 8) & 0x00FFFFFF00FFFFFF) | ((x << 24) & 0xFF000000FF000000); }
inline uint64_t R2(uint64_t x) { return ((x >> 16) & 0x0000FFFF0000FFFF) | ((x << 16) & 0xFFFF0000FFFF0000); }

// FIPS 197 5.1.3: 2a_r + 3a_{r+1} + a_{r+2} + a_{r+3} = 2(a_r + a_{r+1}) + a_{r+1} + (a_{r+2} + a_{r+3}).
inline uint64_t MixColumns64(uint64_t x) {
  const uint64_t t = x ^ R1(x);
  return XTime(t) ^ R1(x) ^ R2(t);
}
// 5.3.3 as MixColumns after multiplying a_r + a_{r+2} by 4 into both.
inline uint64_t InvMixColumns64(uint64_t x) {
  x ^= XTime(XTime(x ^ R2(x)));
  return MixColumns64(x);
}

struct State {
  uint64_t lo, hi;  // bytes 0..7 (columns 0 and 1) and 8..15, little-endian
};

inline State LoadState(const uint8_t* p) {
  State s;
  std::memcpy(&s.lo, p, 8);
  std::memcpy(&s.hi, p + 8, 8);
  return s;
}
inline void StoreState(uint8_t* p, State s) {
  std::memcpy(p, &s.lo, 8);
  std::memcpy(p + 8, &s.hi, 8);
}
inline State XorState(State a, State b) { return {a.lo ^ b.lo, a.hi ^ b.hi}; }

// FIPS 197 5.1.2 and 5.3.1: byte 4c + r takes byte 4(c ± r) + r.
template <bool Inverse>
inline State ShiftRows(State s) {
  uint8_t in[16], out[16];
  StoreState(in, s);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[4 * c + r] = in[4 * ((c + (Inverse ? 4 - r : r)) % 4) + r];
  return LoadState(out);
}

State EncryptState(const AESExtendedKey& k, State s) {
  s = XorState(s, LoadState(k.Enc[0]));
  for (uint32_t r = 1; r < k.Rounds; ++r) {
    s = ShiftRows<false>(s);
    s = {MixColumns64(SubBytes64(s.lo)), MixColumns64(SubBytes64(s.hi))};
    s = XorState(s, LoadState(k.Enc[r]));
  }
  s = ShiftRows<false>(s);
  s = {SubBytes64(s.lo), SubBytes64(s.hi)};
  return XorState(s, LoadState(k.Enc[k.Rounds]));
}

// The equivalent inverse cipher (FIPS 197 5.3.5), the order of the AES-NI instructions.
State DecryptState(const AESExtendedKey& k, State s) {
  s = XorState(s, LoadState(k.Dec[0]));
  for (uint32_t r = 1; r < k.Rounds; ++r) {
    s = ShiftRows<true>(s);
    s = {InvMixColumns64(InvSubBytes64(s.lo)), InvMixColumns64(InvSubBytes64(s.hi))};
    s = XorState(s, LoadState(k.Dec[r]));
  }
  s = ShiftRows<true>(s);
  s = {InvSubBytes64(s.lo), InvSubBytes64(s.hi)};
  return XorState(s, LoadState(k.Dec[k.Rounds]));
}

// ---- the modes over the portable rounds ----

void PECBEncrypt(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n) {
  for (; n; --n, in += 16, out += 16) StoreState(out, EncryptState(k, LoadState(in)));
}
void PECBDecrypt(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n) {
  for (; n; --n, in += 16, out += 16) StoreState(out, DecryptState(k, LoadState(in)));
}
void PCBCEncrypt(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  State r = LoadState(R);
  for (; n; --n, in += 16, out += 16) StoreState(out, r = EncryptState(k, XorState(LoadState(in), r)));
  StoreState(R, r);
}
void PCBCDecrypt(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  State prev = LoadState(R);
  for (; n; --n, in += 16, out += 16) {
    const State c = LoadState(in);
    StoreState(out, XorState(DecryptState(k, c), prev));
    prev = c;
  }
  StoreState(R, prev);
}
void PCFBEncrypt(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  State r = LoadState(R);
  for (; n; --n, in += 16, out += 16) StoreState(out, r = XorState(LoadState(in), EncryptState(k, r)));
  StoreState(R, r);
}
void PCFBDecrypt(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  State prev = LoadState(R);
  for (; n; --n, in += 16, out += 16) {
    const State c = LoadState(in);
    StoreState(out, XorState(c, EncryptState(k, prev)));
    prev = c;
  }
  StoreState(R, prev);
}
void POFB(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  State r = LoadState(R);
  for (; n; --n, in += 16, out += 16) {
    r = EncryptState(k, r);
    StoreState(out, XorState(LoadState(in), r));
  }
  StoreState(R, r);
}
void PCTR(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  for (; n; --n, in += 16, out += 16) {
    StoreState(out, XorState(LoadState(in), EncryptState(k, LoadState(R))));
    CounterAdd(R, 1);
  }
}

constexpr PathOps kPortable = {"portable",  PECBEncrypt, PECBDecrypt, PCBCEncrypt, PCBCDecrypt,
                               PCFBEncrypt, PCFBDecrypt, POFB,        PCTR};

// The fastest path the processor (and the feature mask) allows, chosen per operation.
const PathOps& Current() {
  // The paths in order of preference, with what each needs, looked up once: only the feature
  // word is read at every operation.
  struct Path {
    const PathOps* ops;
    uint32_t needs;
  };
  static const Path paths[] = {{VAESOps(), VAESNeeds()},
                               {AESNIOps(), AESNINeeds()},
                               {VectorPermuteAVX2Ops(), VectorPermuteAVX2Needs()},
                               {VectorPermuteOps(), VectorPermuteNeeds()}};
  const uint32_t usable = cpu::Usable();
  for (const Path& p : paths)
    if (p.ops && (usable & p.needs) == p.needs) return *p.ops;
  return kPortable;
}

// The final partial segment of CFB, OFB and CTR: the keystream is the encryption of R.
void XorTail(const PathOps& ops, const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, const uint8_t* R) {
  alignas(16) uint8_t ks[16];
  std::memcpy(ks, R, 16);
  ops.ECBEncrypt(k, ks, ks, 1);
  for (size_t i = 0; i < n; ++i) out[i] = in[i] ^ ks[i];
  SecureWipe(ks, sizeof ks);
}

void Encrypt1(const AESExtendedKey& k, void* Block) {
  uint8_t* b = static_cast<uint8_t*>(Block);
  Current().ECBEncrypt(k, b, b, 1);
}
void Decrypt1(const AESExtendedKey& k, void* Block) {
  uint8_t* b = static_cast<uint8_t*>(Block);
  Current().ECBDecrypt(k, b, b, 1);
}

void Run(const AESExtendedKey& k, TCipherMode Mode, bool Encrypting, const uint8_t* in, uint8_t* out, uint32_t n,
         uint8_t* R) {
  const PathOps& ops = Current();
  const size_t blocks = n / kBlockBytes, whole = blocks * kBlockBytes, tail = n - whole;
  switch (Mode) {
    case cmECB:
    case cmCBC:
      if (Mode == cmECB)
        (Encrypting ? ops.ECBEncrypt : ops.ECBDecrypt)(k, in, out, blocks);
      else
        (Encrypting ? ops.CBCEncrypt : ops.CBCDecrypt)(k, in, out, blocks, R);
      // The frame's ECB and CBC leave a final partial block as it is.
      if (tail && in != out) std::memcpy(out + whole, in + whole, tail);
      return;
    case cmCFB:
      (Encrypting ? ops.CFBEncrypt : ops.CFBDecrypt)(k, in, out, blocks, R);
      break;
    case cmOFB:
      ops.OFB(k, in, out, blocks, R);
      break;
    case cmCTR:
      ops.CTR(k, in, out, blocks, R);
      break;
  }
  if (tail) XorTail(ops, k, in + whole, out + whole, tail, R);
}

}  // namespace

const PathOps& PortableOps() { return kPortable; }

uint32_t SubWord(uint32_t w) { return static_cast<uint32_t>(SubBytes64(w)); }

void InvMixColumnsKey(uint8_t* k) {
  State s = LoadState(k);
  StoreState(k, {InvMixColumns64(s.lo), InvMixColumns64(s.hi)});
}

#if !(defined(__x86_64__) && defined(__GNUC__))
const PathOps* VectorPermuteOps() { return nullptr; }
const PathOps* VectorPermuteAVX2Ops() { return nullptr; }
const PathOps* AESNIOps() { return nullptr; }
const PathOps* VAESOps() { return nullptr; }
uint32_t VectorPermuteNeeds() { return 0; }
uint32_t VectorPermuteAVX2Needs() { return 0; }
uint32_t AESNINeeds() { return 0; }
uint32_t VAESNeeds() { return 0; }
#endif

constexpr TBlockOps<AESExtendedKey> kOps = {&Encrypt1, &Decrypt1, &Run, kBlockBytes, true};

const TBlockOps<AESExtendedKey>& BlockOps() { return kOps; }

}  // namespace aes

// FIPS 197 5.2, words little-endian so that byte 0 of a word is its low byte: RotWord is a
// rotation right by 8 and Rcon goes into the low byte.
void AESKeySetup(const void* Key, uint32_t KeyByteLen, AESExtendedKey& X) {
  std::memset(&X, 0, sizeof X);
  const uint32_t nk = KeyByteLen / 4, nr = nk + 6, total = 4 * (nr + 1);
  uint32_t w[60];
  std::memcpy(w, Key, 4 * nk);
  uint8_t rcon = 1;
  for (uint32_t i = nk; i < total; ++i) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = aes::SubWord((t >> 8) | (t << 24)) ^ rcon;
      rcon = static_cast<uint8_t>((rcon << 1) ^ ((rcon >> 7) * 0x1B));
    } else if (nk > 6 && i % nk == 4) {
      t = aes::SubWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  std::memcpy(X.Enc, w, 4 * total);
  X.Rounds = nr;
  // The equivalent inverse cipher's keys: the same in reverse, InvMixColumns on the inner ones.
  for (uint32_t r = 0; r <= nr; ++r) {
    std::memcpy(X.Dec[r], X.Enc[nr - r], 16);
    if (r != 0 && r != nr) aes::InvMixColumnsKey(X.Dec[r]);
  }
  SecureWipe(w, sizeof w);
}

void AESBlockEncrypt(const AESExtendedKey& X, void* Data) { aes::Encrypt1(X, Data); }
void AESBlockDecrypt(const AESExtendedKey& X, void* Data) { aes::Decrypt1(X, Data); }
void AESEncryptBlocks(const AESExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  aes::Current().ECBEncrypt(X, p, p, Blocks);
}
void AESDecryptBlocks(const AESExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  aes::Current().ECBDecrypt(X, p, p, Blocks);
}

bool AESHardwareAvailable() {
  return aes::AESNIOps() != nullptr && (cpu::Detected() & aes::AESNINeeds()) == aes::AESNINeeds();
}
void AESUseHardware(bool use) { cpu::SetMask(use ? cpu::Mask() & ~cpu::kAESNI : cpu::Mask() | cpu::kAESNI); }
bool AESUsingHardware() { return AESHardwareAvailable() && cpu::Has(aes::AESNINeeds()); }
const char* AESPathName() { return aes::Current().name; }

}  // namespace qz
