// Checks under Valgrind's memcheck that AES's constant-time paths neither branch on nor index
// memory by the key or the data: both are marked undefined, the key is expanded and every mode
// runs over them, each direction; memcheck then reports any conditional jump or address computed
// from them (the technique of Adam Langley's ctgrind). The results are marked defined again and
// checked against the same path run on defined bytes, and decryption against the plaintext.
//
// Usage: qz_aesct portable|vector-permute|vector-permute-avx2|aes-ni. Exits 0 when clean, 1 on a wrong result
// (memcheck itself exits 1 on any report, with --error-exitcode=1), 77 (skipped) when the
// processor lacks the path.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/internal/CpuFeatures.h"
#include "symmetric/internal/AESPaths.h"

using namespace qz;

namespace {

using Bytes = std::vector<uint8_t>;

// Every mode of the path over `data`, each direction; the outputs concatenated.
Bytes RunAll(const aes::PathOps& ops, const Bytes& key, const Bytes& data, const uint8_t* iv, bool mark) {
  Bytes k = key, d = data;
  if (mark) {
    VALGRIND_MAKE_MEM_UNDEFINED(k.data(), k.size());
    VALGRIND_MAKE_MEM_UNDEFINED(d.data(), d.size());
  }
  AESExtendedKey x;
  AESKeySetup(k.data(), static_cast<uint32_t>(k.size()), x);
  const size_t n = d.size() / 16;
  Bytes all;
  auto take = [&](Bytes b) { all.insert(all.end(), b.begin(), b.end()); };
  uint8_t r[16];
  Bytes b(d.size());
  ops.ECBEncrypt(x, d.data(), b.data(), n);
  take(b);
  ops.ECBDecrypt(x, b.data(), b.data(), n);
  take(b);
  std::memcpy(r, iv, 16);
  ops.CBCEncrypt(x, b.data(), b.data(), n, r);
  take(b);
  std::memcpy(r, iv, 16);
  ops.CBCDecrypt(x, b.data(), b.data(), n, r);
  take(b);
  Bytes o(d.size());
  std::memcpy(r, iv, 16);
  ops.CFBEncrypt(x, d.data(), o.data(), n, r);
  take(o);
  std::memcpy(r, iv, 16);
  ops.CFBDecrypt(x, o.data(), o.data(), n, r);
  take(o);
  std::memcpy(r, iv, 16);
  ops.OFB(x, d.data(), o.data(), n, r);
  take(o);
  std::memcpy(r, iv, 16);
  ops.CTR(x, d.data(), o.data(), n, r);
  take(o);
  VALGRIND_MAKE_MEM_DEFINED(all.data(), all.size());
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "portable";
  const aes::PathOps* ops = &aes::PortableOps();
  uint32_t needs = 0;
  if (path == "vector-permute") ops = aes::VectorPermuteOps(), needs = aes::VectorPermuteNeeds();
  if (path == "vector-permute-avx2") ops = aes::VectorPermuteAVX2Ops(), needs = aes::VectorPermuteAVX2Needs();
  if (path == "aes-ni") ops = aes::AESNIOps(), needs = aes::AESNINeeds();
  if (!ops || (cpu::Detected() & needs) != needs) {
    std::printf("skipped: the %s path is not available on this processor\n", path.c_str());
    return 77;
  }
  if (!RUNNING_ON_VALGRIND) std::printf("note: not under Valgrind, only the results are checked\n");
  std::mt19937_64 rng(1977);
  int failures = 0;
  const uint8_t iv[16] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,
                          0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
  // Every key size; one block, the paths' groups and their tails.
  for (size_t keyBytes : {16, 24, 32}) {
    for (size_t blocks : {1, 2, 3, 8, 19}) {
      Bytes key(keyBytes), data(16 * blocks);
      for (auto& v : key) v = static_cast<uint8_t>(rng());
      for (auto& v : data) v = static_cast<uint8_t>(rng());
      const Bytes want = RunAll(*ops, key, data, iv, false);
      const Bytes got = RunAll(*ops, key, data, iv, true);
      const size_t part = data.size();
      const bool undone = Bytes(want.begin() + part, want.begin() + 2 * part) == data &&
                          Bytes(want.begin() + 3 * part, want.begin() + 4 * part) == data &&
                          Bytes(want.begin() + 5 * part, want.begin() + 6 * part) == data;
      if (got != want || !undone) {
        std::printf("wrong result: %s path, %zu-byte key, %zu blocks\n", ops->name, keyBytes, blocks);
        ++failures;
      }
    }
  }
  std::printf("%s path: %s\n", ops->name, failures ? "FAILED" : "no secret-dependent branch or address");
  return failures ? 1 : 0;
}
