#include "framework/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "framework/SysUtils.h"

namespace qz {

void RandomBytes(void* data, size_t size) {
  auto* p = static_cast<unsigned char*>(data);
  while (size) {
    const ssize_t got = getrandom(p, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Exception(std::string("random source failed: ") + std::strerror(errno));
    }
    p += got;
    size -= static_cast<size_t>(got);
  }
}

uint32_t RandomWord() {
  uint32_t w;
  RandomBytes(&w, sizeof w);
  return w;
}

uint32_t RandomBelow(uint32_t n) {
  if (n <= 1) return 0;
  // Reject the top partial range of 2^32 so every residue is equally likely.
  const uint32_t limit = static_cast<uint32_t>(0 - n) % n;  // 2^32 mod n
  for (;;) {
    const uint32_t w = RandomWord();
    if (w >= limit) return w % n;
  }
}

}  // namespace qz
