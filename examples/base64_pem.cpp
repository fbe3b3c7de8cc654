// Base64 and PEM: code a string with the Base64 component, then frame bytes as a PEM block and
// read the block back.
#include <cstdio>
#include <exception>
#include <string>

#include <qz/qz.h>

int main() {
  try {
    qz::TQZ_Base64Coding b64(nullptr);
    const std::string text = b64.EncodeString("Hello, QZ!");
    std::printf("Base64: %s\n", text.c_str());
    std::printf("decoded: %s\n", b64.DecodeString(text).c_str());

    qz::TMemoryStream pem;
    qz::HexStrToPEMStream(pem, "MESSAGE", qz::StrToHexStr("Hello, QZ!"));
    std::printf("%.*s", static_cast<int>(pem.GetSize()), reinterpret_cast<const char*>(pem.Memory()));

    pem.SetPosition(0);
    std::string label, hex;
    if (!qz::PEMStreamToHexStr(pem, label, hex)) {
      std::printf("no PEM block\n");
      return 1;
    }
    std::printf("PEM label %s, content %s\n", label.c_str(), qz::HexStrToStr(hex).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "base64_pem: %s\n", e.what());
    return 1;
  }
}
