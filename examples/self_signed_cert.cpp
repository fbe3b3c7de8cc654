// Build a self-signed certificate with an RSA key, verify it, save it as PEM and verify the copy
// read back.
#include <cstdio>
#include <exception>
#include <string>

#include <qz/qz.h>

int main() {
  try {
    qz::TComponent form(nullptr);  // owns the components below
    auto* primes = new qz::TQZ_PrimeGenerator(&form);
    auto* key = new qz::TQZ_RSACryptography(&form);
    key->SetName("CAKey");
    key->SetPrimeGenerator(primes);
    key->GenerateKeys(128);  // the size in bytes: a 1024-bit modulus

    auto* cert = new qz::TQZ_X509Certificate(&form);
    cert->SetName("Cert");
    cert->SetCACryptoHelper(key);  // no parent certificate: self-signed
    cert->GetSubject().Add("2.5.4.3=QZ Example");
    cert->SetNotValidBefore("260101000000Z");
    cert->SetNotValidAfter("361231235959Z");
    cert->GetExtensions().Add("2.5.29.19=30030101FF");  // basicConstraints: a CA
    cert->UpdateSignature();
    std::printf("issuer is the subject: %s\n",
                cert->GetIssuer().GetText() == cert->GetSubject().GetText() ? "yes" : "no");
    cert->VerifySignature();  // raises when it does not hold
    std::printf("signature verifies\n");

    cert->SaveToPEMFile("example-cert.pem");
    qz::TQZ_X509Certificate back(nullptr);
    back.SetName("Back");
    if (!back.LoadFromPEMFile("example-cert.pem")) {
      std::printf("no certificate in the file\n");
      return 1;
    }
    back.VerifySignature();
    std::printf("reloaded from PEM, signature verifies\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "self_signed_cert: %s\n", e.what());
    return 1;
  }
}
