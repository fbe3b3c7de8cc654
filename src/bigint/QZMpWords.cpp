#include "bigint/QZMpWords.h"

#include "core/internal/CpuFeatures.h"

namespace qz::mp {

#if defined(__x86_64__)
// BMI2 for mulx, ADX for adcx and adox.
bool AdxAvailable() { return (cpu::Detected() & (cpu::kBMI2 | cpu::kADX)) == (cpu::kBMI2 | cpu::kADX); }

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
bool AdxAvailable() { return false; }
u64 AddMul1Adx(u64* r, const u64* a, size_t n, u64 b) { return AddMul1Portable(r, a, n, b); }
#endif

AddMulKernel FastAddMul() {
#if defined(__x86_64__)
  if (cpu::Has(cpu::kBMI2 | cpu::kADX)) return AddMul1Adx;
#endif
  return AddMul1Portable;
}

void MontRedc(u64* r, u64* t, const u64* m, int n, u64 minv) {
  const AddMulKernel addmul = FastAddMul();
  u64 top = 0;  // the carry beyond t[i+n-1], 0 or 1: t stays below 2 * m * 2^(64n)
  for (int i = 0; i < n; ++i) {
    const u64 u = t[i] * minv;  // makes t[i] + u*m[0] == 0 mod 2^64
    const u64 c = addmul(t + i, m, static_cast<size_t>(n), u);
    const u128 s = static_cast<u128>(t[i + n]) + c + top;
    t[i + n] = static_cast<u64>(s);
    top = static_cast<u64>(s >> 64);
  }
  // t[n..2n) + top * 2^(64n) < 2m: one conditional subtraction brings it below m.
  const u64 borrow = SubN(r, t + n, m, n);
  if (top == 0 && borrow) std::memcpy(r, t + n, sizeof(u64) * n);
}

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

void Mul(u64* r, const u64* a, int an, const u64* b, int bn) {
  const AddMulKernel addmul = FastAddMul();
  std::memset(r, 0, sizeof(u64) * an);
  for (int j = 0; j < bn; ++j) r[an + j] = addmul(r + j, a, static_cast<size_t>(an), b[j]);
}

void Sqr(u64* r, const u64* a, int n) {
  if (n == 1) {
    const u128 p = static_cast<u128>(a[0]) * a[0];
    r[0] = static_cast<u64>(p);
    r[1] = static_cast<u64>(p >> 64);
    return;
  }
  // Off-diagonal products a[i]*a[j], i < j, once each; then doubled, then the squares added.
  const AddMulKernel addmul = FastAddMul();
  std::memset(r, 0, sizeof(u64) * n);
  r[n] = addmul(r + 1, a + 1, static_cast<size_t>(n - 1), a[0]);
  for (int i = 1; i < n - 1; ++i) r[n + i] = addmul(r + 2 * i + 1, a + i + 1, static_cast<size_t>(n - 1 - i), a[i]);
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

}  // namespace qz::mp
