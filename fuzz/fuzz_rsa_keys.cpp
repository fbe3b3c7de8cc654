// The RSA key decoders over arbitrary bytes: the two-integer bit values and the key pair (as
// the component takes them), the component's key file, and the tool's reader of every key
// format, whose result must write and read back as the same key.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

template <typename Fn>
void Quietly(Fn fn) {
  try {
    fn();
  } catch (const qz::Exception&) {
    // Refusals are expected; only crashes, hangs and broken invariants are faults.
  }
}

// The key file lives in memory (an anonymous file named through /proc), so that no run leaves
// a file behind in the temporary directory, however it ends.
int KeyFile() {
  static const int fd = memfd_create("fuzz_rsa_keys", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

std::string KeyFilePath() { return "/proc/self/fd/" + std::to_string(KeyFile()); }

void WriteKeyFile(const std::string& bytes) {
  if (ftruncate(KeyFile(), 0) != 0) std::abort();
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = pwrite(KeyFile(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string hex = qz::StrToHexStr(bytes);

  // Bit values and key pairs through the component.
  Quietly([&] {
    std::string n, x;
    qz::BitStrToRSAKey(hex, n, x);
    Check(qz::RSAKeyToBitStr(n, x).empty() == (n.empty() && x.empty()));
  });
  Quietly([&] {
    qz::TQZ_RSACryptography rsa(nullptr);
    Quietly([&] { rsa.SetPublicKeyBitValue(hex); });
    Quietly([&] { rsa.SetPrivateKeyBitValue(hex); });
    Check(rsa.GetPublicKeyBitValue() == hex);  // kept even when it does not decode
    Quietly([&] { (void)rsa.GetPublicKeyByteLen(); });
    std::string n, e, d, p, q;
    qz::BitStrToRSAKeyPair(hex, n, e, d, p, q);
    rsa.AssignPrimes(p, q);
    rsa.AssignPrivateKey(n, d);
    rsa.AssignPublicKey(n, e);
    (void)rsa.UsesCrt();
    Quietly([&] { (void)qz::RSAKeyPairToBitStr(n, e, d, p, q); });
  });

  // The component's key file.
  Quietly([&] {
    WriteKeyFile(bytes);
    qz::TQZ_RSACryptography rsa(nullptr);
    rsa.LoadKeysFromFile(KeyFilePath());
  });

  // The reader of every key format: what it accepts writes and reads back unchanged.
  Quietly([&] {
    const qz::TRSAKeyParts k = qz::ParseRSAKey(bytes, "input");
    if (k.HasPublic()) {
      const qz::TRSAKeyParts back = qz::ParseRSAKey(qz::RSAPublicKeyToSPKIDER(k), "spki");
      Check(back.N == k.N && back.E == k.E);
      const qz::TRSAKeyParts pem = qz::ParseRSAKey(qz::PEMEncode("RSA PUBLIC KEY", qz::RSAPublicKeyToDER(k)), "pem");
      Check(pem.N == k.N && pem.E == k.E);
    }
    if (k.HasPrimes()) {
      Quietly([&] {
        const qz::TRSAKeyParts back = qz::ParseRSAKey(qz::RSAPrivateKeyToPKCS8DER(k), "pkcs8");
        Check(back.N == k.N && back.D == k.D && back.P == k.P && back.Q == k.Q);
      });
    }
  });
  return 0;
}
