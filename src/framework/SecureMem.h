// Wiping secrets: a zeroing the optimiser may not drop because the memory is about to die.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz {

// Zeroes n bytes at p (p may be null when n is 0). The stores are kept even when nothing reads
// the memory afterwards, which is exactly the case of a buffer wiped before it is freed.
void SecureWipe(void* p, size_t n);

// Zeroes the whole capacity of s, not only its length (an earlier, longer value may still sit
// past the end), then empties it. The buffer is kept: the caller may reuse it.
void SecureWipe(std::string& s);

// The same for a byte vector: the whole capacity, then cleared.
void SecureWipe(std::vector<uint8_t>& v);

// Wipes a string when the scope ends, also when it ends by an exception: for a function's
// temporary copy of a secret.
class TWipeOnExit {
 public:
  explicit TWipeOnExit(std::string& S) : s_(S) {}
  ~TWipeOnExit() { SecureWipe(s_); }
  TWipeOnExit(const TWipeOnExit&) = delete;
  TWipeOnExit& operator=(const TWipeOnExit&) = delete;

 private:
  std::string& s_;
};

}  // namespace qz
