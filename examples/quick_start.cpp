/*
 * Hashes one short string and encrypts another, printing both results.
 */
#include <qz/qz.h>
#include <cstdio>

int main() {
  qz::TQZ_DigestSHA256 sha(nullptr);
  std::printf("SHA-256: %s\n", sha.CalcDigestOfString("abc").c_str());
  qz::TQZ_BFCryptography bf(nullptr);
  bf.SetCipherMode(qz::cmCBC);
  bf.SetKeyHexStr("00112233445566778899AABBCCDDEEFF");
  // These 16 characters fill two 8-byte Blowfish blocks, so CBC meets no partial block.
  std::printf("Blowfish-CBC: %s\n", bf.EncryptString("a secret message").c_str());
}
