// Base64 and hex conversion beside OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock, 16 KiB of data.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "coding/QZBase64.h"
#include "coding/QZUtils.h"

namespace {

// Not a multiple of 3: 16384 is 5461 groups of three and one byte over, so the Base64 text has
// 5462 groups, 21848 characters, and ends in two padding signs.
constexpr size_t kSize = 16 * 1024;

// The fixed seed gives the same bytes on every run and in every benchmark, so the rows work on
// equal input. The cast keeps the low byte of each 32-bit number.
std::string RandomBytes(size_t n) {
  std::mt19937 rng(1);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Prepares input for the decoding rows; the length reported through produced is not needed, as the
// string is already sized for the whole text.
std::string Base64Of(const std::string& bytes) {
  std::string out(qz::Base64EncodedSize(static_cast<uint32_t>(bytes.size())), '\0');
  uint32_t produced;
  qz::Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), out.data(), static_cast<uint32_t>(out.size()),
                   produced);
  return out;
}

void BM_Base64Encode_QZ(benchmark::State& state) {
  const std::string in = RandomBytes(kSize);
  std::string out(qz::Base64EncodedSize(kSize), '\0');
  for (auto _ : state) {
    uint32_t produced;
    qz::Base64Encode(in.data(), kSize, out.data(), static_cast<uint32_t>(out.size()), produced);
    benchmark::DoNotOptimize(out.data());
    // Together with the line above, this makes the compiler treat the buffer as read, so the
    // writes cannot be left out.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Base64Encode_QZ);

void BM_Base64Encode_OpenSSL(benchmark::State& state) {
  const std::string in = RandomBytes(kSize);
  // EVP_EncodeBlock ends its text with a zero byte, so the buffer needs one more than the 21848
  // characters.
  std::string out(qz::Base64EncodedSize(kSize) + 1, '\0');
  for (auto _ : state) {
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(in.data()),
                    static_cast<int>(kSize));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Base64Encode_OpenSSL);

// Decoding is measured over the 16 KiB of decoded data, the text being 4/3 of it.
void BM_Base64Decode_QZ(benchmark::State& state) {
  const std::string text = Base64Of(RandomBytes(kSize));
  std::string out(kSize + 3, '\0');
  for (auto _ : state) {
    uint32_t produced;
    qz::Base64Decode(text.data(), static_cast<uint32_t>(text.size()), out.data(), static_cast<uint32_t>(out.size()),
                     produced);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Base64Decode_QZ);

void BM_Base64Decode_OpenSSL(benchmark::State& state) {
  const std::string text = Base64Of(RandomBytes(kSize));
  // EVP_DecodeBlock writes three bytes for every four characters and does not take off the
  // padding: 5462 groups give 16386 bytes, two more than the data. The spare three cover that.
  std::string out(kSize + 3, '\0');
  for (auto _ : state) {
    EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Base64Decode_OpenSSL);

// Text broken into lines of 64 characters, as PEM bodies are; sized exactly, as the component
// does it (Base64DecodedSize first).
void BM_Base64DecodeLines_QZ(benchmark::State& state) {
  const std::string plain = Base64Of(RandomBytes(kSize));
  std::string text;
  // substr stops at the end of the text, so the last line may be short: 21848 characters make 341
  // full lines and one of 24, each followed by a line break.
  for (size_t i = 0; i < plain.size(); i += 64) text += plain.substr(i, 64) + "\r\n";
  std::string out(kSize, '\0');
  for (auto _ : state) {
    uint32_t padding, produced;
    // The sizing pass is inside the loop, so its cost is counted as well. Its result is handed on
    // as the output capacity.
    const uint32_t n = qz::Base64DecodedSize(text.data(), static_cast<uint32_t>(text.size()), padding);
    qz::Base64Decode(text.data(), static_cast<uint32_t>(text.size()), out.data(), n, produced);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Base64DecodeLines_QZ);

void BM_HexEncode_QZ(benchmark::State& state) {
  const std::string in = RandomBytes(kSize);
  for (auto _ : state) {
    // The result string is created on every pass, so its allocation is part of the time. The rate
    // counts input bytes, not the hex digits.
    std::string hex = qz::BytesToHexStr(in.data(), static_cast<int32_t>(kSize));
    benchmark::DoNotOptimize(hex.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_HexEncode_QZ);

void BM_HexDecode_QZ(benchmark::State& state) {
  // Two digits stand for one byte, so 32768 digits decode to kSize bytes. HexStrToBytes is given
  // no capacity, so out must already be large enough.
  const std::string hex = qz::StrToHexStr(RandomBytes(kSize));
  std::string out(kSize, '\0');
  for (auto _ : state) {
    qz::HexStrToBytes(hex, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_HexDecode_QZ);

}  // namespace
