// Generate an RSA key pair, sign a message and verify the signature; an altered message fails.
#include <cstdio>
#include <exception>
#include <string>

#include <qz/qz.h>

int main() {
  try {
    qz::TQZ_PrimeGenerator primes(nullptr);
    qz::TQZ_RSACryptography rsa(nullptr);
    rsa.SetName("Signer");
    rsa.SetPrimeGenerator(&primes);
    rsa.SetSmallPublicExp(65537);  // the default draws an exponent other tools refuse
    rsa.GenerateKeys(128);         // the size in bytes: a 1024-bit modulus
    // The default algorithm signs SHA-1 under an identifier (1.2.840.113549.2.7) no other tool
    // accepts; sha256WithRSAEncryption is what every verifier takes.
    rsa.SetSignatureAlgorithm("1.2.840.113549.1.1.11");

    const std::string message = "pay 10 to Alice";
    rsa.SignString(message);  // PKCS#1 v1.5 with the component's signature algorithm
    const std::string signature = rsa.GetSignatureValueHexStr();
    std::printf("signature algorithm %s\n", rsa.GetSignatureAlgorithm().c_str());

    rsa.SetSignatureToVerifyHexStr(signature);
    rsa.VerifyStringSignature(message);  // raises when the signature does not hold
    std::printf("signature of %zu bytes verifies\n", signature.size() / 2);

    try {
      rsa.VerifyStringSignature("pay 1000 to Alice");
      std::printf("altered message accepted\n");
      return 1;
    } catch (const qz::ErrorCipher& e) {
      std::printf("altered message rejected: %s\n", e.what());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rsa_sign: %s\n", e.what());
    return 1;
  }
}
