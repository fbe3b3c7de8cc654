#include "bigint/internal/QZMpWords.h"

#include "core/internal/CpuFeatures.h"

#include <cstring>
#include <utility>

namespace qz::mp {

namespace {
constexpr uint32_t kMulx = cpu::kBMI2 | cpu::kADX;  // BMI2 for mulx, ADX for adcx and adox
}  // namespace

bool KernelAvailable(Kernel k) { return k == Kernel::Portable || (cpu::Detected() & kMulx) == kMulx; }

Kernel ActiveKernel() { return cpu::Has(kMulx) ? Kernel::Adx : Kernel::Portable; }

const char* KernelName(Kernel k) { return k == Kernel::Adx ? "BMI2/ADX" : "portable"; }

void DivRem(u32* q, u32* r, const u32* u, int m, const u32* v, int n, u32* work) {
  if (n == 1) {
    u32* qq = q ? q : work;
    const u32 rem = DivRem1(qq, u, m, v[0]);
    if (r) r[0] = rem;
    return;
  }
  // D1: normalise so that the divisor's top bit is set; the quotient estimate from the two
  // top digits is then at most two too large.
  const int s = __builtin_clz(v[n - 1]);
  u32* un = work;          // m + 1 digits
  u32* vn = work + m + 1;  // n digits
  if (s == 0) {
    std::memcpy(vn, v, sizeof(u32) * n);
    std::memcpy(un, u, sizeof(u32) * m);
    un[m] = 0;
  } else {
    for (int i = n - 1; i > 0; --i) vn[i] = (v[i] << s) | (v[i - 1] >> (32 - s));
    vn[0] = v[0] << s;
    un[m] = u[m - 1] >> (32 - s);
    for (int i = m - 1; i > 0; --i) un[i] = (u[i] << s) | (u[i - 1] >> (32 - s));
    un[0] = u[0] << s;
  }
  const u64 b = u64{1} << 32;
  const u64 vtop = vn[n - 1], vnext = vn[n - 2];
  for (int j = m - n; j >= 0; --j) {
    // D3: estimate the quotient digit from the top two digits of the remainder.
    const u64 num = (static_cast<u64>(un[j + n]) << 32) | un[j + n - 1];
    u64 qhat = num / vtop;
    u64 rhat = num - qhat * vtop;
    while (qhat >= b || qhat * vnext > ((rhat << 32) | un[j + n - 2])) {
      --qhat;
      rhat += vtop;
      if (rhat >= b) break;
    }
    // D4: multiply and subtract; k is the running borrow, t a signed intermediate.
    int64_t k = 0, t;
    for (int i = 0; i < n; ++i) {
      const u64 p = qhat * vn[i];
      t = static_cast<int64_t>(un[i + j]) - k - static_cast<int64_t>(p & 0xFFFFFFFFu);
      un[i + j] = static_cast<u32>(t);
      k = static_cast<int64_t>(p >> 32) - (t >> 32);
    }
    t = static_cast<int64_t>(un[j + n]) - k;
    un[j + n] = static_cast<u32>(t);
    // D5/D6: the estimate was one too large (rare): add the divisor back.
    if (t < 0) {
      --qhat;
      u64 c = 0;
      for (int i = 0; i < n; ++i) {
        c += static_cast<u64>(un[i + j]) + vn[i];
        un[i + j] = static_cast<u32>(c);
        c >>= 32;
      }
      un[j + n] += static_cast<u32>(c);
    }
    if (q) q[j] = static_cast<u32>(qhat);
  }
  // D8: undo the normalisation of the remainder.
  if (r) {
    if (s == 0) {
      std::memcpy(r, un, sizeof(u32) * n);
    } else {
      for (int i = 0; i < n - 1; ++i) r[i] = (un[i] >> s) | (un[i + 1] << (32 - s));
      r[n - 1] = (un[n - 1] >> s) | (un[n] << (32 - s));
    }
  }
}

namespace {
// r[0..2n) := 2 r + the squares a[i]^2 at limb 2i, in one pass, for r the off-diagonal sum of
// a's square (r[0] = r[2n-1] = 0). That sum is below a^2 / 2, so doubling it cannot carry out
// of 2n limbs; the full square fits too, so no carry leaves it.
void DoubleAddSquares(u64* r, const u64* a, int n) {
  u64 shifted = 0, c = 0;  // the bit doubled out of the limb below; the carry, 0 or 1
  for (int i = 0; i < n; ++i) {
    const u64 x0 = r[2 * i], x1 = r[2 * i + 1];
    const u64 d0 = (x0 << 1) | shifted, d1 = (x1 << 1) | (x0 >> 63);
    shifted = x1 >> 63;
    const u128 p = static_cast<u128>(a[i]) * a[i];
    u128 s = static_cast<u128>(d0) + static_cast<u64>(p) + c;
    r[2 * i] = static_cast<u64>(s);
    s = static_cast<u128>(d1) + static_cast<u64>(p >> 64) + static_cast<u64>(s >> 64);
    r[2 * i + 1] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}
}  // namespace

template <class Ops>
void MulWith(u64* r, const u64* a, int an, const u64* b, int bn) {
  r[an] = Ops::Mul1(r, a, static_cast<size_t>(an), b[0]);  // the first row needs no zero-fill
  for (int j = 1; j < bn; ++j) r[an + j] = Ops::AddMul1(r + j, a, static_cast<size_t>(an), b[j]);
}

template <class Ops>
void SqrWith(u64* r, const u64* a, int n) {
  if (n == 1) {
    const u128 p = static_cast<u128>(a[0]) * a[0];
    r[0] = static_cast<u64>(p);
    r[1] = static_cast<u64>(p >> 64);
    return;
  }
  // Off-diagonal products a[i]*a[j], i < j, once each; then doubled, then the squares added.
  r[0] = 0;
  r[n] = Ops::Mul1(r + 1, a + 1, static_cast<size_t>(n - 1), a[0]);
  for (int i = 1; i < n - 1; ++i)
    r[n + i] = Ops::AddMul1(r + 2 * i + 1, a + i + 1, static_cast<size_t>(n - 1 - i), a[i]);
  r[2 * n - 1] = 0;
  DoubleAddSquares(r, a, n);
}

template void MulWith<PortableOps>(u64*, const u64*, int, const u64*, int);
template void MulWith<AdxOps>(u64*, const u64*, int, const u64*, int);
template void SqrWith<PortableOps>(u64*, const u64*, int);
template void SqrWith<AdxOps>(u64*, const u64*, int);

#if defined(__x86_64__)
namespace {
template <int N, size_t... I>
void TriangleRows(u64* r, const u64* a, std::index_sequence<I...>) {
  // Row i (from 1): a[i] * a[i+1..N) into r[2i+1..), its carry at r[N+i].
  ((r[N + 1 + I] = FixedAddMulAdx<N - 2 - static_cast<int>(I)>(r + 2 * (1 + I) + 1, a + 2 + I, a[1 + I])), ...);
}
}  // namespace

template <int N>
void SqrFixedAdx(u64* r, const u64* a) {
  static_assert(N >= 4, "rows of a triangle");
  std::memset(r, 0, sizeof(u64) * N);
  r[N] = FixedAddMulAdx<N - 1>(r + 1, a + 1, a[0]);
  TriangleRows<N>(r, a, std::make_index_sequence<N - 2>());
  r[2 * N - 1] = 0;
  DoubleAddSquares(r, a, N);
}
template void SqrFixedAdx<8>(u64*, const u64*);
template void SqrFixedAdx<16>(u64*, const u64*);
template void SqrFixedAdx<32>(u64*, const u64*);
#endif

}  // namespace qz::mp
