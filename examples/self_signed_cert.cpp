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
    key->SetSmallPublicExp(65537);  // the default draws an exponent other tools refuse
    key->GenerateKeys(128);         // the size in bytes: a 1024-bit modulus
    // sha256WithRSAEncryption: the default names SHA-1 by an identifier only QZ reads.
    key->SetSignatureAlgorithm("1.2.840.113549.1.1.11");

    auto* cert = new qz::TQZ_X509Certificate(&form);
    cert->SetName("Cert");
    cert->SetCACryptoHelper(key);   // no parent certificate: self-signed
    cert->SetSerialNumber("5A17");  // positive, unique per issuer (RFC 5280, 4.1.2.2)
    // Signing a self-signed certificate makes its subject the issuer: name the issuer.
    cert->GetIssuer().Add("2.5.4.3=QZ Example");
    cert->SetNotValidBefore("260101000000Z");
    cert->SetNotValidAfter("361231235959Z");
    // basicConstraints cA:TRUE (30 03 01 01 FF), then the critical flag octet (FF).
    cert->GetExtensions().Add("2.5.29.19=30030101FFFF");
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
