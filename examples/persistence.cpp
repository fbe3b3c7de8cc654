// Save components through the persistence and load them back: a form owning a cipher and a
// digest, written as text and read into new objects that behave the same.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <qz/qz.h>

int main() {
  try {
    qz::TComponent form(nullptr);
    form.SetName("Form");
    auto* bf = new qz::TQZ_BFCryptography(&form);
    bf->SetName("Cipher");
    bf->SetCipherMode(qz::cmCBC);
    bf->SetKeyHexStr("00112233445566778899AABBCCDDEEFF");
    const unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bf->SetInitVector(iv, sizeof iv);
    auto* sha = new qz::TQZ_DigestSHA256(&form);
    sha->SetName("Digest");

    const std::string text = qz::ComponentToText(form);
    std::printf("%s", text.c_str());

    std::unique_ptr<qz::TComponent> back(qz::TextToComponent(text, nullptr));
    auto* bf2 = dynamic_cast<qz::TQZ_BFCryptography*>(back->FindComponent("Cipher"));
    if (!bf2 || bf2->EncryptString("secret") != bf->EncryptString("secret")) {
      std::printf("loaded back: different\n");
      return 1;
    }
    std::printf("loaded back: same ciphertext\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "persistence: %s\n", e.what());
    return 1;
  }
}
