#include "secrets/ScanningAllocator.h"

#include <string.h>  // memmem

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qz::test {
namespace {

// The longest pattern: the hex text of the longest key planted (multiple DES's 40 bytes).
constexpr size_t kMaxPattern = 128;

struct Pattern {
  unsigned char bytes[kMaxPattern];
  size_t len;
};

// Plain arrays: the hook runs inside the allocator and may not allocate.
Pattern g_patterns[8];
std::atomic<int> g_count{0};
std::atomic<int> g_hits{0};
// QZ_SECRET_SCAN_TRAP set: stop at the release that holds a secret, for a debugger's backtrace.
bool g_trap = false;

// Every block carries its size in front, so the whole block can be read when it is freed.
constexpr size_t kHeader = alignof(std::max_align_t);

bool Holds(const void* p, size_t n) {
  const int count = g_count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i)
    if (memmem(p, n, g_patterns[i].bytes, g_patterns[i].len) != nullptr) return true;
  return false;
}

void* Allocate(size_t n) {
  auto* base = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (!base) throw std::bad_alloc();
  std::memcpy(base, &n, sizeof n);
  return base + kHeader;
}

void Release(void* p) noexcept {
  if (!p) return;
  unsigned char* base = static_cast<unsigned char*>(p) - kHeader;
  size_t n;
  std::memcpy(&n, base, sizeof n);
  if (Holds(p, n)) {
    if (g_trap) __builtin_trap();
    g_hits.fetch_add(1, std::memory_order_relaxed);
  }
  std::free(base);
}

}  // namespace

void PlantSecret(const void* Pattern, size_t Len) {
  const int i = g_count.load();
  if (i >= 8 || Len == 0 || Len > kMaxPattern) std::abort();
  g_trap = std::getenv("QZ_SECRET_SCAN_TRAP") != nullptr;
  std::memcpy(g_patterns[i].bytes, Pattern, Len);
  g_patterns[i].len = Len;
  g_count.store(i + 1, std::memory_order_release);
}

void ClearPlantedSecrets() { g_count.store(0); }
int FreedBlocksWithSecret() { return g_hits.load(); }
void ResetScan() { g_hits.store(0); }

bool LiveBlockHoldsSecret(const void* P) {
  const unsigned char* base = static_cast<const unsigned char*>(P) - kHeader;
  size_t n;
  std::memcpy(&n, base, sizeof n);
  return Holds(P, n);
}

}  // namespace qz::test

void* operator new(size_t n) { return qz::test::Allocate(n); }
void* operator new[](size_t n) { return qz::test::Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return qz::test::Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { qz::test::Release(p); }
void operator delete[](void* p) noexcept { qz::test::Release(p); }
void operator delete(void* p, size_t) noexcept { qz::test::Release(p); }
void operator delete[](void* p, size_t) noexcept { qz::test::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qz::test::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qz::test::Release(p); }
