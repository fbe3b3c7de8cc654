// The rounds of IDEA and RC2 over a vector of 16-bit lanes `V`, written once for every width.
// Included only by the files of the vector paths (Lanes16AVX2.cpp, Lanes16AVX512.cpp), each of
// which compiles everything after its `#pragma GCC target` for its instruction set and defines
// V first:
//   using T;  static constexpr int kLanes;        a register; its 16-bit lanes, blocks per group
//   Set1, Add, Sub, Xor, Sel(m, a, b) (bitwise m ? a : b), Rol(x, s) (s a constant once unrolled)
//   IdeaMul(a, b, oneMinusB)                         a ⊙ b, b a broadcast subkey
//   Table; MakeTable(K); Lookup(table, i)            K[i & 63] from 64 words of a key
//   Load(p, x, bigEndian), Store(p, x, bigEndian)    kLanes blocks to their four words and back
// Everything here has internal linkage: nothing compiled for one instruction set may be taken
// by the linker for another file's use.
#pragma once

#include <cstdint>
#include <cstring>

namespace qz::lanes16 {
namespace {

#define QZ_L16_INLINE __attribute__((always_inline)) inline
#define QZ_L16_UNROLL _Pragma("GCC unroll 8")

// ---- IDEA ----

// One round over G groups, the scalar code's round (QZCryptoIDEA.cpp) lane by lane.
template <class V, int G>
QZ_L16_INLINE void IdeaRound(typename V::T (&x)[G][4], const uint16_t* k) {
  using T = typename V::T;
  const T k0 = V::Set1(k[0]), k1 = V::Set1(k[1]), k2 = V::Set1(k[2]), k3 = V::Set1(k[3]);
  const T k4 = V::Set1(k[4]), k5 = V::Set1(k[5]);
  const T n0 = V::Set1(uint16_t(1 - k[0])), n3 = V::Set1(uint16_t(1 - k[3]));
  const T n4 = V::Set1(uint16_t(1 - k[4])), n5 = V::Set1(uint16_t(1 - k[5]));
  QZ_L16_UNROLL for (int g = 0; g < G; ++g) {
    T x1 = V::IdeaMul(x[g][0], k0, n0), x2 = V::Add(x[g][1], k1);
    T x3 = V::Add(x[g][2], k2), x4 = V::IdeaMul(x[g][3], k3, n3);
    T t = V::IdeaMul(V::Xor(x1, x3), k4, n4);
    const T u = V::IdeaMul(V::Add(V::Xor(x2, x4), t), k5, n5);
    t = V::Add(t, u);
    x[g][0] = V::Xor(x1, u);
    x[g][3] = V::Xor(x4, t);
    x[g][1] = V::Xor(x3, u);
    x[g][2] = V::Xor(x2, t);
  }
}

template <class V, int G>
QZ_L16_INLINE void IdeaGroups(const uint16_t* k, uint8_t* p) {
  using T = typename V::T;
  T x[G][4];
  QZ_L16_UNROLL for (int g = 0; g < G; ++g) V::Load(p + 8 * V::kLanes * g, x[g], true);
  for (int r = 0; r < 48; r += 6) IdeaRound<V, G>(x, k + r);
  // The output transformation, undoing the last round's swap of the middle words.
  const T k0 = V::Set1(k[48]), k1 = V::Set1(k[49]), k2 = V::Set1(k[50]), k3 = V::Set1(k[51]);
  const T n0 = V::Set1(uint16_t(1 - k[48])), n3 = V::Set1(uint16_t(1 - k[51]));
  QZ_L16_UNROLL for (int g = 0; g < G; ++g) {
    const T y[4] = {V::IdeaMul(x[g][0], k0, n0), V::Add(x[g][2], k1), V::Add(x[g][1], k2), V::IdeaMul(x[g][3], k3, n3)};
    V::Store(p + 8 * V::kLanes * g, y, true);
  }
}

// ---- RC2 (RFC 2268, 3.2 to 4.2) ----

template <class V, int G>
QZ_L16_INLINE void RC2Mix(typename V::T (&r)[G][4], const uint16_t* K, int j) {
  QZ_L16_UNROLL for (int i = 0; i < 4; ++i) {
    const int s = i == 3 ? 5 : i + 1;
    const typename V::T k = V::Set1(K[j + i]);
    QZ_L16_UNROLL for (int g = 0; g < G; ++g) {
      // (r[i-1] & r[i-2]) + (~r[i-1] & r[i-3]): the two terms share no bit, so the sum is a select
      auto& w = r[g];
      w[i] = V::Rol(V::Add(V::Add(w[i], k), V::Sel(w[(i + 3) % 4], w[(i + 2) % 4], w[(i + 1) % 4])), s);
    }
  }
}

template <class V, int G>
QZ_L16_INLINE void RC2RMix(typename V::T (&r)[G][4], const uint16_t* K, int j) {
  QZ_L16_UNROLL for (int i = 3; i >= 0; --i) {
    const int s = 16 - (i == 3 ? 5 : i + 1);
    const typename V::T k = V::Set1(K[j + i]);
    QZ_L16_UNROLL for (int g = 0; g < G; ++g) {
      auto& w = r[g];
      w[i] = V::Sub(V::Sub(V::Rol(w[i], s), k), V::Sel(w[(i + 3) % 4], w[(i + 2) % 4], w[(i + 1) % 4]));
    }
  }
}

template <class V, int G>
QZ_L16_INLINE void RC2Mash(typename V::T (&r)[G][4], const typename V::Table& t) {
  QZ_L16_UNROLL for (int i = 0; i < 4; ++i) QZ_L16_UNROLL for (int g = 0; g < G; ++g) r[g][i] =
      V::Add(r[g][i], V::Lookup(t, r[g][(i + 3) % 4]));
}

template <class V, int G>
QZ_L16_INLINE void RC2RMash(typename V::T (&r)[G][4], const typename V::Table& t) {
  QZ_L16_UNROLL for (int i = 3; i >= 0; --i) QZ_L16_UNROLL for (int g = 0; g < G; ++g) r[g][i] =
      V::Sub(r[g][i], V::Lookup(t, r[g][(i + 3) % 4]));
}

template <class V, int G>
QZ_L16_INLINE void RC2EncryptGroups(const uint16_t* K, const typename V::Table& t, uint8_t* p) {
  typename V::T r[G][4];
  QZ_L16_UNROLL for (int g = 0; g < G; ++g) V::Load(p + 8 * V::kLanes * g, r[g], false);
  for (int j = 0; j < 20; j += 4) RC2Mix<V, G>(r, K, j);
  RC2Mash<V, G>(r, t);
  for (int j = 20; j < 44; j += 4) RC2Mix<V, G>(r, K, j);
  RC2Mash<V, G>(r, t);
  for (int j = 44; j < 64; j += 4) RC2Mix<V, G>(r, K, j);
  QZ_L16_UNROLL for (int g = 0; g < G; ++g) V::Store(p + 8 * V::kLanes * g, r[g], false);
}

template <class V, int G>
QZ_L16_INLINE void RC2DecryptGroups(const uint16_t* K, const typename V::Table& t, uint8_t* p) {
  typename V::T r[G][4];
  QZ_L16_UNROLL for (int g = 0; g < G; ++g) V::Load(p + 8 * V::kLanes * g, r[g], false);
  for (int j = 60; j >= 44; j -= 4) RC2RMix<V, G>(r, K, j);
  RC2RMash<V, G>(r, t);
  for (int j = 40; j >= 20; j -= 4) RC2RMix<V, G>(r, K, j);
  RC2RMash<V, G>(r, t);
  for (int j = 16; j >= 0; j -= 4) RC2RMix<V, G>(r, K, j);
  QZ_L16_UNROLL for (int g = 0; g < G; ++g) V::Store(p + 8 * V::kLanes * g, r[g], false);
}

// ---- the run over the blocks ----

// Body::kGroups groups side by side while there are blocks for them, then fewer: a group's
// rounds are a chain of dependent steps (three multiplications a round for IDEA, one
// add-select-rotate per word for RC2), longer than the units need to run its instructions, and
// the other groups fill the gap. A tail of at least kMinPadded blocks runs as one group over a
// zero-padded copy.
template <class V, class Body>
QZ_L16_INLINE uint32_t Run(const Body& body, uint8_t* p, uint32_t Blocks, uint32_t kMinPadded) {
  constexpr uint32_t L = V::kLanes, G = Body::kGroups;
  static_assert(G == 1 || G == 2 || G == 4);
  uint32_t done = 0;
  for (; Blocks - done >= G * L; done += G * L) body.template Groups<G>(p + 8 * done);
  if (G > 2 && Blocks - done >= 2 * L) {
    body.template Groups<2>(p + 8 * done);
    done += 2 * L;
  }
  if (G > 1 && Blocks - done >= L) {
    body.template Groups<1>(p + 8 * done);
    done += L;
  }
  const uint32_t m = Blocks - done;
  if (m != 0 && m >= kMinPadded) {
    alignas(64) uint8_t buf[8 * L] = {};
    std::memcpy(buf, p + 8 * done, 8 * m);
    body.template Groups<1>(buf);
    std::memcpy(p + 8 * done, buf, 8 * m);
    done += m;
  }
  return done;
}

template <class V>
struct IdeaBody {
  static constexpr uint32_t kGroups = 2;
  const uint16_t* k;
  template <int G>
  QZ_L16_INLINE void Groups(uint8_t* p) const {
    IdeaGroups<V, G>(k, p);
  }
};

template <class V, bool Encrypting, uint32_t MaxGroups>
struct RC2Body {
  static constexpr uint32_t kGroups = MaxGroups;
  const uint16_t* K;
  typename V::Table t;
  template <int G>
  QZ_L16_INLINE void Groups(uint8_t* p) const {
    if constexpr (Encrypting)
      RC2EncryptGroups<V, G>(K, t, p);
    else
      RC2DecryptGroups<V, G>(K, t, p);
  }
};

// A tail of this many blocks or more runs as a padded group (measured at 64 bytes).
constexpr uint32_t kIdeaMinPadded = 3, kRC2MinPadded = 3;

// The table of the instruction set of V; RC2 encryption runs EncryptGroups groups side by side.
template <class V, uint32_t EncryptGroups>
constexpr Paths PathsOf(const char* name) {
  return {
      name,
      [](const uint16_t* k, uint8_t* p, uint32_t n) { return Run<V>(IdeaBody<V>{k}, p, n, kIdeaMinPadded); },
      [](const uint16_t* K, uint8_t* p, uint32_t n) {
        return n < kRC2MinPadded ? 0 : Run<V>(RC2Body<V, true, EncryptGroups>{K, V::MakeTable(K)}, p, n, kRC2MinPadded);
      },
      [](const uint16_t* K, uint8_t* p, uint32_t n) {
        return n < kRC2MinPadded ? 0 : Run<V>(RC2Body<V, false, 2>{K, V::MakeTable(K)}, p, n, kRC2MinPadded);
      },
  };
}

}  // namespace
}  // namespace qz::lanes16
