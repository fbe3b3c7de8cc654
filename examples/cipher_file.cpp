// Encrypt and decrypt a file with a cipher component and its key file: one component draws a
// random key and initial vector, saves them to a key file and encrypts; a second one loads the
// key file and decrypts.
#include <cstdio>
#include <exception>
#include <string>

#include <qz/qz.h>

static std::string ReadAll(const std::string& name) {
  qz::TMemoryStream s;
  s.LoadFromFile(name);
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.GetSize()));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cipher_file FILE\n");
    return 2;
  }
  try {
    const std::string in = argv[1];
    {
      qz::TQZ_BFCryptography bf(nullptr);
      // CFB takes any length; ECB and CBC would leave a final partial block as it is.
      bf.SetCipherMode(qz::cmCFB);
      bf.GenerateKeys(16);  // a random 128-bit key and initial vector
      bf.SaveKeysToFile("example.key");
      bf.EncryptFile(in, "example.enc");
    }
    qz::TQZ_BFCryptography other(nullptr);
    other.SetCipherMode(qz::cmCFB);
    other.LoadKeysFromFile("example.key");
    other.DecryptFile("example.enc", "example.dec");

    const std::string plain = ReadAll(in);
    const std::string enc = ReadAll("example.enc");
    std::printf("encrypted %zu bytes into %zu\n", plain.size(), enc.size());
    if (enc == plain) {
      std::printf("the encrypted file is the original\n");
      return 1;
    }
    if (ReadAll("example.dec") != plain) {
      std::printf("decrypted file differs\n");
      return 1;
    }
    std::printf("decrypted file matches the original\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cipher_file: %s\n", e.what());
    return 1;
  }
}
