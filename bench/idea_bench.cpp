// IDEA beside Crypto++ (Debian's OpenSSL lacks it), same data sizes in the same run.
#include <benchmark/benchmark.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ComponentBesideEvp.h"
#include "symmetric/QZCryptoIDEA.h"

namespace {

using namespace component_beside_evp;

// --- core, 16 KiB ECB ---

void BM_Core_IDEA_ECB(benchmark::State& state) {
  qz::IdeaExtendedKey k;
  qz::IdeaKeySetup(kKey, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // The last argument counts blocks, not bytes. The buffer is encrypted in place, so each pass
    // works on the previous pass's output.
    qz::IdeaEncryptBlocks(k, d.data(), kBulk / 8);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_IDEA_ECB);

void BM_CryptoPP_IDEA_ECB(benchmark::State& state) {
  CryptoPP::IDEA::Encryption e(kKey, 16);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // The null second argument means no XOR with another buffer, which leaves plain ECB. Unlike
    // the call above, the length is in bytes.
    e.AdvancedProcessBlocks(d.data(), nullptr, d.data(), kBulk, 0);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_CryptoPP_IDEA_ECB);

void BM_Core_IDEA_Chained(benchmark::State& state) {
  qz::IdeaExtendedKey k;
  qz::IdeaKeySetup(kKey, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // CBC chaining written out by hand. Block 0 is never encrypted and acts as the IV, so a 16 KiB
    // buffer gets 2047 block calls.
    for (size_t o = 8; o < kBulk; o += 8) {
      uint64_t a, b;
      std::memcpy(&a, d.data() + o, 8);
      // The preceding block was encrypted one step earlier, so every call waits for the one before
      // it.
      std::memcpy(&b, d.data() + o - 8, 8);
      a ^= b;
      std::memcpy(d.data() + o, &a, 8);
      qz::IdeaBlockEncrypt(k, d.data() + o);
    }
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_IDEA_Chained);

void BM_CryptoPP_IDEA_Chained(benchmark::State& state) {
  const CryptoPP::byte iv[8] = {};
  CryptoPP::CBC_Mode<CryptoPP::IDEA>::Encryption e(kKey, 16, iv);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // The mode object keeps its chaining value, so each pass continues from the last ciphertext
    // block instead of returning to iv.
    e.ProcessData(d.data(), d.data(), kBulk);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_CryptoPP_IDEA_Chained);

// --- through the component, beside Crypto++'s modes: 16 KiB ---

const bool kPairs = [] {
  // The initializer runs before main, which registers the rows in time; the value of kPairs itself
  // carries nothing.
  for (const auto& m : {std::pair{"ECB_Encrypt", qz::cmECB}, std::pair{"CBC_Encrypt", qz::cmCBC}})
    benchmark::RegisterBenchmark((std::string("qz/IDEA_") + m.first).c_str(), Component<qz::TQZ_IDEACryptography>,
                                 m.second, false, kBulk);
  // The flag is true only for this decrypting row.
  benchmark::RegisterBenchmark("qz/IDEA_CBC_Decrypt", Component<qz::TQZ_IDEACryptography>, qz::cmCBC, true, kBulk);
  return true;
}();

template <typename Mode>
void CryptoPPIdea(benchmark::State& state) {
  Mode m;
  // ECB has no IV and takes only a key. is_base_of also holds for a class and itself, so the ECB
  // mode matches here.
  if constexpr (std::is_base_of_v<CryptoPP::ECB_Mode<CryptoPP::IDEA>::Encryption, Mode>)
    m.SetKey(kKey, 16);
  else
    m.SetKeyWithIV(kKey, 16, kKey);
  auto in = Data(kBulk);
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    // Writing to a separate buffer leaves the input the same on every pass. Decryption also
    // accepts this arbitrary data, as no padding is checked.
    m.ProcessData(out.data(), in.data(), kBulk);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK_TEMPLATE(CryptoPPIdea, CryptoPP::ECB_Mode<CryptoPP::IDEA>::Encryption)->Name("CryptoPP/IDEA_ECB_Encrypt");
BENCHMARK_TEMPLATE(CryptoPPIdea, CryptoPP::CBC_Mode<CryptoPP::IDEA>::Encryption)->Name("CryptoPP/IDEA_CBC_Encrypt");
BENCHMARK_TEMPLATE(CryptoPPIdea, CryptoPP::CBC_Mode<CryptoPP::IDEA>::Decryption)->Name("CryptoPP/IDEA_CBC_Decrypt");

}  // namespace
