// DER parsing and re-encoding of a certificate beside OpenSSL's d2i_X509/i2d_X509 on the same
// bytes, and writing deep and wide built trees (linear in their size).
#include <benchmark/benchmark.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "der/QZDER.h"

namespace {

// The certificate of the CA bundle in the test data whose encoding is closest to 1.5 KB.
const std::string& TypicalCertificate() {
  static const std::string cert = [] {
    std::string best;
    FILE* f = std::fopen(QZ_VECTORS_DIR "/ca-bundle.pem", "r");
    if (f == nullptr) return best;
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    while (PEM_read(f, &name, &header, &data, &len) == 1) {
      if (best.empty() || std::labs(len - 1500) < std::labs(static_cast<long>(best.size()) - 1500))
        best.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
      OPENSSL_free(name);
      OPENSSL_free(header);
      OPENSSL_free(data);
    }
    std::fclose(f);
    return best;
  }();
  return cert;
}

void BM_Cert_ParseWrite_QZ(benchmark::State& state) {
  const std::string& der = TypicalCertificate();
  if (der.empty()) return state.SkipWithError("no CA bundle");
  for (auto _ : state) {
    qz::TDERNode node;
    node.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size()));
    std::string out = node.GetDERBytes();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * der.size()));
  state.SetLabel(std::to_string(der.size()) + " bytes");
}
BENCHMARK(BM_Cert_ParseWrite_QZ);

void BM_Cert_ParseWrite_OpenSSL(benchmark::State& state) {
  const std::string& der = TypicalCertificate();
  if (der.empty()) return state.SkipWithError("no CA bundle");
  for (auto _ : state) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    unsigned char* out = nullptr;
    const int n = i2d_X509(x, &out);
    benchmark::DoNotOptimize(n);
    OPENSSL_free(out);
    X509_free(x);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * der.size()));
}
BENCHMARK(BM_Cert_ParseWrite_OpenSSL);

// A chain of nested SEQUENCEs around one INTEGER: every level's length depends on the levels
// below it.
void BM_Write_DeepTree(benchmark::State& state) {
  qz::TDERNode root;
  qz::TDERNode* n = &root;
  for (int64_t i = 0; i < state.range(0); ++i) n = n->AddChild();
  n->SetSmallVal(1);
  for (auto _ : state) {
    std::string out = root.GetDERBytes();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Write_DeepTree)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

// One SEQUENCE of many small children.
void BM_Write_WideTree(benchmark::State& state) {
  qz::TDERNode root;
  for (int64_t i = 0; i < state.range(0); ++i) root.AddChild()->SetSmallVal(static_cast<int32_t>(i));
  for (auto _ : state) {
    std::string out = root.GetDERBytes();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Write_WideTree)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

}  // namespace
