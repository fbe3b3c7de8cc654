#include "containers/QZPKCS12KDF.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "digest/QZDigest.h"
#include "digest/QZDigestContext.h"
#include "framework/SecureMem.h"

namespace qz {
namespace {

// One UTF-8 sequence at `s[i]`: its code point and length, or false for a malformed one
// (overlong forms, surrogates and values past U+10FFFF included).
bool NextUtf8(const std::string& s, size_t i, uint32_t& cp, size_t& len) {
  const uint8_t b = static_cast<uint8_t>(s[i]);
  uint32_t min;
  if (b < 0x80) {
    cp = b, len = 1;
    return true;
  }
  if ((b & 0xE0) == 0xC0)
    cp = b & 0x1F, len = 2, min = 0x80;
  else if ((b & 0xF0) == 0xE0)
    cp = b & 0x0F, len = 3, min = 0x800;
  else if ((b & 0xF8) == 0xF0)
    cp = b & 0x07, len = 4, min = 0x10000;
  else
    return false;
  if (i + len > s.size()) return false;
  for (size_t k = 1; k < len; ++k) {
    const uint8_t c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

void PutUnit(std::string& out, uint32_t u) {
  out.push_back(static_cast<char>(u >> 8));
  out.push_back(static_cast<char>(u & 0xFF));
}

}  // namespace

std::string PKCS12PasswordBMP(const std::string& Utf8, bool Absent) {
  std::string out;
  if (Absent) return out;
  out.reserve(Utf8.size() * 2 + 2);
  bool utf8 = true;
  for (size_t i = 0, len = 0; i < Utf8.size() && utf8; i += len) {
    uint32_t cp = 0;
    if (!NextUtf8(Utf8, i, cp, len)) {
      utf8 = false;
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(out, 0xD800 | (cp >> 10));
      PutUnit(out, 0xDC00 | (cp & 0x3FF));
    } else {
      PutUnit(out, cp);
    }
  }
  if (!utf8) {
    SecureWipe(out);
    out.clear();
    for (unsigned char c : Utf8) PutUnit(out, c);
  }
  out.append(2, '\0');
  return out;
}

std::string PKCS12DeriveKey(const TQZ_Digest& Digest, const std::string& PasswordBMP, const std::string& Salt,
                            uint8_t Id, uint32_t Iterations, size_t Length) {
  std::unique_ptr<TDigestContext> h = Digest.NewDigestContext();
  const size_t u = h->DigestByteLen();
  // RFC 7292, B.2's table: v is 512 bits for every digest of 64-byte blocks and for MD2 (whose
  // own block is 16 bytes), 1024 for those of 128-byte blocks.
  const size_t v = h->BlockByteLen() >= 128 ? 128 : 64;
  if (Iterations == 0) Iterations = 1;

  // I = S || P, each repeated to a whole number of v-byte blocks (B.2 steps 2 to 4).
  auto stretch = [v](const std::string& x) {
    std::string r((x.size() + v - 1) / v * v, '\0');
    for (size_t k = 0; k < r.size(); ++k) r[k] = x[k % x.size()];
    return r;
  };
  std::string I = Salt.empty() ? std::string() : stretch(Salt);
  {
    std::string p = PasswordBMP.empty() ? std::string() : stretch(PasswordBMP);
    I += p;
    SecureWipe(p);
  }
  TWipeOnExit wipeI(I);
  const std::string D(v, static_cast<char>(Id));

  std::string out;
  out.reserve(Length + u);
  std::vector<uint8_t> A(u), B(v);
  while (out.size() < Length) {
    h->Start();
    h->Update(D.data(), D.size());
    h->Update(I.data(), I.size());
    h->Finish(A.data());
    for (uint32_t r = 1; r < Iterations; ++r) {
      h->Update(A.data(), u);
      h->Finish(A.data());
    }
    out.append(reinterpret_cast<const char*>(A.data()), std::min(u, Length - out.size()));
    if (out.size() >= Length) break;
    // I_j = (I_j + B + 1) mod 2^v for each block (step 6C), B being A_i repeated to v bytes.
    for (size_t k = 0; k < v; ++k) B[k] = A[k % u];
    for (size_t j = 0; j < I.size(); j += v) {
      unsigned carry = 1;
      for (size_t k = v; k-- > 0;) {
        carry += static_cast<uint8_t>(I[j + k]) + B[k];
        I[j + k] = static_cast<char>(carry & 0xFF);
        carry >>= 8;
      }
    }
  }
  SecureWipe(A);
  SecureWipe(B);
  return out;
}

}  // namespace qz
