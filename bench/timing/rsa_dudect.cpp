// A dudect-style leak check of the RSA private operation (Reparaz, Balasch, Verbauwhede, "Dude,
// is my code constant time?", DATE 2017): the operation is timed on inputs of two classes, drawn
// in random order, and Welch's t-test compares the two distributions of times. |t| above 4.5
// says, with high confidence, that the time depends on the class; below it no dependence was
// found with this many samples. A measurement tool, not a test: run it on a quiet machine,
// release build.
//
// Usage: qz_rsa_dudect [samples per test, default 100000] [test name...]
// Tests (1024-bit key with its primes, the CRT path):
//   fixed-vs-random   one fixed ciphertext against fresh random ones
//   below-vs-above-p  ciphertexts just below p against just above p
//   padding-position  the component's decryption of blocks whose padding fails early (the
//                     type octet) against late (the separator after 7 bytes)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "bigint/QZGtMath.h"
#include "framework/SysUtils.h"
#include "random/QZPrimes.h"

namespace {

using Giant = qz::TGiantIntPtr;
Giant NewG() { return qz::MakeGiantInt(); }
Giant FromHex(const std::string& hex) {
  Giant g = NewG();
  qz::HexToGiantInt(hex, g.get());
  return g;
}

// Welch's t over samples cropped at a percentile of all of them (interrupts and migrations make
// a long tail that hides what the bulk shows, as dudect's cropping does).
double WelchT(const std::vector<double>& t, const std::vector<int>& cls, double percentile) {
  std::vector<double> sorted = t;
  std::sort(sorted.begin(), sorted.end());
  const double limit = sorted[static_cast<size_t>(percentile * (sorted.size() - 1))];
  double n[2] = {0, 0}, mean[2] = {0, 0}, m2[2] = {0, 0};
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] > limit) continue;
    const int c = cls[i];
    n[c] += 1;
    const double delta = t[i] - mean[c];
    mean[c] += delta / n[c];
    m2[c] += delta * (t[i] - mean[c]);
  }
  const double v0 = m2[0] / (n[0] - 1), v1 = m2[1] / (n[1] - 1);
  return (mean[0] - mean[1]) / std::sqrt(v0 / n[0] + v1 / n[1]);
}

// Times fn(class, i) for `samples` inputs in random class order; prints t at three crops.
template <typename Fn>
double Measure(const char* name, size_t samples, std::mt19937_64& rng, Fn&& fn) {
  std::vector<int> cls(samples);
  for (int& c : cls) c = static_cast<int>(rng() & 1);
  std::vector<double> times(samples);
  for (size_t i = 0; i < std::min<size_t>(samples, 2000); ++i) fn(cls[i], i);  // warm-up
  for (size_t i = 0; i < samples; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn(cls[i], i);
    const auto stop = std::chrono::steady_clock::now();
    times[i] = std::chrono::duration<double, std::nano>(stop - start).count();
  }
  double worst = 0;
  std::printf("%-18s samples %zu:", name, samples);
  for (double crop : {0.5, 0.9, 0.99}) {
    const double t = WelchT(times, cls, crop);
    worst = std::max(worst, std::fabs(t));
    std::printf("  t(crop %.2f) = %7.2f", crop, t);
  }
  std::printf("  max |t| = %.2f %s\n", worst, worst < 4.5 ? "(no leak found)" : "(LEAK)");
  return worst;
}

bool Wanted(int argc, char** argv, const char* name) {
  if (argc <= 2) return true;
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t samples = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  std::mt19937_64 rng(20170327);
  qz::TQZ_PrimeGenerator generator(nullptr);
  const qz::TRSAKeyParts key = qz::RSAGenerateKeyParts(1024, 65537, generator);
  Giant n = FromHex(key.N), e = FromHex(key.E), d = FromHex(key.D), p = FromHex(key.P), q = FromHex(key.Q);
  qz::TRSAPrivateEngine engine;
  engine.Prepare(n.get(), d.get(), p.get(), q.get(), e.get());
  if (!engine.UsesCrt()) {
    std::printf("the key's primes were not taken\n");
    return 1;
  }
  // Inputs are made before the timing: a pool per class, walked in order.
  constexpr size_t kPool = 4096;
  auto randomBelow = [&](const qz::TGiantInt* bound, qz::GiantInt out) {
    std::string bytes(static_cast<size_t>(qz::bytelen(bound)), '\0');
    do {
      for (char& c : bytes) c = static_cast<char>(rng());
      qz::BytesToGiant(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), out);
    } while (qz::compg(out, bound) >= 0);
  };
  std::vector<Giant> pools[2];
  Giant x = NewG();
  int worst = 0;

  if (Wanted(argc, argv, "fixed-vs-random")) {
    Giant fixed = NewG();
    randomBelow(n.get(), fixed.get());
    for (auto& pool : pools) pool.clear();
    for (size_t i = 0; i < kPool; ++i) {
      pools[0].push_back(NewG());
      qz::gtog(fixed.get(), pools[0].back().get());
      pools[1].push_back(NewG());
      randomBelow(n.get(), pools[1].back().get());
    }
    worst |= Measure("fixed-vs-random", samples, rng, [&](int c, size_t i) {
               qz::gtog(pools[c][i % kPool].get(), x.get());
               engine.Apply(x.get());
             }) >= 4.5;
  }

  if (Wanted(argc, argv, "below-vs-above-p")) {
    // p - r and p + r for random r of 64 bits: the two classes differ only in which side of
    // the secret prime they lie.
    for (auto& pool : pools) pool.clear();
    for (size_t i = 0; i < kPool; ++i) {
      for (int c = 0; c < 2; ++c) {
        Giant v = NewG(), r = NewG();
        qz::utog(static_cast<uint32_t>(rng() | 1), r.get());
        qz::shlg(32, r.get());
        qz::iaddg(static_cast<int32_t>(rng() & 0x7FFFFFFF), r.get());
        qz::gtog(p.get(), v.get());
        if (c == 0)
          qz::subg(r.get(), v.get());
        else
          qz::addg(r.get(), v.get());
        pools[c].push_back(std::move(v));
      }
    }
    worst |= Measure("below-vs-above-p", samples, rng, [&](int c, size_t i) {
               qz::gtog(pools[c][i % kPool].get(), x.get());
               engine.Apply(x.get());
             }) >= 4.5;
  }

  if (Wanted(argc, argv, "padding-position")) {
    qz::TQZ_RSACryptography rsa(nullptr);
    qz::AssignRSAKeyParts(rsa, key);
    const uint32_t k = static_cast<uint32_t>((qz::bitlen(n.get()) + 7) / 8);
    std::vector<std::string> blocks[2];
    for (size_t i = 0; i < kPool; ++i) {
      for (int c = 0; c < 2; ++c) {
        std::string b(k, '\0');
        b[1] = '\x02';
        for (uint32_t j = 2; j < k; ++j) b[j] = static_cast<char>(1 + rng() % 255);
        if (c == 0)
          b[1] = '\x03';  // fails at the type octet
        else
          b[9] = '\0';  // fails at the separator: 7 padding bytes
        Giant m = NewG();
        qz::BytesToGiant(reinterpret_cast<const uint8_t*>(b.data()), k, m.get());
        qz::RSAPublicOp(m.get(), e.get(), n.get());
        std::string ct(k, '\0');
        qz::GiantToBytes(m.get(), reinterpret_cast<uint8_t*>(ct.data()), k);
        blocks[c].push_back(ct);
      }
    }
    worst |= Measure("padding-position", samples, rng, [&](int c, size_t i) {
               std::string& ct = blocks[c][i % kPool];
               try {
                 rsa.Decrypt(ct.data(), k);
               } catch (const qz::Exception&) {
               }
             }) >= 4.5;
  }
  return worst;
}
