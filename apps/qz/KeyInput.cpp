/*
 * Loads keys and other small inputs for the commands, decrypting where the bytes turn out to be
 * encrypted. A reader settles the iteration bound and the password when it is built, before it
 * touches a key file. Each read then passes through the size-limited load, the test for an
 * encrypted form and, if that matches, the decryption; parsing as an RSA key is one step on top.
 */
#include "KeyInput.h"

#include <cstdint>

#include "ToolMessages.h"
#include "containers/QZPKCS8.h"
#include "framework/SecureMem.h"

namespace qz::cli {

std::string ReadSmall(const std::string& path, size_t limit, const char* what) {
  Input in(path);
  // One byte beyond the limit is asked for: a file of exactly the limit (1048576 bytes for a key)
  // passes, and a longer one shows itself without being read whole.
  std::string data(limit + 1, '\0');
  size_t got = 0;
  while (got < data.size()) {
    const size_t n = in.Read(data.data() + got, data.size() - got);
    if (n == 0) break;
    got += n;
  }
  if (got > limit) {
    SecureWipe(data);
    throw ErrorCipher("'" + in.Name() + "' is too large to be " + what);
  }
  data.resize(got);
  return data;
}

TPBELimits PBELimitsOf(const Options& opt) {
  TPBELimits limits;
  limits.OptionName = opt.Spelled("--max-iter");
  if (opt.Has("--max-iter"))
    limits.MaxIterations = DecimalOption(limits.OptionName, opt.Value("--max-iter"), 1, UINT32_MAX);
  else
    limits.OptionName = "--max-iter";
  return limits;
}

std::string PassinSecret(const Options& opt) {
  return opt.Has("--passin") ? SecretFromSpec(opt.Spelled("--passin"), opt.Value("--passin")) : std::string();
}

std::string DecryptKeyInput(const Options& opt, const std::string& Password, const std::string& Name,
                            const std::string& Bytes) {
  if (EncryptedKeyForm(Bytes) == TEncryptedKeyForm::None) return Bytes;
  const TPBELimits limits = PBELimitsOf(opt);
  // The option's presence decides, not the password's content, so an empty password from --passin
  // is tried as it is instead of prompting.
  if (opt.Has("--passin")) return DecryptKeyBytes(Bytes, Name, Password, limits);
  if (!HaveTerminal()) throw UsageFault("'" + Name + "' is an encrypted key: give " + opt.Spelled("--passin"));
  std::string asked = PromptSecret("enter pass phrase for " + Name + " password:", false);
  TWipeOnExit wipe(asked);
  return DecryptKeyBytes(Bytes, Name, asked, limits);
}

// Only a reference to the options is kept, so they must outlive the reader.
KeyReader::KeyReader(const Options& opt) : opt_(opt) {
  PBELimitsOf(opt);  // a bad --max-iter is a usage error before anything is read
  password_ = PassinSecret(opt);
}

KeyReader::~KeyReader() { SecureWipe(password_); }

std::string KeyReader::Bytes(const std::string& path) {
  std::string text = ReadSmall(path, 1 << 20, "a key");  // a private key's PEM or DER
  TWipeOnExit wipe(text);
  return DecryptKeyInput(opt_, password_, msg::InputName(path), text);
}

TRSAKeyParts KeyReader::Key(const std::string& path, bool needPrivate) {
  std::string text = Bytes(path);
  TWipeOnExit wipe(text);
  TRSAKeyParts key = ParseRSAKey(text, path);
  if (needPrivate && !key.HasPrivate()) throw ErrorCipher("'" + path + "' holds no RSA private key");
  if (!needPrivate && !key.HasPublic()) throw ErrorCipher("'" + path + "' holds no RSA public key");
  return key;
}

std::string ReadKeyBytes(const Options& opt, const std::string& path) { return KeyReader(opt).Bytes(path); }

}  // namespace qz::cli
