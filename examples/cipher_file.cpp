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
      bf.SetCipherMode(qz::cmCBC);
      bf.GenerateKeys(16);  // a random 128-bit key and initial vector
      bf.SaveKeysToFile("example.key");
      bf.EncryptFile(in, "example.enc");
    }
    qz::TQZ_BFCryptography other(nullptr);
    other.SetCipherMode(qz::cmCBC);
    other.LoadKeysFromFile("example.key");
    other.DecryptFile("example.enc", "example.dec");

    const std::string plain = ReadAll(in);
    std::printf("encrypted %zu bytes into %zu\n", plain.size(), ReadAll("example.enc").size());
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
