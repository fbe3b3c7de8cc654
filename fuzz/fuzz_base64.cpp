// Base64 decoding of arbitrary text, and the round trips that must hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coding/QZBase64.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Encode(const uint8_t* data, uint32_t size) {
  std::vector<char> out(qz::Base64EncodedSize(size));
  uint32_t produced = 0;
  Check(qz::Base64Encode(data, size, out.data(), static_cast<uint32_t>(out.size()), produced));
  Check(produced == out.size());
  return std::string(out.begin(), out.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t n = static_cast<uint32_t>(size);

  // Decoding into a buffer of exactly the announced size (heap, so any overrun is caught).
  uint32_t padding = 0;
  const uint32_t need = qz::Base64DecodedSize(data, n, padding);
  Check(padding <= n);
  std::vector<uint8_t> out(need);
  uint32_t produced = 0;
  bool decoded = false;
  try {
    Check(qz::Base64Decode(data, n, out.data(), need, produced));
    Check(produced == need);
    decoded = true;
  } catch (const qz::ErrorBase64&) {
  }
  // One byte short: refused before anything is written.
  if (need > 0) {
    std::vector<uint8_t> small(need - 1, 0xA5);
    uint32_t p2 = 0;
    Check(!qz::Base64Decode(data, n, small.data(), need - 1, p2));
    Check(p2 == need);
    for (uint8_t b : small) Check(b == 0xA5);
  }
  if (decoded) {
    // The decoded bytes encode to a text that decodes back to them.
    const std::string text = Encode(out.data(), produced);
    std::vector<uint8_t> again(produced);
    uint32_t p3 = 0;
    Check(qz::Base64Decode(text.data(), static_cast<uint32_t>(text.size()), again.data(), produced, p3));
    Check(p3 == produced && again == std::vector<uint8_t>(out.begin(), out.begin() + produced));
  }

  // The input as bytes: encode, then decode, with line breaks inserted.
  const std::string text = Encode(data, n);
  std::string broken;
  for (size_t i = 0; i < text.size(); i += 7) broken += text.substr(i, 7) + "\r\n";
  std::vector<uint8_t> back(n);
  uint32_t p4 = 0;
  Check(qz::Base64DecodedSize(broken.data(), static_cast<uint32_t>(broken.size()), padding) == n);
  Check(qz::Base64Decode(broken.data(), static_cast<uint32_t>(broken.size()), back.data(), n, p4));
  Check(p4 == n && (n == 0 || std::memcmp(back.data(), data, n) == 0));

  // The hex-string forms, over the input as text.
  const std::string s(reinterpret_cast<const char*>(data), size);
  try {
    const std::string hex = qz::Base64DecodeString(s);
    Check(qz::Base64DecodeString(qz::Base64EncodeHexString(hex)) == hex);
  } catch (const qz::ErrorBase64&) {
  }
  try {
    (void)qz::Base64EncodeHexString(s);
  } catch (const qz::EConvertError&) {
  }
  return 0;
}
