#include "framework/SecureMem.h"

#include <string.h>  // explicit_bzero

namespace qz {

void SecureWipe(void* p, size_t n) {
  if (n != 0) explicit_bzero(p, n);
}

void SecureWipe(std::string& s) {
  // Growing to the capacity never reallocates, and makes every byte of the buffer part of the
  // string, so the wipe below stays inside the object.
  s.resize(s.capacity());
  SecureWipe(s.data(), s.size());
  s.clear();
}

void SecureWipe(std::vector<uint8_t>& v) {
  v.resize(v.capacity());
  SecureWipe(v.data(), v.size());
  v.clear();
}

}  // namespace qz
