// qz enc and qz keygen: symmetric encryption of raw bytes with the cipher components, and the
// symmetric key file.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "Chunked.h"
#include "CipherTable.h"
#include "Cli.h"
#include "DigestTable.h"
#include "ToolMessages.h"
#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "digest/QZHMAC.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"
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
    // clang-format off
    "usage: qz enc (-e|-d) --cipher CIPHER [--mask EDE...] [--mode ecb|cbc|cfb|ofb|ctr]\n"
    "              (--key HEX [--iv HEX] | --keyfile FILE) [--pad] [--keep-tail] [--base64]\n"
    "              [--in FILE] [--out FILE]\n"
    "\n"
    "Encrypts (-e) or decrypts (-d) the bytes of FILE (default standard input) to FILE (default\n"
    "standard output), in pieces: any size works in little memory. The mode defaults to cbc,\n"
    "which, like cfb, ofb and ctr, needs the initial vector: --iv, one block in hex, or the key\n"
    "file's (ctr: the first counter block);\n"
    "ecb, which shows equal blocks as equal, takes none and must be asked for. Without --pad no\n"
    "padding is added or removed: the output has the input's length. ECB and CBC then work on\n"
    "whole blocks only: an input that ends with a partial block is refused (exit 1), since the\n"
    "cipher would copy it unchanged, in the clear; --keep-tail copies it unchanged all the same.\n"
    "--pad adds PKCS#7 padding in ECB and CBC (1 to a block of bytes; checked and removed with -d).\n"
    "CFB, OFB and CTR take any length.\n"
    "--key is the key in hex, of a length the cipher takes (below); --key \"\" is a key of 0 bytes,\n"
    "for the ciphers that take one (bf, cast, rc5). --keyfile reads the key and vector from a key\n"
    "file of qz keygen. --mask gives the direction of each pass of desx:N for N = 2 or 4 to 32,\n"
    "one letter per pass, E (encrypt) or D (decrypt); default EDE, then D. A key, vector, mask or\n"
    "parameter that does not fit the cipher is a usage error. --base64 (-a): the output is Base64\n"
    "in lines of 64 (-e), or the input is read as Base64 (-d).\n"
    "\n"
    "With a password instead of a key, the file is that of openssl enc:\n"
    "       qz enc (-e|-d) --cipher CIPHER (--pass PASS | --pass-file FILE | --pass-env VAR)\n"
    "              [--md md5|sha256] [--pbkdf2] [--iter N] [--nosalt] [--nopad] [--mode M] ...\n"
    "The key and vector are derived from the password and a random 8-byte salt, written after\n"
    "\"Salted__\" at the start of the output (--nosalt: no salt and no header), by the derivation of\n"
    "openssl enc with the digest --md (default sha256), or with PBKDF2-HMAC of that digest and N\n"
    "iterations (--pbkdf2, --iter N implies it; default 10000). Without --pbkdf2 a warning says the\n"
    "old derivation is weak, as openssl enc does. ECB and CBC add PKCS#7 padding (1 to a block of\n"
    "bytes) unless --nopad. Keys: des 8, des3 24, bf, cast, idea, rc2, rc4, rc5, safer 16, skipjack\n"
    "10, desx:N 8 x N bytes, rc2-40 5, rc2-64 8, aes-128 16, aes-192 24, aes-256 32 (aes-256-cbc\n"
    "and the other openssl names too). --pass shows the password to other users of the\n"
    "machine; --pass-file (its first line) and --pass-env do not. Without any key or password the\n"
    "password is asked for on the terminal, without echo (twice with -e). A wrong password or a\n"
    "damaged input fails with \"bad decrypt\" and leaves the --out file as it was. A new --out file\n"
    "of -d is readable by its owner only.\n"
    "\n"
    "The spellings of openssl enc work too: -in, -out, -iv, -md, -iter, -pbkdf2, -nosalt, -nopad,\n"
    "-a and -base64, -k PASS, -kfile FILE, -pass pass:PASS|file:FILE|env:VAR|stdin, -K HEX (which,\n"
    "as in openssl, pads unless -nopad), and the cipher as -NAME or --cipher NAME in openssl's\n"
    "names (des-cbc, des-ede3-cbc, des-ede3, des3, bf-cbc, blowfish, cast5-cbc, idea-cbc, rc2-cbc,\n"
    "rc2-40-cbc, rc2-64-cbc, rc5-cbc, rc4, and -ecb, -cfb, -ofb for the other modes).\n"
    "\n"
    // clang-format on
    "ciphers:\n" +
    CipherList();

const std::string kKeygenHelp =
    // clang-format off
    "usage: qz keygen --cipher CIPHER [--key-bytes N] --out FILE\n"
    "\n"
    "Generates a random key and a random initial vector of the cipher's block size, and writes\n"
    "them to FILE as a key file (lines key=HEX and iv=HEX), readable by its owner only. The key\n"
    "has N bytes, which must be a length the cipher takes (listed below); without --key-bytes it\n"
    "has the cipher's fixed length, or the keygen length given below.\n"
    "\n"
    // clang-format on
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

// A cipher as the user named it: ours ("des3", "desx:5") or openssl's ("des-ede3-cbc"), the
// name of kCipherTable it stands for and the mode the name implies ("" when it names none).
struct CipherName {
  std::string ours, mode;
};

CipherName ResolveCipherName(const std::string& given) {
  for (const CipherNameClash& clash : kCipherNameClashes)
    if (given == clash.name) throw UsageFault("--cipher: '" + given + "': " + clash.why);
  const auto isOurs = [](const std::string& name) {
    const std::string base = name.substr(0, name.find(':'));
    for (const CipherRow& row : kCipherTable)
      if (base == row.name) return true;
    return false;
  };
  if (isOurs(given)) return {given, ""};
  std::string base = given, mode;
  for (const char* m : {"ecb", "cbc", "cfb", "ofb", "ctr"}) {
    const std::string suffix = std::string("-") + m;
    if (given.size() > suffix.size() && given.compare(given.size() - suffix.size(), suffix.size(), suffix) == 0) {
      base = given.substr(0, given.size() - suffix.size());
      mode = m;
    }
  }
  for (const OpenSSLCipherName& name : kOpenSSLCipherNames)
    if (base == name.name) return {name.ours, mode.empty() ? name.mode : mode};
  if (!mode.empty() && isOurs(base) && base.find(':') == std::string::npos) return {base, mode};
  throw UsageFault("--cipher: unknown cipher '" + given + "'");
}

// Makes the component of one of our cipher names ("des3", "desx:5"); UsageFault when the name or
// its parameter is not accepted. `shown` is the name as the user gave it, for messages.
std::unique_ptr<TQZ_SymmCryptography> MakeCipher(const std::string& cipherArg, const CipherRow** found = nullptr) {
  const size_t colon = cipherArg.find(':');
  const std::string name = cipherArg.substr(0, colon);
  for (const CipherRow& row : kCipherTable) {
    if (name != row.name) continue;
    if (found) *found = &row;
    auto c = row.create();
    if (colon == std::string::npos) {
      if (row.requiresN)
        throw UsageFault("--cipher: '" + name + "' needs its parameter: " + name +
                         ":N, N = " + Range(row.nMin, row.nMax) + " " + row.nMeaning);
      return c;
    }
    if (!row.applyN) throw UsageFault("--cipher: '" + name + "' takes no parameter, '" + cipherArg + "' given");
    uint64_t value = 0;
    if (!ParseDecimal(cipherArg.substr(colon + 1), row.nMax, value) || value < row.nMin)
      throw UsageFault("--cipher: '" + cipherArg + "' given; N of " + name + ":N is " + Range(row.nMin, row.nMax) +
                       " " + row.nMeaning);
    row.applyN(*c, static_cast<uint32_t>(value));
    return c;
  }
  throw UsageFault("--cipher: unknown cipher '" + cipherArg + "'");
}

// The key lengths in bytes the cipher takes as it is set up now.
void KeyLimits(const TQZ_SymmCryptography& c, uint32_t& lo, uint32_t& hi) { c.GetKeyByteLenRange(lo, hi); }

// The bytes of a hex option: pairs of hex digits and nothing else. The message says where the
// text goes wrong but never shows it: the option may hold a key.
std::string HexOption(const std::string& option, const std::string& text) {
  size_t bad = 0;
  while (bad < text.size() && std::isxdigit(static_cast<unsigned char>(text[bad]))) ++bad;
  if (bad < text.size())
    throw UsageFault(option + ": not a hex string (two digits 0-9 or A-F for each byte): character " +
                     IntToStr(static_cast<int32_t>(bad + 1)) + " of " + IntToStr(static_cast<int32_t>(text.size())) +
                     " is not a hex digit");
  if (text.size() % 2 != 0)
    throw UsageFault(option + ": not a hex string (two digits 0-9 or A-F for each byte): an odd number of digits (" +
                     IntToStr(static_cast<int32_t>(text.size())) + ")");
  return HexStrToStr(text);
}

std::string Bytes(size_t n) { return IntToStr(static_cast<int32_t>(n)) + (n == 1 ? " byte" : " bytes"); }

struct EncOptions {
  int direction = 0;   // 1 encrypt, -1 decrypt
  std::string cipher;  // as given, for messages
  CipherName name;     // what it stands for
  std::string mask, mode, key, iv, keyfile, in, out;
  std::string keyOption = "--key";  // as the user spelled it
  bool haveMask = false, haveMode = false, haveKey = false, haveIv = false, haveKeyfile = false;
  bool base64 = false;
};

const char* const kModeNames[] = {"ecb", "cbc", "cfb", "ofb", "ctr"};  // in TCipherMode's order

// The mode of the options: --mode, or the one the cipher's name implies (both must agree), or
// cbc. A stream cipher has none.
TCipherMode ModeOf(const EncOptions& o, const CipherRow& row) {
  if (row.stream && o.haveMode)
    throw UsageFault("--mode: " + std::string(row.name) + " is a stream cipher and takes no mode");
  if (row.stream && !o.name.mode.empty())
    throw UsageFault("--cipher: " + std::string(row.name) + " is a stream cipher and takes no mode, '" + o.cipher +
                     "' given");
  std::string mode = o.haveMode ? o.mode : o.name.mode.empty() ? "cbc" : o.name.mode;
  if (o.haveMode && !o.name.mode.empty() && o.mode != o.name.mode)
    throw UsageFault("--mode: '" + o.mode + "' given, but the cipher '" + o.cipher + "' names " + o.name.mode);
  for (int m = 0; m < 5; ++m)
    if (mode == kModeNames[m]) return static_cast<TCipherMode>(m);
  throw UsageFault("--mode: unknown mode '" + o.mode + "'; ecb, cbc, cfb, ofb or ctr");
}

// The cipher of the options, with its mode, key and vector set; UsageFault for options that do
// not fit it, and the library's error (exit 1) for a key file that does not.
std::unique_ptr<TQZ_SymmCryptography> SetUpCipher(const EncOptions& o, const CipherRow** found = nullptr) {
  const CipherRow* row = nullptr;
  std::unique_ptr<TQZ_SymmCryptography> c = MakeCipher(o.name.ours, &row);
  if (found) *found = row;
  if (row->stream && o.haveIv)
    throw UsageFault("--iv: " + std::string(row->name) + " is a stream cipher and takes no vector");
  const TCipherMode mode = ModeOf(o, *row);
  c->SetCipherMode(mode);
  if (o.haveMask) {
    // A mask steers the passes of 2 and of 4 to 32 keys; one key is single DES and three are
    // always encrypt-decrypt-encrypt, whatever a mask says.
    uint32_t passes = 0, hi = 0;
    if (row->applyMask) c->GetKeyByteLenRange(passes, hi), passes /= kDESKeyBytes;
    if (!row->applyMask || passes == 1 || passes == 3)
      throw UsageFault("--mask: '" + o.cipher + "' takes no mask; it applies to desx:N with N = 2 or 4 to 32");
    bool letters = o.mask.size() == passes;
    for (char ch : o.mask) letters &= ch == 'E' || ch == 'D' || ch == 'e' || ch == 'd';
    if (!letters)
      throw UsageFault("--mask: '" + o.mask + "' given; " + o.cipher + " takes " +
                       IntToStr(static_cast<int32_t>(passes)) + " letters, E (encrypt) or D (decrypt), one per pass");
    row->applyMask(*c, o.mask);
  }

  uint32_t lo, hi;
  KeyLimits(*c, lo, hi);
  const uint32_t block = c->BlockByteLen();
  const bool needsVector = !row->stream && mode != cmECB;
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
    if (c->UserKeyByteLen() == 0 && lo > 0)
      throw EReadError("Key file \"" + o.keyfile + "\" holds no key (a key=HEX line)");
    if (c->InitVectorByteLen() != 0 && c->InitVectorByteLen() != block && !row->stream)
      throw EReadError("Key file \"" + o.keyfile + "\": the vector has " + Bytes(c->InitVectorByteLen()) + "; " +
                       o.cipher + " takes " + Bytes(block));
    if (needsVector && c->InitVectorByteLen() == 0)
      throw EReadError("Key file \"" + o.keyfile + "\" holds no vector (an iv=HEX line), which " +
                       std::string(kModeNames[mode]) + " needs; --mode ecb takes none");
    return c;
  }
  const std::string key = HexOption(o.keyOption, o.key);
  if (key.size() < lo || key.size() > hi)
    throw UsageFault(o.keyOption + ": " + Bytes(key.size()) + " given; " + o.cipher + " takes " + Range(lo, hi) +
                     " bytes");
  // An empty key is a key of 0 bytes (for the ciphers that accept one), not "no key".
  static const uint8_t none = 0;
  c->SetUserKey(key.empty() ? &none : reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint32_t>(key.size()));
  if (o.haveIv) {
    const std::string iv = HexOption("--iv", o.iv);
    if (iv.size() != block)
      throw UsageFault("--iv: " + Bytes(iv.size()) + " given; " + o.cipher + " takes " + Bytes(block));
    c->SetInitVector(iv.data(), static_cast<uint32_t>(iv.size()));
  } else if (needsVector) {
    // A vector of zeros would make equal first blocks of equal messages: the choice is the user's.
    throw UsageFault("--iv: " + std::string(kModeNames[mode]) + " needs an initial vector (--iv HEX, " + Bytes(block) +
                     "); only --mode ecb takes none");
  }
  return c;
}

// ---- Streaming -------------------------------------------------------------------------------

// The bytes enc reads: the input as it is, or decoded from its Base64 text (-a when decrypting).
class EncSource {
 public:
  EncSource(Input& in, bool base64) : in_(in), base64_(base64) {}
  const std::string& Name() const { return in_.Name(); }

  // Fills up to `size` bytes; fewer only at the end.
  size_t Read(void* buffer, size_t size) {
    if (!base64_) return in_.Read(buffer, size);
    while (decoded_.size() - at_ < size && !ended_) {
      decoded_.erase(0, at_);
      at_ = 0;
      const size_t got = in_.Read(text_.data(), text_.size());
      try {
        if (got == 0)
          decoder_.Finish(decoded_), ended_ = true;
        else
          decoder_.Update(text_.data(), got, decoded_);
      } catch (const Exception& e) {
        throw EReadError(in_.Name() + ": " + e.what());
      }
    }
    const size_t n = std::min(size, decoded_.size() - at_);
    std::memcpy(buffer, decoded_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  Input& in_;
  bool base64_;
  TBase64Decoder decoder_;
  std::string text_ = std::string(kChunkBytes, '\0');
  std::string decoded_;
  size_t at_ = 0;
  bool ended_ = false;
};

// Where enc writes: the output as it is, or Base64 in lines of 64 characters (-a when
// encrypting).
class EncSink {
 public:
  EncSink(Output& out, bool base64) : out_(out), base64_(base64) {}

  void Write(const std::string& bytes) {
    if (!base64_) return out_.Write(bytes);
    std::string text;
    lines_.Update(bytes.data(), bytes.size(), text);
    out_.Write(text);
  }
  void Finish() {
    if (!base64_) return;
    std::string text;
    lines_.Finish(text);
    out_.Write(text);
  }

 private:
  Output& out_;
  bool base64_;
  TBase64Lines lines_;
};

// The refusal of a final partial block in ECB and CBC, where the cipher would copy it unchanged:
// encrypting, that copy is the plaintext in the clear.
[[noreturn]] void RefusePartialBlock(const EncSource& in, bool encrypting, size_t pending, uint32_t block) {
  const std::string part = IntToStr(static_cast<int32_t>(pending)) + " of " + Bytes(block);
  if (encrypting)
    throw EReadError(in.Name() + " ends with a partial block (" + part +
                     "), which ECB and CBC would copy unchanged, "
                     "in the clear: they encrypt whole blocks of " +
                     Bytes(block) +
                     " only. Use --mode cfb or "
                     "--mode ofb (any length), --pad, a password (--pass, --pass-file or --pass-env: padded), or "
                     "--keep-tail to copy the partial block unchanged");
  throw EReadError(in.Name() + " ends with a partial block (" + part + "): ECB and CBC decrypt whole blocks of " +
                   Bytes(block) +
                   " only, so the input is cut short or was encrypted with --keep-tail (then decrypt "
                   "with --keep-tail)");
}

// The cipher over the input to the output in pieces of kChunkBytes, so memory stays flat
// whatever the size. `padded`: the cipher stream's PKCS#7 padding, added at the end (encrypting)
// or checked and removed (decrypting), in ECB and CBC. Without padding, a final partial block in
// ECB or CBC is refused unless `keepTail` (the password form, as openssl enc -nopad, refuses it
// always).
void CipherStreamed(TQZ_SymmCryptography& c, bool encrypting, EncSource& in, EncSink& out, bool padded, bool keepTail,
                    bool passwordForm = false) {
  c.SetPadding(padded ? padPKCS7 : padNone);
  TSymmCipherStream s = encrypting ? c.StartEncrypt() : c.StartDecrypt();
  const uint32_t block = c.BlockByteLen();
  std::string buffer(kChunkBytes, '\0'), produced;
  const auto emit = [&] {
    out.Write(produced);
    if (!encrypting) SecureWipe(produced);
    produced.clear();
  };
  while (const size_t n = in.Read(buffer.data(), buffer.size())) {
    s.Update(buffer.data(), n, produced);
    emit();
  }
  if (s.PendingByteLen() != 0 && s.LeavesPartialBlock()) {
    if (passwordForm)
      throw EReadError(in.Name() + ": data not a multiple of the block size (" + Bytes(block) + ") with --nopad");
    if (!keepTail) RefusePartialBlock(in, encrypting, s.PendingByteLen(), block);
  }
  try {
    s.Finish(produced);
  } catch (const ErrorCipher&) {
    // The stream refuses a wrong padding with one message whatever failed; so does the tool.
    if (padded && !encrypting) throw EReadError(in.Name() + ": bad decrypt");
    throw;
  }
  emit();
  if (!encrypting) SecureWipe(buffer);
  out.Finish();
}

// ---- Password-based encryption in the format of openssl enc ------------------------------------

constexpr char kMagic[] = "Salted__";
constexpr size_t kSaltBytes = 8;

// The key length openssl enc derives for a cipher of the table: rc2-40-cbc and rc2-64-cbc take
// keys of their effective size, the others the keygen length.
uint32_t PasswordKeyBytes(const CipherRow& row, const TQZ_SymmCryptography& c) {
  const uint32_t bits = c.GetEffectiveKeyBits();
  if (bits == 40 || bits == 64) return bits / 8;
  return row.keygenBytes(c);
}

// openssl enc's words, so that users and their scripts recognise them.
constexpr char kWeakDerivationWarning[] =
    "*** WARNING : deprecated key derivation used.\nUsing -iter or -pbkdf2 would be better.\n";

int RunPasswordEnc(const Options& opt, EncOptions o, std::string password) {
  const DigestRow* md = FindDigest(opt.Value("--md", "sha256"));
  if (!md) throw UsageFault("--md: unknown digest '" + opt.Value("--md") + "'; " + DigestNames());
  const bool pbkdf2 = opt.Has("--pbkdf2") || opt.Has("--iter");
  const uint32_t iterations =
      opt.Has("--iter") ? DecimalOption(opt.Spelled("--iter"), opt.Value("--iter"), 1, 999999999) : 10000;
  const bool salted = !opt.Has("--nosalt");

  const CipherRow* row = nullptr;
  const std::unique_ptr<TQZ_SymmCryptography> probe = MakeCipher(o.name.ours, &row);
  const TCipherMode mode = ModeOf(o, *row);
  if (!row->stream) o.mode = kModeNames[mode], o.haveMode = true;
  const uint32_t keyBytes = PasswordKeyBytes(*row, *probe);
  const uint32_t block = probe->BlockByteLen();
  const uint32_t ivBytes = row->stream || mode == cmECB ? 0 : block;
  const bool padded = !row->stream && !opt.Has("--nopad") && (mode == cmECB || mode == cmCBC);
  if (!pbkdf2) std::fputs(kWeakDerivationWarning, stderr);

  Output out(o.out, o.direction > 0 ? Privacy::kShared : Privacy::kSecretWhenNew);
  Input input(o.in);
  EncSource in(input, o.base64 && o.direction < 0);
  EncSink sink(out, o.base64 && o.direction > 0);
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
    std::string material = PBKDF2(*digest, password, salt, iterations, keyBytes + ivBytes);
    key = material.substr(0, keyBytes);
    iv = material.substr(keyBytes);
    SecureWipe(material);
  } else {
    TDerivedKey k = BytesToKey(*digest, password, salt, 1, keyBytes, ivBytes);
    key = k.Key;
    iv = k.IV;
    SecureWipe(k.Key);
  }
  SecureWipe(password);
  o.key = BytesToHexStr(key.data(), static_cast<int32_t>(key.size()));
  SecureWipe(key);
  o.haveKey = true;
  o.iv = BytesToHexStr(iv.data(), static_cast<int32_t>(iv.size()));
  o.haveIv = !iv.empty();
  const std::unique_ptr<TQZ_SymmCryptography> c = SetUpCipher(o);
  SecureWipe(o.key);

  if (salted && o.direction > 0) sink.Write(std::string(kMagic) + salt);
  // openssl enc -nopad takes whole blocks only in ECB and CBC; so does this form.
  CipherStreamed(*c, o.direction > 0, in, sink, padded, false, true);
  out.Commit();
  return kExitOk;
}

// An openssl-style cipher flag ("-des-ede3-cbc") is --cipher with that name.
Args CipherFlags(const Args& args) {
  Args out;
  for (const std::string& a : args) {
    if (a == "--") {
      out.insert(out.end(), &a, args.data() + args.size());
      break;
    }
    bool cipher = false;
    if (a.size() > 2 && a[0] == '-' && a[1] != '-') {
      try {
        ResolveCipherName(a.substr(1));
        cipher = true;
      } catch (const UsageFault&) {
      }
    }
    out.push_back(cipher ? "--cipher=" + a.substr(1) : a);
  }
  return out;
}

int RunEnc(const Args& args) {
  const Options opt(
      CipherFlags(args),
      {"-e",      "-d",       "--cipher=", "--mask=",      "--mode=",     "--key=",  "--iv=", "--keyfile=",
       "--in=",   "--out=",   "--pass=",   "--pass-file=", "--pass-env=", "-pass=",  "--md=", "--pbkdf2",
       "--iter=", "--nosalt", "--nopad",   "--pad",        "--keep-tail", "--base64"},
      {{"-k", "--pass"}, {"-kfile", "--pass-file"}, {"-K", "--key"}, {"-a", "--base64"}});
  if (!opt.Operands().empty()) return UsageError(kEncCommand, msg::UnexpectedArgument(opt.Operands()[0]));
  if (opt.Has("-e") && opt.Has("-d")) return UsageError(kEncCommand, "both -e and -d given");
  EncOptions o;
  o.direction = opt.Has("-e") ? 1 : opt.Has("-d") ? -1 : 0;
  o.cipher = opt.Value("--cipher");
  o.in = opt.Value("--in");
  o.out = opt.Value("--out");
  o.mask = opt.Value("--mask"), o.haveMask = opt.Has("--mask");
  o.mode = opt.Value("--mode"), o.haveMode = opt.Has("--mode");
  o.key = opt.Value("--key"), o.haveKey = opt.Has("--key"), o.keyOption = opt.Spelled("--key");
  o.iv = opt.Value("--iv"), o.haveIv = opt.Has("--iv");
  o.keyfile = opt.Value("--keyfile"), o.haveKeyfile = opt.Has("--keyfile");
  o.base64 = opt.Has("--base64");
  if (!o.direction) return UsageError(kEncCommand, "one of -e and -d is needed");
  if (o.cipher.empty()) return UsageError(kEncCommand, msg::NoneGiven("cipher", "--cipher"));
  o.name = ResolveCipherName(o.cipher);
  const int passwords = opt.Has("--pass") + opt.Has("--pass-file") + opt.Has("--pass-env") + opt.Has("-pass");
  if (passwords > 1) return UsageError(kEncCommand, "give one of --pass, --pass-file, --pass-env and -pass");
  const bool prompt = passwords == 0 && !o.haveKey && !o.haveKeyfile && HaveTerminal();
  if (passwords == 1 || prompt) {
    if (o.haveKey || o.haveKeyfile || o.haveIv)
      return UsageError(kEncCommand, "a password takes the place of --key, --keyfile and --iv");
    if (opt.Has("--pad"))
      return UsageError(kEncCommand, "--pad goes with --key or --keyfile; a password pads unless --nopad");
    if (opt.Has("--keep-tail")) return UsageError(kEncCommand, "--keep-tail goes with --key or --keyfile");
    std::string password;
    if (prompt) {
      password = PromptSecret("enter " + o.cipher + (o.direction > 0 ? " encryption" : " decryption") + " password:",
                              o.direction > 0);
    } else if (opt.Has("-pass")) {
      if (opt.Value("-pass") == "stdin" && (o.in.empty() || o.in == "-"))
        return UsageError(kEncCommand, "-pass stdin reads standard input, so the data needs --in FILE");
      password = SecretFromSpec("-pass", opt.Value("-pass"));
    } else {
      password = SecretValue(opt, "--pass");
    }
    return RunPasswordEnc(opt, o, std::move(password));
  }
  for (const char* only : {"--md", "--pbkdf2", "--iter", "--nosalt"})
    if (opt.Has(only))
      return UsageError(kEncCommand, opt.Spelled(only) + " goes with a password (--pass, --pass-file or --pass-env)");
  if (!o.haveKey && !o.haveKeyfile)
    return UsageError(kEncCommand, "give --key, --keyfile or a password (--pass, --pass-file, --pass-env)");
  if (o.haveKey && o.haveKeyfile) return UsageError(kEncCommand, "give either --key or --keyfile");
  if (o.haveIv && o.haveKeyfile) return UsageError(kEncCommand, "--iv goes with --key; a key file holds its vector");
  const CipherRow* row = nullptr;
  std::unique_ptr<TQZ_SymmCryptography> c = SetUpCipher(o, &row);
  SecureWipe(o.key);
  // openssl enc -K pads unless -nopad; --key pads when asked.
  const bool padded = !row->stream && !opt.Has("--nopad") && (opt.Has("--pad") || o.keyOption == "-K") &&
                      (c->GetCipherMode() == cmECB || c->GetCipherMode() == cmCBC);

  // The output exists (as its temporary file) before the input is read, so a file that cannot be
  // created is reported first, and an interrupt while the input arrives leaves the target as it was.
  Output out(o.out, o.direction > 0 ? Privacy::kShared : Privacy::kSecretWhenNew);
  Input input(o.in);
  EncSource in(input, o.base64 && o.direction < 0);
  EncSink sink(out, o.base64 && o.direction > 0);
  CipherStreamed(*c, o.direction > 0, in, sink, padded, opt.Has("--keep-tail"));
  out.Commit();
  return kExitOk;
}

int RunKeygen(const Args& args) {
  const Options opt(args, {"--cipher=", "--out=", "--key-bytes="});
  if (!opt.Operands().empty()) return UsageError(kKeygenCommand, msg::UnexpectedArgument(opt.Operands()[0]));
  const std::string cipher = opt.Value("--cipher"), out = opt.Value("--out");
  if (cipher.empty()) return UsageError(kKeygenCommand, msg::NoneGiven("cipher", "--cipher"));
  if (out.empty()) return UsageError(kKeygenCommand, "no output file given (--out)");
  if (out == "-") return UsageError(kKeygenCommand, "--out: a key file is written to a file, not standard output");
  const CipherRow* row = nullptr;
  std::unique_ptr<TQZ_SymmCryptography> c = MakeCipher(ResolveCipherName(cipher).ours, &row);
  uint32_t lo, hi, bytes = row->keygenBytes(*c);
  KeyLimits(*c, lo, hi);
  if (opt.Has("--key-bytes")) {
    const std::string& text = opt.Value("--key-bytes");
    const uint32_t most = hi < 4096 ? hi : 4096;
    uint64_t value = 0;
    if (!ParseDecimal(text, most, value) || value < lo)
      throw UsageFault("--key-bytes: '" + text + "' given; " + cipher + " takes " + Range(lo, most) + " bytes");
    bytes = static_cast<uint32_t>(value);
  }
  c->GenerateKeys(bytes);
  c->SaveKeysToFile(out);
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kEncCommand);
QZ_CLI_COMMAND(kKeygenCommand);

}  // namespace qz::cli
