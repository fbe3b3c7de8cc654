// Certificates beside OpenSSL on the same bytes: parsing a certificate of about 1.5 KB into its
// fields (the component's SetDERCode vs d2i_X509 and reading the same fields through the X509
// getters), and verifying a 2048-bit sha1WithRSAEncryption certificate (VerifySignature vs
// X509_verify with the key already decoded).
#include <benchmark/benchmark.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "coding/QZUtils.h"
#include "x509/QZX509.h"

namespace {

// Times certificate parsing and signature checking on real certificates read from a PEM bundle.
// Pick scans the bundle for a suitable certificate, and two accessors cache their choice so that
// both libraries work on identical bytes. A bundle that can't be opened yields an empty list, then
// an empty string, and each benchmark then skips with an error. The OpenSSL parsing side adds up
// lengths and flags from every field it reads, a total that serves only to keep the reads from
// being optimized away.
std::vector<std::string> Bundle() {
  std::vector<std::string> certs;
  FILE* f = std::fopen(QZ_VECTORS_DIR "/ca-bundle.pem", "r");
  if (f == nullptr) return certs;
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  // PEM_read allocates all three buffers for each block, so they are freed on every turn. It stops
  // returning 1 at the end of the file or at a block it can't read.
  while (PEM_read(f, &name, &header, &data, &len) == 1) {
    certs.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  std::fclose(f);
  return certs;
}

// Returns null when the bytes don't decode; otherwise the caller owns the result and must call
// X509_free. d2i_X509 advances the pointer it is given, hence the local p.
X509* Parse(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// The first certificate of the bundle that `pick` accepts, with the one closest to `size`
// bytes preferred when `size` is given.
std::string Pick(const std::function<bool(X509*)>& pick, long size = 0) {
  std::string best;
  for (const std::string& der : Bundle()) {
    X509* x = Parse(der);
    // The null test must come first, as the predicates use x unchecked. X509_free accepts null, so
    // one call covers both outcomes.
    const bool ok = x && pick(x);
    X509_free(x);
    if (!ok) continue;
    if (size == 0) return der;
    // The sizes are cast to long because an unsigned 1400 - 1500 would wrap. The strict comparison
    // keeps the earlier certificate on a tie: with a target of 1500, 1400 bytes stays ahead of a
    // later 1600.
    if (best.empty() ||
        std::labs(static_cast<long>(der.size()) - size) < std::labs(static_cast<long>(best.size()) - size))
      best = der;
  }
  return best;
}

// The static runs the scan once, on first use, and keeps the string alive for the whole program,
// so returning a reference is sound. An empty result is cached too.
const std::string& TypicalCertificate() {
  static const std::string der = Pick([](X509*) { return true; }, 1500);
  return der;
}

const std::string& SHA1RSA2048Certificate() {
  // Checking a certificate against its own key accepts only self-signed ones, so no issuer has to
  // be found. The key is borrowed from x and must not be freed, and the costly verification comes
  // last, after the cheap tests.
  static const std::string der = Pick([](X509* x) {
    EVP_PKEY* key = X509_get0_pubkey(x);
    return X509_get_signature_nid(x) == NID_sha1WithRSAEncryption && key && EVP_PKEY_get_bits(key) == 2048 &&
           X509_verify(x, key) == 1;
  });
  return der;
}

std::string Hex(const std::string& der) { return qz::BytesToHexStr(der.data(), static_cast<int32_t>(der.size())); }

void BM_X509_ParseFields_QZ(benchmark::State& state) {
  const std::string& der = TypicalCertificate();
  if (der.empty()) return state.SkipWithError("no CA bundle");
  // Converted before the loop, so the timing covers only the component's work on ready hex text.
  const std::string hex = Hex(der);
  for (auto _ : state) {
    // A new object per iteration puts construction and destruction in the time, as the OpenSSL
    // loop does with Parse and X509_free.
    qz::TQZ_X509Certificate cert(nullptr);
    cert.SetDERCode(hex);
    benchmark::DoNotOptimize(cert.GetSubject().Count());
  }
  state.SetLabel(std::to_string(der.size()) + " bytes");
}
BENCHMARK(BM_X509_ParseFields_QZ);

// The same from the binary DER, through the component's DER loader (the bytes become its hex
// code first).
void BM_X509_ParseFieldsFromDER_QZ(benchmark::State& state) {
  const std::string& der = TypicalCertificate();
  if (der.empty()) return state.SkipWithError("no CA bundle");
  qz::TMemoryStream in;
  in.WriteString(der);
  for (auto _ : state) {
    qz::TQZ_X509Certificate cert(nullptr);
    cert.LoadFromDERStream(in);
    benchmark::DoNotOptimize(cert.GetSubject().Count());
  }
  state.SetLabel(std::to_string(der.size()) + " bytes");
}
BENCHMARK(BM_X509_ParseFieldsFromDER_QZ);

// Walks every entry of a name and returns a sum that only proves the reads happened. With oidText,
// OBJ_obj2txt writes the dotted form and its length is added; otherwise the low bit of the
// object's address is enough to make the lookup count.
size_t ReadName(const X509_NAME* name, bool oidText) {
  size_t n = 0;
  char buf[128];
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    if (oidText)
      n += static_cast<size_t>(OBJ_obj2txt(buf, sizeof buf, X509_NAME_ENTRY_get_object(e), 1));
    else
      n += reinterpret_cast<uintptr_t>(X509_NAME_ENTRY_get_object(e)) & 1;
    n += static_cast<size_t>(ASN1_STRING_length(X509_NAME_ENTRY_get_data(e)));
  }
  return n;
}

// Fetches just the identifier and skips the parameters by passing null. The result is a text
// length or one address bit, meaningful only as something to add up.
size_t ReadAlgorithm(const X509_ALGOR* alg, bool oidText) {
  const ASN1_OBJECT* o = nullptr;
  X509_ALGOR_get0(&o, nullptr, nullptr, alg);
  char buf[128];
  return oidText ? static_cast<size_t>(OBJ_obj2txt(buf, sizeof buf, o, 1)) : reinterpret_cast<uintptr_t>(o) & 1;
}

// d2i_X509 and every field the component reads: version, serial, both algorithms, names,
// validity, subject key, extensions with their flags, signature. With `oidText` the
// identifiers are turned into dotted text as the component holds them.
void OpenSSLParseFields(benchmark::State& state, bool oidText) {
  const std::string& der = TypicalCertificate();
  if (der.empty()) return state.SkipWithError("no CA bundle");
  char buf[128];
  for (auto _ : state) {
    X509* x = Parse(der);
    // Starts the running total with the encoded version, which is 2 for a v3 certificate.
    size_t n = static_cast<size_t>(X509_get_version(x));
    n += static_cast<size_t>(ASN1_STRING_length(X509_get0_serialNumber(x)));
    n += ReadAlgorithm(X509_get0_tbs_sigalg(x), oidText);
    n += ReadName(X509_get_issuer_name(x), oidText);
    // Adds the lengths of the stored time strings; no date conversion is timed.
    n += static_cast<size_t>(X509_get0_notBefore(x)->length + X509_get0_notAfter(x)->length);
    n += ReadName(X509_get_subject_name(x), oidText);
    const unsigned char* pk = nullptr;
    int pkLen = 0;
    X509_ALGOR* pkAlg = nullptr;
    // The key bytes and algorithm returned here point into x, so they must be used before
    // X509_free.
    X509_PUBKEY_get0_param(nullptr, &pk, &pkLen, &pkAlg, X509_get_X509_PUBKEY(x));
    n += ReadAlgorithm(pkAlg, oidText) + static_cast<size_t>(pkLen);
    for (int i = 0; i < X509_get_ext_count(x); ++i) {
      X509_EXTENSION* e = X509_get_ext(x, i);
      if (oidText) n += static_cast<size_t>(OBJ_obj2txt(buf, sizeof buf, X509_EXTENSION_get_object(e), 1));
      n += static_cast<size_t>(X509_EXTENSION_get_critical(e) + ASN1_STRING_length(X509_EXTENSION_get_data(e)));
    }
    const ASN1_BIT_STRING* sig = nullptr;
    const X509_ALGOR* sigAlg = nullptr;
    X509_get0_signature(&sig, &sigAlg, x);
    n += ReadAlgorithm(sigAlg, oidText) + static_cast<size_t>(ASN1_STRING_length(sig));
    benchmark::DoNotOptimize(n);
    X509_free(x);
  }
}
void BM_X509_ParseFields_OpenSSL(benchmark::State& state) { OpenSSLParseFields(state, false); }
BENCHMARK(BM_X509_ParseFields_OpenSSL);
void BM_X509_ParseFieldsOIDText_OpenSSL(benchmark::State& state) { OpenSSLParseFields(state, true); }
BENCHMARK(BM_X509_ParseFieldsOIDText_OpenSSL);

void BM_X509_VerifySHA1RSA2048_QZ(benchmark::State& state) {
  const std::string& der = SHA1RSA2048Certificate();
  if (der.empty()) return state.SkipWithError("no 2048-bit sha1WithRSAEncryption certificate in the bundle");
  // Parsing is done once, ahead of the loop, so that only VerifySignature is timed.
  qz::TQZ_X509Certificate cert(nullptr);
  cert.SetDERCode(Hex(der));
  for (auto _ : state) cert.VerifySignature();
  state.SetLabel(std::to_string(der.size()) + " bytes");
}
BENCHMARK(BM_X509_VerifySHA1RSA2048_QZ);

void BM_X509_VerifySHA1RSA2048_OpenSSL(benchmark::State& state) {
  const std::string& der = SHA1RSA2048Certificate();
  if (der.empty()) return state.SkipWithError("no 2048-bit sha1WithRSAEncryption certificate in the bundle");
  X509* x = Parse(der);
  // Borrowed from x, so x has to outlive the loop and key is not freed separately.
  EVP_PKEY* key = X509_get0_pubkey(x);
  for (auto _ : state) {
    // Checked on every pass so that a quick failure can't be reported as a fast verification;
    // X509_verify returns 1 only on success.
    if (X509_verify(x, key) != 1) return state.SkipWithError("X509_verify failed");
  }
  X509_free(x);
}
BENCHMARK(BM_X509_VerifySHA1RSA2048_OpenSSL);

}  // namespace
