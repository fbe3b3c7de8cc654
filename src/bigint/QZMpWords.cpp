#include "bigint/QZMpWords.h"

#include "core/internal/CpuFeatures.h"

namespace qz::mp {

namespace {
constexpr uint32_t kMulx = cpu::kBMI2 | cpu::kADX;  // BMI2 for mulx, ADX for adcx and adox
}  // namespace

bool KernelAvailable(Kernel k) { return k == Kernel::Portable || (cpu::Detected() & kMulx) == kMulx; }

Kernel ActiveKernel() { return cpu::Has(kMulx) ? Kernel::Adx : Kernel::Portable; }

const char* KernelName(Kernel k) { return k == Kernel::Adx ? "BMI2/ADX" : "portable"; }

#if defined(__x86_64__)

// mulx leaves the flags alone, so adcx (CF) adds the previous high limb while adox (OF) adds
// r[i]: two independent carry chains. Loop control uses lea and jrcxz, which keep both flags.
// Every register operand is early-clobber: the inputs are read after outputs are written.
u64 AddMul1Adx(u64* r, const u64* a, size_t n, u64 b) {
  u64 carry = 0, lo, hi;
  size_t count = n / 4;
  const size_t rest = n % 4;
  const u64 zero = 0;
  asm volatile(
      "xor %k[lo], %k[lo]\n\t"  // CF = OF = 0
      "jrcxz 2f\n"
      "1:\n\t"
      "mulx (%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox (%[r]), %[lo]\n\t"
      "mov %[lo], (%[r])\n\t"
      "mulx 8(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "adox 8(%[r]), %[lo]\n\t"
      "mov %[lo], 8(%[r])\n\t"
      "mulx 16(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox 16(%[r]), %[lo]\n\t"
      "mov %[lo], 16(%[r])\n\t"
      "mulx 24(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "adox 24(%[r]), %[lo]\n\t"
      "mov %[lo], 24(%[r])\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "mov %[rest], %%rcx\n\t"
      "jrcxz 4f\n"
      "3:\n\t"
      "mulx (%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox (%[r]), %[lo]\n\t"
      "mov %[lo], (%[r])\n\t"
      "mov %[hi], %[carry]\n\t"
      "lea 8(%[a]), %[a]\n\t"
      "lea 8(%[r]), %[r]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 4f\n\t"
      "jmp 3b\n"
      "4:\n\t"
      // The top limb: the last high half plus both pending carries (the sum fits, as the
      // whole of r + a*b fits n + 1 limbs).
      "adcx %[zero], %[carry]\n\t"
      "adox %[zero], %[carry]\n\t"
      : [r] "+&r"(r), [a] "+&r"(a), "+&c"(count), [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : "d"(b), [rest] "r"(rest), [zero] "r"(zero)
      : "cc", "memory");
  return carry;
}
#else
u64 AddMul1Adx(u64* r, const u64* a, size_t n, u64 b) { return AddMul1Portable(r, a, n, b); }
#endif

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
  // The off-diagonal sum is below a^2 / 2, so doubling it cannot carry out of 2n limbs.
  u64 hi = 0;
  for (int i = 1; i < 2 * n; ++i) {
    const u64 x = r[i];
    r[i] = (x << 1) | hi;
    hi = x >> 63;
  }
  u64 c = 0;  // 0 or 1; the full square fits in 2n limbs, so no carry leaves the top
  for (int i = 0; i < n; ++i) {
    const u128 p = static_cast<u128>(a[i]) * a[i];
    u128 s = static_cast<u128>(r[2 * i]) + static_cast<u64>(p) + c;
    r[2 * i] = static_cast<u64>(s);
    s = static_cast<u128>(r[2 * i + 1]) + static_cast<u64>(p >> 64) + static_cast<u64>(s >> 64);
    r[2 * i + 1] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}

template void MulWith<PortableOps>(u64*, const u64*, int, const u64*, int);
template void MulWith<AdxOps>(u64*, const u64*, int, const u64*, int);
template void SqrWith<PortableOps>(u64*, const u64*, int);
template void SqrWith<AdxOps>(u64*, const u64*, int);

void Mul(u64* r, const u64* a, int an, const u64* b, int bn) {
  if (ActiveKernel() == Kernel::Adx)
    MulWith<AdxOps>(r, a, an, b, bn);
  else
    MulWith<PortableOps>(r, a, an, b, bn);
}

void Sqr(u64* r, const u64* a, int n) {
  if (ActiveKernel() == Kernel::Adx)
    SqrWith<AdxOps>(r, a, n);
  else
    SqrWith<PortableOps>(r, a, n);
}

}  // namespace qz::mp
