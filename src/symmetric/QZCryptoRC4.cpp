#include "symmetric/QZCryptoRC4.h"

#include <cassert>

#include "core/internal/ByteOrder.h"
#include "core/internal/CpuFeatures.h"
#include "symmetric/internal/BlockEngine.h"

namespace qz {

void RC4KeySetup(const void* Key, uint32_t KeyByteLen, RC4ExtendedKey* ExtKey) {
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  uint32_t* S = ExtKey->S;
  for (uint32_t k = 0; k < 256; ++k) S[k] = k;
  ExtKey->i = 0;
  ExtKey->j = 0;
  uint32_t jj = 0;
  uint32_t pos = 0;
  for (uint32_t k = 0; k < 256; ++k) {
    const uint32_t t = S[k];
    jj = (jj + t + key[pos]) & 0xFF;
    S[k] = S[jj];
    S[jj] = t;
    if (++pos == KeyByteLen) pos = 0;
  }
}

namespace {

// One step of the pseudo-random generation with S[i] given by reference (i already advanced);
// returns the keystream byte. j is reduced mod 256 only where it indexes, so that the chain
// from one step to the next is a single addition.
inline uint32_t StepAt(uint32_t* S, uint32_t& Si, uint32_t& j) {
  const uint32_t ti = Si;
  j += ti;
  uint32_t& Sj = S[j & 0xFF];
  const uint32_t tj = Sj;
  Si = tj;
  Sj = ti;
  return S[(ti + tj) & 0xFF];
}

inline uint32_t Step(uint32_t* S, uint32_t& i, uint32_t& j) {
  i = (i + 1) & 0xFF;
  return StepAt(S, S[i], j);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight bytes per pass in x86-64 assembly: i, j and S[i] + S[j] are kept reduced mod 256 by
// adding in their low byte registers (the upper bits stay zero, so they index S directly), and
// each keystream byte is loaded into the low byte of an accumulator rotated by 8. Compilers
// produce neither from C and spend a zero-extension per index instead, about a quarter more
// work per byte. i and j come in and go out reduced (upper bits zero).
#define QZ_RC4_STEP                 \
  "addb $1, %b[i]\n\t"              \
  "movl (%[S],%[i],4), %k[tx]\n\t"  \
  "addb %b[tx], %b[j]\n\t"          \
  "movl (%[S],%[j],4), %k[ty]\n\t"  \
  "movl %k[tx], (%[S],%[j],4)\n\t"  \
  "movl %k[ty], (%[S],%[i],4)\n\t"  \
  "addb %b[tx], %b[ty]\n\t"         \
  "movb (%[S],%[ty],4), %b[ks]\n\t" \
  "rorq $8, %[ks]\n\t"

inline void GroupsAsm(uint32_t* S, uint64_t& i, uint64_t& j, uint8_t* p, uint64_t groups) {
  uint64_t tx, ty, ks = 0;
  asm volatile("1:\n\t" QZ_RC4_STEP QZ_RC4_STEP QZ_RC4_STEP QZ_RC4_STEP QZ_RC4_STEP QZ_RC4_STEP QZ_RC4_STEP QZ_RC4_STEP
               // clang-format off
               "xorq (%[p]), %[ks]\n\t"
               "movq %[ks], (%[p])\n\t"
               "addq $8, %[p]\n\t"
               "decq %[n]\n\t"
               "jnz 1b\n\t"
               // clang-format on
               : [i] "+r"(i), [j] "+r"(j), [p] "+r"(p), [n] "+r"(groups), [tx] "=&r"(tx), [ty] "=&r"(ty), [ks] "+r"(ks)
               : [S] "r"(S)
               : "memory", "cc");
}
#undef QZ_RC4_STEP
#endif

// Eight keystream bytes gathered into one word, xored with one load and one store. While
// i + 8 does not wrap, S[i + 1 .. i + 8] sit at fixed offsets from one pointer, which takes
// the increments of i off the critical path.
inline void GroupsPortable(uint32_t* S, uint64_t& i64, uint64_t& j64, uint8_t* p, uint64_t groups) {
  uint32_t i = static_cast<uint32_t>(i64), j = static_cast<uint32_t>(j64);
  for (; groups != 0; --groups, p += 8) {
    uint64_t ks;
    if (i <= 247) {
      uint32_t* q = S + i;
      ks = StepAt(S, q[1], j);
      for (int s = 1; s < 8; ++s) ks |= uint64_t{StepAt(S, q[s + 1], j)} << (8 * s);
      i += 8;
    } else {
      ks = Step(S, i, j);
      for (int s = 8; s < 64; s += 8) ks |= uint64_t{Step(S, i, j)} << s;
    }
    detail::Store64LE(p, detail::Load64LE(p) ^ ks);  // keystream byte s is bits 8s .. 8s+7
  }
  i64 = i;
  j64 = j & 0xFF;
}

inline void Groups(uint32_t* S, uint64_t& i, uint64_t& j, uint8_t* p, uint64_t groups) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (cpu::Has(cpu::kX86_64)) return GroupsAsm(S, i, j, p, groups);
#endif
  GroupsPortable(S, i, j, p, groups);
}

}  // namespace

void RC4BlockCipher(RC4ExtendedKey* ExtKey, void* Data, uint32_t Len) {
  uint8_t* p = static_cast<uint8_t*>(Data);
  uint32_t* S = ExtKey->S;
  uint64_t i = ExtKey->i & 0xFF, j = ExtKey->j & 0xFF;
  if (Len >= 8) Groups(S, i, j, p, Len / 8);
  p += Len / 8 * 8;
  uint32_t i32 = static_cast<uint32_t>(i), j32 = static_cast<uint32_t>(j);
  for (Len %= 8; Len != 0; --Len) *p++ ^= static_cast<uint8_t>(Step(S, i32, j32));
  ExtKey->i = i32;
  ExtKey->j = j32 & 0xFF;
}

}  // namespace qz

namespace qz {

template class TKeyedCipher<RC4ExtendedKey>;

QZ_IMPLEMENT_COMPONENT(TQZ_RC4Cryptography, TQZ_SymmCryptography) {}

TQZ_RC4Cryptography::TQZ_RC4Cryptography(TComponent* AOwner) : TKeyedCipher(AOwner) {
  GetAbout().SetProductName("RC4 cryptography");
}

void TQZ_RC4Cryptography::SetCipherMode(TCipherMode) { TQZ_SymmCryptography::SetCipherMode(cmECB); }

void TQZ_RC4Cryptography::DoExpandKey() { RC4KeySetup(UserKey(), UserKeyByteLen(), &MutableTypedKey()); }

void TQZ_RC4Cryptography::DoEncrypt(void* Data, uint32_t Size) { Stream(Data, Size, true); }
void TQZ_RC4Cryptography::DoDecrypt(void* Data, uint32_t Size) { Stream(Data, Size, false); }

void TQZ_RC4Cryptography::Stream(void* Data, uint32_t Size, bool Encrypting) {
  ExpandKeyForOperation();  // the keystream starts again from the key
  const TOperationBytes b = OperationBytes(Data, Size, Encrypting);
  CipherPiece(b.In, b.Out, Size, nullptr, Encrypting, 0);
}

// The keystream continues from the state in the expanded key, so the pieces of a stream follow
// one another; the events see pieces of BlockByteLen bytes from the message's start, the last
// one 1 .. BlockByteLen bytes (a stream hands whole blocks until its finish, so its events are
// the one-shot form's).
void TQZ_RC4Cryptography::CipherPiece([[maybe_unused]] const uint8_t* In, uint8_t* W, uint32_t Size, uint8_t*,
                                      bool Encrypting, uint64_t Offset) {
  assert(In == W);  // the frame copies first: a stream cipher runs as ECB (see OperationBytes)
  auto* state = &MutableTypedKey();
  const TCipherBlockEvent& before = Encrypting ? OnBeforeEncryptBlock : OnBeforeDecryptBlock;
  const TCipherBlockEvent& after = Encrypting ? OnAfterEncryptBlock : OnAfterDecryptBlock;
  if (!before && !after) {
    // The pieces exist only for the events; one pass gives the same keystream.
    RC4BlockCipher(state, W, Size);
    return;
  }
  const uint32_t B = BlockByteLen();
  auto at = [Offset](uint32_t o) { return static_cast<uint32_t>(Offset + o); };
  uint32_t o = 0;
  for (; Size - o > B; o += B) {
    if (before) before(this, W + o, at(o), B);
    RC4BlockCipher(state, W + o, B);
    if (after) after(this, W + o, at(o), B);
  }
  if (o < Size) {  // the final piece, 1 .. B bytes
    const uint32_t s = Size - o;
    if (before) before(this, W + o, at(o), s);
    RC4BlockCipher(state, W + o, s);
    if (after) after(this, W + o, at(o), s);
  }
}

}  // namespace qz
