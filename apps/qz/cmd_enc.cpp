// qz enc and qz keygen: symmetric encryption of raw bytes with the cipher components, and the
// symmetric key file.
#include <cctype>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "Chunked.h"
#include "CipherTable.h"
#include "Cli.h"
#include "DigestTable.h"
#include "coding/QZUtils.h"
#include "digest/QZHMAC.h"
#include "framework/Random.h"
#include "framework/SysUtils.h"
#include "symmetric/QZPadding.h"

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
    "              (--key HEX [--iv HEX] | --keyfile FILE) [--keep-tail] [--in FILE] [--out FILE]\n"
    "\n"
    "Encrypts (-e) or decrypts (-d) the bytes of FILE (default standard input) to FILE (default\n"
    "standard output), in pieces: any size works in little memory. No padding is added or\n"
    "removed: the output has the input's length. ECB (the default) and CBC work on whole blocks\n"
    "only: an input that ends with a partial block is refused (exit 1), since the cipher would\n"
    "copy it unchanged, in the clear; --keep-tail copies it unchanged all the same. CFB and OFB\n"
    "take any length.\n"
    "--key is the key in hex, of a length the cipher takes (below); --key \"\" is a key of 0 bytes,\n"
    "for the ciphers that take one (bf, cast, rc5). --iv sets the initial vector, one block of\n"
    "8 bytes in hex (default all zeros). --keyfile reads the key and vector from a key file of\n"
    "qz keygen. --mask gives the direction of each pass of desx:N for N = 2 or 4 to 32, one letter\n"
    "per pass, E (encrypt) or D (decrypt); default EDE, then D. A key, vector, mask or parameter\n"
    "that does not fit the cipher is a usage error.\n"
    "\n"
    "With a password instead of a key, the file is that of openssl enc:\n"
    "       qz enc (-e|-d) --cipher CIPHER (--pass PASS | --pass-file FILE | --pass-env VAR)\n"
    "              [--md md5|sha256] [--pbkdf2] [--iter N] [--nosalt] [--nopad] [--mode M] ...\n"
    "The key and vector are derived from the password and a random 8-byte salt, written after\n"
    "\"Salted__\" at the start of the output (--nosalt: no salt and no header), by the derivation of\n"
    "openssl enc with the digest --md (default sha256), or with PBKDF2-HMAC of that digest and N\n"
    "iterations (--pbkdf2, --iter N implies it; default 10000). The mode defaults to cbc; ECB and\n"
    "CBC add PKCS#7 padding (1 to 8 bytes) unless --nopad. Keys: des 8, des3 24, bf, cast, idea,\n"
    "rc2, rc4, rc5, safer 16, skipjack 10, desx:N 8 x N bytes. --pass shows the password to other\n"
    "users of the machine; --pass-file (its first line) and --pass-env do not. A wrong password or\n"
    "a damaged input fails with \"bad decrypt\" and leaves the --out file as it was.\n"
    "\n"
    "ciphers:\n" +
    CipherList();

const std::string kKeygenHelp =
    "usage: qz keygen --cipher CIPHER [--key-bytes N] --out FILE\n"
    "\n"
    "Generates a random key and a random initial vector of the cipher's block size, and writes\n"
    "them to FILE as a key file (lines key=HEX and iv=HEX), readable by its owner only. The key\n"
    "has N bytes, which must be a length the cipher takes (listed below); without --key-bytes it\n"
    "has the cipher's fixed length, or the keygen length given below.\n"
    "\n"
    "ciphers:\n" +
    CipherList();

const Command kEncCommand{"enc", "symmetric encryption and decryption of raw bytes", kEncHelp.c_str(), RunEnc};
const Command kKeygenCommand{"keygen", "a random symmetric key and vector in a key file", kKeygenHelp.c_str(),
                             RunKeygen};

// The allowed range, as text: "8", "1 to 128", "1 or more".
std::string Range(uint32_t lo, uint32_t hi) {
  if (lo == hi) return IntToStr(static_cast<int32_t>(lo));
  if (hi >= static_cast<uint32_t>(INT32_MAX)) return IntToStr(static_cast<int32_t>(lo)) + " or more";
  return IntToStr(static_cast<int32_t>(lo)) + " to " + IntToStr(static_cast<int32_t>(hi));
}

// Makes the component of a cipher name ("des3", "desx:5"); UsageFault when the name or its
// parameter is not accepted.
std::unique_ptr<TQZ_SymmCryptography> MakeCipher(const std::string& cipherArg, const CipherRow** found = nullptr) {
  const size_t colon = cipherArg.find(':');
  const std::string name = cipherArg.substr(0, colon);
  for (const CipherRow& row : kCipherTable) {
    if (name != row.name) continue;
    if (found) *found = &row;
    auto c = row.create();
    if (colon == std::string::npos) {
      if (row.requiresN) throw UsageFault("--cipher: '" + name + "' needs its parameter: " + name + ":N, N = " +
                                          Range(row.nMin, row.nMax) + " " + row.nMeaning);
      return c;
    }
    if (!row.applyN) throw UsageFault("--cipher: '" + name + "' takes no parameter, '" + cipherArg + "' given");
    const std::string n = cipherArg.substr(colon + 1);
    bool number = !n.empty() && n.size() <= 9;
    for (char ch : n) number &= ch >= '0' && ch <= '9';
    const uint32_t value = number ? static_cast<uint32_t>(StrToInt(n)) : 0;
    if (!number || value < row.nMin || value > row.nMax)
      throw UsageFault("--cipher: '" + cipherArg + "' given; N of " + name + ":N is " + Range(row.nMin, row.nMax) + " " +
                       row.nMeaning);
    row.applyN(*c, value);
    return c;
  }
  throw UsageFault("--cipher: unknown cipher '" + cipherArg + "'");
}

// The key lengths in bytes a cipher takes: DES exactly 8 per pass, the others their limits.
void KeyLimits(const TQZ_SymmCryptography& c, uint32_t& lo, uint32_t& hi) {
  if (const auto* des = dynamic_cast<const TQZ_DESCryptography*>(&c)) {
    lo = hi = kDESKeyBytes * des->GetCipherQuant();
    return;
  }
  lo = c.GetKeyMinByteLen();
  hi = c.GetKeyMaxByteLen();
}

// The bytes of a hex option: pairs of hex digits and nothing else.
std::string HexOption(const std::string& option, const std::string& text) {
  bool hex = text.size() % 2 == 0;
  for (unsigned char ch : text) hex &= std::isxdigit(ch) != 0;
  if (!hex)
    throw UsageFault(option + ": not a hex string (two digits 0-9 or A-F for each byte): '" +
                     (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "'");
  return HexStrToStr(text);
}

std::string Bytes(size_t n) { return IntToStr(static_cast<int32_t>(n)) + (n == 1 ? " byte" : " bytes"); }

struct EncOptions {
  int direction = 0;  // 1 encrypt, -1 decrypt
  std::string cipher, mask, mode, key, iv, keyfile, in, out;
  bool haveMask = false, haveMode = false, haveKey = false, haveIv = false, haveKeyfile = false;
};

// The cipher of the options, with its mode, key and vector set; UsageFault for options that do
// not fit it, and the library's error (exit 1) for a key file that does not.
std::unique_ptr<TQZ_SymmCryptography> SetUpCipher(const EncOptions& o) {
  const CipherRow* row = nullptr;
  std::unique_ptr<TQZ_SymmCryptography> c = MakeCipher(o.cipher, &row);
  if (row->stream && o.haveMode) throw UsageFault("--mode: " + std::string(row->name) + " is a stream cipher and takes no mode");
  if (row->stream && o.haveIv) throw UsageFault("--iv: " + std::string(row->name) + " is a stream cipher and takes no vector");
  TCipherMode mode = cmECB;
  if (o.haveMode) {
    const char* names[] = {"ecb", "cbc", "cfb", "ofb"};
    int found = -1;
    for (int m = 0; m < 4; ++m)
      if (o.mode == names[m]) found = m;
    if (found < 0) throw UsageFault("--mode: unknown mode '" + o.mode + "'; ecb, cbc, cfb or ofb");
    mode = static_cast<TCipherMode>(found);
  }
  c->SetCipherMode(mode);
  if (o.haveMask) {
    // A mask steers the passes of 2 and of 4 to 32 keys; one key is single DES and three are
    // always encrypt-decrypt-encrypt, whatever a mask says.
    auto* des = dynamic_cast<TQZ_DESCryptography*>(c.get());
    const uint32_t passes = des ? des->GetCipherQuant() : 0;
    if (!des || std::string(row->name) != "desx" || passes == 1 || passes == 3)
      throw UsageFault("--mask: '" + o.cipher + "' takes no mask; it applies to desx:N with N = 2 or 4 to 32");
    bool letters = o.mask.size() == passes;
    for (char ch : o.mask) letters &= ch == 'E' || ch == 'D' || ch == 'e' || ch == 'd';
    if (!letters)
      throw UsageFault("--mask: '" + o.mask + "' given; " + o.cipher + " takes " + IntToStr(static_cast<int32_t>(passes)) +
                       " letters, E (encrypt) or D (decrypt), one per pass");
    des->SetCipherMaskText(o.mask);
  }

  uint32_t lo, hi;
  KeyLimits(*c, lo, hi);
  const uint32_t block = c->BlockByteLen();
  if (o.haveKeyfile) {
    // A key file is data, not usage: what is wrong with it exits with status 1, naming it.
    const std::string text = ReadInput(o.keyfile);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
      throw EReadError("Key file \"" + o.keyfile + "\" is empty");
    try {
      c->LoadKeysFromFile(o.keyfile);
    } catch (const std::exception& e) {
      throw EReadError("Key file \"" + o.keyfile + "\": " + e.what());
    }
    if (c->UserKeyByteLen() == 0 && lo > 0) throw EReadError("Key file \"" + o.keyfile + "\" holds no key (a key=HEX line)");
    if (c->InitVectorByteLen() != 0 && c->InitVectorByteLen() != block && !row->stream)
      throw EReadError("Key file \"" + o.keyfile + "\": the vector has " + Bytes(c->InitVectorByteLen()) + "; " +
                       o.cipher + " takes " + Bytes(block));
    return c;
  }
  const std::string key = HexOption("--key", o.key);
  if (key.size() < lo || key.size() > hi)
    throw UsageFault("--key: " + Bytes(key.size()) + " given; " + o.cipher + " takes " + Range(lo, hi) + " bytes");
  // An empty key is a key of 0 bytes (for the ciphers that accept one), not "no key".
  static const uint8_t none = 0;
  c->SetUserKey(key.empty() ? &none : reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint32_t>(key.size()));
  if (o.haveIv) {
    const std::string iv = HexOption("--iv", o.iv);
    if (iv.size() != block)
      throw UsageFault("--iv: " + Bytes(iv.size()) + " given; " + o.cipher + " takes " + Bytes(block));
    c->SetInitVector(iv.data(), static_cast<uint32_t>(iv.size()));
  }
  return c;
}

// ---- Streaming -------------------------------------------------------------------------------

// The refusal of a final partial block in ECB and CBC, where the cipher would copy it unchanged:
// encrypting, that copy is the plaintext in the clear.
[[noreturn]] void RefusePartialBlock(const Input& in, bool encrypting, size_t pending, uint32_t block) {
  const std::string part = IntToStr(static_cast<int32_t>(pending)) + " of " + Bytes(block);
  if (encrypting)
    throw EReadError(in.Name() + " ends with a partial block (" + part + "), which ECB and CBC would copy unchanged, "
                     "in the clear: they encrypt whole blocks of " + Bytes(block) + " only. Use --mode cfb or "
                     "--mode ofb (any length), a password (--pass, --pass-file or --pass-env: padded), or "
                     "--keep-tail to copy the partial block unchanged");
  throw EReadError(in.Name() + " ends with a partial block (" + part + "): ECB and CBC decrypt whole blocks of " +
                   Bytes(block) + " only, so the input is cut short or was encrypted with --keep-tail (then decrypt "
                   "with --keep-tail)");
}

// The cipher over the input to the output in pieces of kChunkBytes, so memory stays flat
// whatever the size. `padded`: PKCS#7 padding added at the end (encrypting) or checked and
// removed (decrypting: the last block is held back until the input ends). Without padding, a
// final partial block in ECB or CBC is refused unless `keepTail` (the password form, as openssl
// enc -nopad, refuses it always).
void CipherStreamed(TQZ_SymmCryptography& c, bool encrypting, Input& in, Output& out, bool padded, bool keepTail,
                    bool passwordForm = false) {
  TSymmCipherStream s = encrypting ? c.StartEncrypt() : c.StartDecrypt();
  const uint32_t block = c.BlockByteLen();
  const bool unpad = padded && !encrypting;
  std::string produced, held;
  auto emit = [&] {
    if (!unpad) {
      out.Write(produced);
    } else {
      held += produced;
      if (held.size() > block) {
        out.Write(held.data(), held.size() - block);
        held.erase(0, held.size() - block);
      }
    }
    produced.clear();
  };
  ForEachChunk(in, [&](const char* data, size_t size) {
    s.Update(data, size, produced);
    emit();
  });
  if (padded && encrypting) {
    uint8_t padding[256];
    const uint32_t n = PKCS7PadByteLen(static_cast<uint32_t>(s.PendingByteLen()), block);
    PKCS7Fill(padding, n);
    s.Update(padding, n, produced);
  }
  if (s.PendingByteLen() != 0 && s.LeavesPartialBlock()) {
    if (unpad) throw EReadError(in.Name() + ": bad decrypt");
    if (passwordForm)
      throw EReadError(in.Name() + ": data not a multiple of the block size (" + Bytes(block) + ") with --nopad");
    if (!keepTail) RefusePartialBlock(in, encrypting, s.PendingByteLen(), block);
  }
  s.Finish(produced);
  emit();
  if (unpad) {
    uint32_t unpadded = 0;
    if (held.size() != block || !PKCS7Check(held.data(), block, block, unpadded))
      throw EReadError(in.Name() + ": bad decrypt");
    out.Write(held.data(), unpadded);
  }
}

// ---- Password-based encryption in the format of openssl enc ------------------------------------

constexpr char kMagic[] = "Salted__";
constexpr size_t kSaltBytes = 8;

// The key length openssl enc derives for a cipher of the table.
uint32_t PasswordKeyBytes(const CipherRow& row, const TQZ_SymmCryptography& c) {
  if (const auto* rc2 = dynamic_cast<const TQZ_RC2Cryptography*>(&c)) {
    // rc2-40-cbc and rc2-64-cbc take keys of their effective size; rc2-cbc 16 bytes.
    if (rc2->GetEffectiveBits() == 40) return 5;
    if (rc2->GetEffectiveBits() == 64) return 8;
  }
  return row.keygenBytes(c);
}

int RunPasswordEnc(const Options& opt, EncOptions o) {
  const std::string password = SecretValue(opt, "--pass");
  const DigestRow* md = FindDigest(opt.Value("--md", "sha256"));
  if (!md) throw UsageFault("--md: unknown digest '" + opt.Value("--md") + "'; " + DigestNames());
  const bool pbkdf2 = opt.Has("--pbkdf2") || opt.Has("--iter");
  uint32_t iterations = 10000;
  if (opt.Has("--iter")) {
    const std::string& text = opt.Value("--iter");
    bool number = !text.empty() && text.size() <= 9;
    for (char ch : text) number &= ch >= '0' && ch <= '9';
    iterations = number ? static_cast<uint32_t>(StrToInt(text)) : 0;
    if (iterations == 0) throw UsageFault("--iter: '" + text + "' given; a count of 1 to 999999999");
  }
  const bool salted = !opt.Has("--nosalt");

  const CipherRow* row = nullptr;
  const std::unique_ptr<TQZ_SymmCryptography> probe = MakeCipher(o.cipher, &row);
  if (row->stream && o.haveMode) throw UsageFault("--mode: " + std::string(row->name) + " is a stream cipher and takes no mode");
  if (!o.haveMode && !row->stream) o.mode = "cbc", o.haveMode = true;
  const uint32_t keyBytes = PasswordKeyBytes(*row, *probe);
  const uint32_t block = probe->BlockByteLen();
  const uint32_t ivBytes = row->stream ? 0 : block;
  const bool padded = !row->stream && !opt.Has("--nopad") && (o.mode == "ecb" || o.mode == "cbc");

  Output out(o.out);
  Input in(o.in);
  std::string salt;
  if (salted && o.direction > 0) {
    salt.resize(kSaltBytes);
    for (char& ch : salt) ch = static_cast<char>(RandomBelow(256));
  } else if (salted) {
    char header[16];
    if (in.Read(header, sizeof header) < sizeof header || std::string(header, 8) != kMagic)
      throw EReadError(in.Name() + ": bad decrypt: no \"Salted__\" header");
    salt.assign(header + 8, kSaltBytes);
  }

  const std::unique_ptr<TQZ_Digest> digest = md->make();
  std::string key, iv;
  if (pbkdf2) {
    const std::string material = PBKDF2(*digest, password, salt, iterations, keyBytes + ivBytes);
    key = material.substr(0, keyBytes);
    iv = material.substr(keyBytes);
  } else {
    const TDerivedKey k = BytesToKey(*digest, password, salt, 1, keyBytes, ivBytes);
    key = k.Key;
    iv = k.IV;
  }
  o.key = BytesToHexStr(key.data(), static_cast<int32_t>(key.size()));
  o.haveKey = true;
  o.iv = BytesToHexStr(iv.data(), static_cast<int32_t>(iv.size()));
  o.haveIv = !iv.empty();
  const std::unique_ptr<TQZ_SymmCryptography> c = SetUpCipher(o);

  if (salted && o.direction > 0) out.Write(std::string(kMagic) + salt);
  // openssl enc -nopad takes whole blocks only in ECB and CBC; so does this form.
  CipherStreamed(*c, o.direction > 0, in, out, padded, false, true);
  out.Commit();
  return kExitOk;
}

int RunEnc(const Args& args) {
  const Options opt(args, {"-e", "-d", "--cipher=", "--mask=", "--mode=", "--key=", "--iv=", "--keyfile=", "--in=",
                           "--out=", "--pass=", "--pass-file=", "--pass-env=", "--md=", "--pbkdf2", "--iter=",
                           "--nosalt", "--nopad", "--keep-tail"});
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
  if (o.cipher.empty()) return UsageError(kEncCommand, "no cipher given (--cipher)");
  const int passwords = opt.Has("--pass") + opt.Has("--pass-file") + opt.Has("--pass-env");
  if (passwords > 1) return UsageError(kEncCommand, "give one of --pass, --pass-file and --pass-env");
  if (passwords == 1) {
    if (o.haveKey || o.haveKeyfile || o.haveIv)
      return UsageError(kEncCommand, "a password takes the place of --key, --keyfile and --iv");
    return RunPasswordEnc(opt, o);
  }
  for (const char* only : {"--md", "--pbkdf2", "--iter", "--nosalt"})
    if (opt.Has(only)) return UsageError(kEncCommand, std::string(only) + " goes with a password (--pass, --pass-file or --pass-env)");
  if (o.haveKey == o.haveKeyfile) return UsageError(kEncCommand, "give either --key or --keyfile");
  if (o.haveIv && o.haveKeyfile) return UsageError(kEncCommand, "--iv goes with --key; a key file holds its vector");
  std::unique_ptr<TQZ_SymmCryptography> c = SetUpCipher(o);

  // The output exists (as its temporary file) before the input is read, so a file that cannot be
  // created is reported first, and an interrupt while the input arrives leaves the target as it was.
  Output out(o.out);
  Input in(o.in);
  CipherStreamed(*c, o.direction > 0, in, out, false, opt.Has("--keep-tail"));
  out.Commit();
  return kExitOk;
}

int RunKeygen(const Args& args) {
  const Options opt(args, {"--cipher=", "--out=", "--key-bytes="});
  if (!opt.Operands().empty()) return UsageError(kKeygenCommand, "unexpected argument '" + opt.Operands()[0] + "'");
  const std::string cipher = opt.Value("--cipher"), out = opt.Value("--out");
  if (cipher.empty()) return UsageError(kKeygenCommand, "no cipher given (--cipher)");
  if (out.empty()) return UsageError(kKeygenCommand, "no output file given (--out)");
  if (out == "-") return UsageError(kKeygenCommand, "--out: a key file is written to a file, not standard output");
  const CipherRow* row = nullptr;
  std::unique_ptr<TQZ_SymmCryptography> c = MakeCipher(cipher, &row);
  uint32_t lo, hi, bytes = row->keygenBytes(*c);
  KeyLimits(*c, lo, hi);
  if (opt.Has("--key-bytes")) {
    const std::string& text = opt.Value("--key-bytes");
    bool number = !text.empty() && text.size() <= 9;
    for (char ch : text) number &= ch >= '0' && ch <= '9';
    bytes = number ? static_cast<uint32_t>(StrToInt(text)) : 0;
    if (!number || bytes < lo || bytes > hi || bytes > 4096)
      throw UsageFault("--key-bytes: '" + text + "' given; " + cipher + " takes " + Range(lo, hi < 4096 ? hi : 4096) +
                       " bytes");
  }
  c->GenerateKeys(bytes);
  c->SaveKeysToFile(out);
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kEncCommand);
QZ_CLI_COMMAND(kKeygenCommand);

}  // namespace qz::cli
