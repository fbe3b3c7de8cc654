// qz enc and qz keygen: symmetric encryption of raw bytes with the cipher components, and the
// symmetric key file.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "CipherTable.h"
#include "Cli.h"
#include "framework/SysUtils.h"

namespace qz::cli {
namespace {

int RunEnc(const Args& args);
int RunKeygen(const Args& args);

std::string CipherList() {
  std::string s;
  for (const CipherRow& row : kCipherTable) {
    std::string name = std::string(row.name) + (row.requiresN ? ":N" : row.applyN ? "[:N]" : "");
    name.resize(name.size() < 12 ? 12 : name.size() + 1, ' ');
    s += "  " + name + row.help + "\n";
  }
  return s;
}

const std::string kEncHelp =
    "usage: qz enc (-e|-d) --cipher CIPHER [--mask EDE...] [--mode ecb|cbc|cfb|ofb]\n"
    "              (--key HEX [--iv HEX] | --keyfile FILE) [--in FILE] [--out FILE]\n"
    "\n"
    "Encrypts (-e) or decrypts (-d) the bytes of FILE (default standard input) to FILE (default\n"
    "standard output). No padding is added or removed: the output has the input's length, and in\n"
    "ECB (the default) and CBC a final partial block is copied unchanged. --iv sets the initial\n"
    "vector (default all zeros); --keyfile reads the key and vector from a key file of qz keygen.\n"
    "--key \"\" is a key of 0 bytes, for the ciphers that take one (bf, cast, rc5).\n"
    "--mask gives the direction of each pass of desx (E encrypt, D decrypt; default EDE...).\n"
    "\n"
    "ciphers:\n" +
    CipherList();

const std::string kKeygenHelp =
    "usage: qz keygen --cipher CIPHER --out FILE\n"
    "\n"
    "Generates a random key of the cipher's size and an initial vector, and writes them to FILE\n"
    "as a key file (lines key=HEX and iv=HEX), readable by its owner only.\n"
    "\n"
    "ciphers:\n" +
    CipherList();

const Command kEncCommand{"enc", "symmetric encryption and decryption of raw bytes", kEncHelp.c_str(), RunEnc};
const Command kKeygenCommand{"keygen", "a random symmetric key and vector in a key file", kKeygenHelp.c_str(),
                             RunKeygen};

// Makes the component of a cipher name ("des3", "desx:5"); a usage message in `error` when the
// name or its parameter is not accepted.
std::unique_ptr<TQZ_SymmCryptography> MakeCipher(const std::string& spec, std::string& error,
                                                 const CipherRow** found = nullptr) {
  const size_t colon = spec.find(':');
  const std::string name = spec.substr(0, colon);
  for (const CipherRow& row : kCipherTable) {
    if (name != row.name) continue;
    if (found) *found = &row;
    auto c = row.create();
    if (colon == std::string::npos) {
      if (row.requiresN) error = "cipher '" + name + "' needs a parameter: " + name + ":N";
      return error.empty() ? std::move(c) : nullptr;
    }
    const std::string n = spec.substr(colon + 1);
    bool number = !row.applyN ? false : !n.empty() && n.size() <= 9;
    for (char ch : n) number &= ch >= '0' && ch <= '9';
    if (!number || !row.applyN(*c, static_cast<uint32_t>(StrToInt(n)))) {
      error = row.applyN ? "invalid parameter in '" + spec + "'" : "cipher '" + name + "' takes no parameter";
      return nullptr;
    }
    return c;
  }
  error = "unknown cipher '" + spec + "'";
  return nullptr;
}

struct EncOptions {
  int direction = 0;  // 1 encrypt, -1 decrypt
  std::string cipher, mask, mode, key, iv, keyfile, in, out;
  bool haveMask = false, haveMode = false, haveKey = false, haveIv = false, haveKeyfile = false;
};

int RunEnc(const Args& args) {
  const Options opt(args, {"-e", "-d", "--cipher=", "--mask=", "--mode=", "--key=", "--iv=", "--keyfile=", "--in=",
                           "--out="});
  if (!opt.Operands().empty()) return UsageError(kEncCommand, "unexpected argument '" + opt.Operands()[0] + "'");
  if (opt.Has("-e") && opt.Has("-d")) return UsageError(kEncCommand, "both -e and -d given");
  EncOptions o;
  o.direction = opt.Has("-e") ? 1 : opt.Has("-d") ? -1 : 0;
  o.cipher = opt.Value("--cipher");
  o.in = opt.Value("--in");
  o.out = opt.Value("--out");
  o.mask = opt.Value("--mask"), o.haveMask = opt.Has("--mask");
  o.mode = opt.Value("--mode"), o.haveMode = opt.Has("--mode");
  o.key = opt.Value("--key"), o.haveKey = opt.Has("--key");
  o.iv = opt.Value("--iv"), o.haveIv = opt.Has("--iv");
  o.keyfile = opt.Value("--keyfile"), o.haveKeyfile = opt.Has("--keyfile");
  if (!o.direction) return UsageError(kEncCommand, "one of -e and -d is needed");
  if (o.cipher.empty()) return UsageError(kEncCommand, "no cipher given");
  if (o.haveKey == o.haveKeyfile) return UsageError(kEncCommand, "give either --key or --keyfile");
  if (o.haveIv && o.haveKeyfile) return UsageError(kEncCommand, "--iv goes with --key; a key file holds its vector");

  TCipherMode mode = cmECB;
  if (o.haveMode) {
    const char* names[] = {"ecb", "cbc", "cfb", "ofb"};
    int found = -1;
    for (int m = 0; m < 4; ++m)
      if (o.mode == names[m]) found = m;
    if (found < 0) return UsageError(kEncCommand, "unknown mode '" + o.mode + "'");
    mode = static_cast<TCipherMode>(found);
  }
  std::string error;
  std::unique_ptr<TQZ_SymmCryptography> c = MakeCipher(o.cipher, error);
  if (!c) return UsageError(kEncCommand, error);
  if (o.haveMask) {
    auto* des = dynamic_cast<TQZ_DESCryptography*>(c.get());
    if (!des) return UsageError(kEncCommand, "--mask applies to the DES ciphers only");
    des->SetCipherMaskText(o.mask);
  }
  c->SetCipherMode(mode);

  // Component failures from here on (bad hex, a key of the wrong length, unreadable files) leave
  // through main's handler: their message on standard error, exit status 1.
  if (o.haveKeyfile) {
    c->LoadKeysFromFile(o.keyfile);
  } else if (o.key.empty()) {
    // An empty key is a key of 0 bytes (as the ciphers that accept one take it), not "no key";
    // the others report their minimum length. The vector is set as with any other key.
    static const uint8_t none = 0;
    c->SetUserKey(&none, 0);
    if (o.haveIv) c->SetInitVectorHexStr(o.iv);
  } else {
    c->SetKeyHexStr(o.key);
    if (o.haveIv) c->SetInitVectorHexStr(o.iv);
  }
  // The output exists (as its temporary file) before the input is read, so a file that cannot be
  // created is reported first, and an interrupt while the input arrives leaves the target as it was.
  Output out(o.out);
  std::string data = ReadInput(o.in);
  if (data.size() > std::numeric_limits<uint32_t>::max()) throw EReadError("Input too large: at most 4 GiB - 1 bytes");
  c->SetCipherInPlace(true);
  if (o.direction > 0) c->Encrypt(data.data(), static_cast<uint32_t>(data.size()));
  else c->Decrypt(data.data(), static_cast<uint32_t>(data.size()));
  out.Write(data);
  out.Commit();
  return kExitOk;
}

int RunKeygen(const Args& args) {
  const Options opt(args, {"--cipher=", "--out="});
  if (!opt.Operands().empty()) return UsageError(kKeygenCommand, "unexpected argument '" + opt.Operands()[0] + "'");
  const std::string cipher = opt.Value("--cipher"), out = opt.Value("--out");
  if (cipher.empty()) return UsageError(kKeygenCommand, "no cipher given");
  if (out.empty()) return UsageError(kKeygenCommand, "no output file given");
  std::string error;
  const CipherRow* row = nullptr;
  std::unique_ptr<TQZ_SymmCryptography> c = MakeCipher(cipher, error, &row);
  if (!c) return UsageError(kKeygenCommand, error);
  c->GenerateKeys(row->keygenBytes(*c));
  c->SaveKeysToFile(out);
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kEncCommand);
QZ_CLI_COMMAND(kKeygenCommand);

}  // namespace qz::cli
