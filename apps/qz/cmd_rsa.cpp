// qz rsa genkey|pubout|show|sign|verify|encrypt|decrypt: RSA keys, PKCS#1 v1.5 signatures and
// encryption in the formats other tools exchange. Every key option reads PEM or DER of PKCS#1
// private and public keys, unencrypted PKCS#8 and SubjectPublicKeyInfo, or the component's key
// file (asymmetric/QZRSAKeyFormats.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Cli.h"
#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "core/QZOIDNames.h"
#include "digest/QZDigest.h"
#include "digest/QZDigestContext.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "framework/SysUtils.h"
#include "random/QZPrimes.h"

namespace qz::cli {
namespace {

int RunRsa(const Args& args);

const Command kRsaCommand{
    "rsa", "RSA keys, signatures and encryption",
    "usage: qz rsa genkey --bits N [--e E] [--out FILE] [--der]\n"
    "       qz rsa pubout [--in KEY] [--out FILE] [--spki]\n"
    "       qz rsa show [--in KEY]\n"
    "       qz rsa sign --key KEY [--digest md2|md4|md5|sha1|ripemd160|sha224|sha256|sha384|sha512] [--in FILE] [--out FILE]\n"
    "       qz rsa verify (--key KEY | --pubkey KEY) --sig FILE [--digest NAME] [--in FILE]\n"
    "       qz rsa encrypt (--pubkey KEY | --key KEY) [--scheme pkcs1|oaep|plain] [--in FILE] [--out FILE]\n"
    "       qz rsa decrypt --key KEY [--scheme pkcs1|oaep|plain] [--in FILE] [--out FILE]\n"
    "\n"
    "genkey   a new private key of N bits (512 to 16384), public exponent E (default 65537),\n"
    "         as PKCS#1 \"RSA PRIVATE KEY\" PEM, or DER with --der; the file is made readable\n"
    "         by its owner only\n"
    "pubout   the public key as PKCS#1 \"RSA PUBLIC KEY\", or \"PUBLIC KEY\"\n"
    "         (SubjectPublicKeyInfo) with --spki\n"
    "show     the key's length, modulus, public exponent and whether it is private\n"
    "sign     a PKCS#1 v1.5 signature of the input (k bytes); the digest defaults to sha256\n"
    "verify   prints \"Verified OK\" (exit 0) or \"Verification failure\" and the reason (exit 1);\n"
    "         with --digest, a signature naming another digest is a failure\n"
    "encrypt  PKCS#1 v1.5 (default), OAEP (SHA-1, empty label) or unpadded, block by block\n"
    "decrypt  the reverse of encrypt\n"
    "\n"
    "KEY is a file holding PEM or DER of a PKCS#1 private or public key, an unencrypted PKCS#8\n"
    "private key, a SubjectPublicKeyInfo public key, or an RSA key file (npub/npriv/d/e lines).\n"
    "--in and --out default to standard input and output.\n",
    RunRsa};

// The digests a signature may name: one row each. `oids` lists the identifiers a DigestInfo may
// carry for the digest, the standard one (written by sign) first.
struct SignDigest {
  const char* name;
  std::vector<std::string> oids;
  std::function<std::unique_ptr<TQZ_Digest>()> make;
};

std::unique_ptr<TQZ_Digest> MakeMDX(TMDXVersion v) {
  auto d = std::make_unique<TQZ_DigestMDX>(nullptr);
  d->SetVersion(v);
  return d;
}

const std::vector<SignDigest>& SignDigests() {
  static const std::vector<SignDigest> rows = {
      {"md2", {OIDOf("md2")}, [] { return MakeMDX(dgMD2); }},
      {"md4", {OIDOf("md4")}, [] { return MakeMDX(dgMD4); }},
      {"md5", {OIDOf("md5")}, [] { return MakeMDX(dgMD5); }},
      // RFC 8017 names SHA-1 1.3.14.3.2.26; the SHA-1 component's own identifier is accepted too.
      {"sha1", {OIDOf("sha1"), OIDOf("hmacWithSHA1")}, [] { return std::make_unique<TQZ_DigestSHA1>(nullptr); }},
      {"ripemd160", {OIDOf("ripemd160")}, [] { return std::make_unique<TQZ_DigestRIPEMD160>(nullptr); }},
      {"sha224", {kOIDSHA224}, [] { return std::make_unique<TQZ_DigestSHA224>(nullptr); }},
      {"sha256", {kOIDSHA256}, [] { return std::make_unique<TQZ_DigestSHA256>(nullptr); }},
      {"sha384", {kOIDSHA384}, [] { return std::make_unique<TQZ_DigestSHA384>(nullptr); }},
      {"sha512", {kOIDSHA512}, [] { return std::make_unique<TQZ_DigestSHA512>(nullptr); }},
  };
  return rows;
}

const SignDigest* DigestByName(const std::string& name) {
  for (const SignDigest& d : SignDigests())
    if (name == d.name) return &d;
  return nullptr;
}

const SignDigest* DigestByOID(const std::string& oid) {
  for (const SignDigest& d : SignDigests())
    for (const std::string& o : d.oids)
      if (o == oid) return &d;
  return nullptr;
}

// The digest of the whole input, read in pieces: memory stays flat whatever its size.
std::string DigestOfInput(const SignDigest& row, const std::string& path) {
  std::unique_ptr<TDigestContext> context = row.make()->NewDigestContext();
  Input in(path);
  std::string piece(1 << 16, '\0');
  while (const size_t got = in.Read(piece.data(), piece.size())) context->Update(piece.data(), got);
  return context->Finish();
}

// Reads a key option's file; a key without the needed part is a failure of the data (exit 1).
// Keys and signatures are small by nature; a larger file is not one.
std::string ReadSmall(const std::string& path, size_t limit, const char* what) {
  Input in(path);
  std::string data(limit + 1, '\0');
  size_t got = 0;
  while (got < data.size()) {
    const size_t n = in.Read(data.data() + got, data.size() - got);
    if (n == 0) break;
    got += n;
  }
  if (got > limit) throw ErrorCipher("'" + in.Name() + "' is too large to be " + what);
  data.resize(got);
  return data;
}

TRSAKeyParts ReadKey(const std::string& path, bool needPrivate) {
  TRSAKeyParts key = ParseRSAKey(ReadSmall(path, 1 << 20, "an RSA key"), path);
  if (needPrivate && !key.HasPrivate()) throw ErrorCipher("'" + path + "' holds no RSA private key");
  if (!needPrivate && !key.HasPublic()) throw ErrorCipher("'" + path + "' holds no RSA public key");
  return key;
}

void Refuse(const std::string& message) { throw UsageFault(message); }

bool IsDecimal(const std::string& s, size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Genkey(const Args& args) {
  const Options opt(args, {"--bits=", "--e=", "--out=", "--der"});
  if (!opt.Operands().empty()) Refuse("unexpected argument '" + opt.Operands()[0] + "'");
  if (!opt.Has("--bits")) Refuse("missing --bits");
  const std::string bitsText = opt.Value("--bits");
  const int64_t bits = IsDecimal(bitsText, 6) ? std::stoll(bitsText) : -1;
  if (bits < 512 || bits > 16384) Refuse("--bits must be a number from 512 to 16384, not '" + bitsText + "'");
  const std::string eText = opt.Value("--e", "65537");
  const int64_t e = IsDecimal(eText, 10) ? std::stoll(eText) : -1;
  if (e < 3 || e > 0x7FFFFFFF || e % 2 == 0) Refuse("--e must be an odd number from 3 to 2147483647, not '" + eText + "'");
  TQZ_PrimeGenerator generator(nullptr);
  const TRSAKeyParts key = RSAGenerateKeyParts(static_cast<int32_t>(bits), static_cast<uint32_t>(e), generator);
  const std::string der = RSAPrivateKeyToDER(key);
  Output out(opt.Value("--out"), Privacy::kSecret);
  out.Write(opt.Has("--der") ? der : PEMEncode("RSA PRIVATE KEY", der));
  out.Commit();
  return kExitOk;
}

int Pubout(const Args& args) {
  const Options opt(args, {"--in=", "--out=", "--spki"});
  if (!opt.Operands().empty()) Refuse("unexpected argument '" + opt.Operands()[0] + "'");
  const TRSAKeyParts key = ReadKey(opt.Value("--in"), false);
  Output out(opt.Value("--out"));
  out.Write(opt.Has("--spki") ? PEMEncode("PUBLIC KEY", RSAPublicKeyToSPKIDER(key))
                              : PEMEncode("RSA PUBLIC KEY", RSAPublicKeyToDER(key)));
  out.Commit();
  return kExitOk;
}

int Show(const Args& args) {
  const Options opt(args, {"--in="});
  if (!opt.Operands().empty()) Refuse("unexpected argument '" + opt.Operands()[0] + "'");
  const std::string path = opt.Value("--in");
  const TRSAKeyParts key = ParseRSAKey(ReadSmall(path, 1 << 20, "an RSA key"), path.empty() ? "standard input" : path);
  std::string text = "bits: " + IntToStr(key.Bits()) + "\n";
  text += "modulus: " + key.N + "\n";
  text += "public exponent: " + (key.E.empty() ? std::string("(none)") : key.E) + "\n";
  text += std::string("private key: ") + (key.HasPrivate() ? "present" : "absent") + "\n";
  Output out("");
  out.Write(text);
  out.Commit();
  return kExitOk;
}

int Sign(const Args& args) {
  const Options opt(args, {"--key=", "--digest=", "--in=", "--out="});
  if (!opt.Operands().empty()) Refuse("unexpected argument '" + opt.Operands()[0] + "'");
  if (!opt.Has("--key")) Refuse("missing --key");
  const std::string digestName = opt.Value("--digest", "sha256");
  const SignDigest* row = DigestByName(digestName);
  if (!row) Refuse("unknown --digest '" + digestName + "'");
  const TRSAKeyParts key = ReadKey(opt.Value("--key"), true);
  const std::string digest = DigestOfInput(*row, opt.Value("--in"));
  const std::string sig = RSASignDigest(key, row->oids.front(), digest);
  Output out(opt.Value("--out"));
  out.Write(sig);
  out.Commit();
  return kExitOk;
}

int Verify(const Args& args) {
  const Options opt(args, {"--key=", "--pubkey=", "--sig=", "--digest=", "--in="});
  if (!opt.Operands().empty()) Refuse("unexpected argument '" + opt.Operands()[0] + "'");
  if (opt.Has("--key") == opt.Has("--pubkey")) Refuse("give one of --key and --pubkey");
  if (!opt.Has("--sig")) Refuse("missing --sig");
  // The signature names its digest; a caller who knows which one the signer uses says so, and
  // a signature under another (a weaker one) is refused, as openssl dgst -verify does.
  const SignDigest* required = nullptr;
  if (opt.Has("--digest") && !(required = DigestByName(opt.Value("--digest"))))
    Refuse("unknown --digest '" + opt.Value("--digest") + "'");
  const TRSAKeyParts key = ReadKey(opt.Has("--key") ? opt.Value("--key") : opt.Value("--pubkey"), false);
  const std::string sig = ReadSmall(opt.Value("--sig"), 1 << 16, "a signature");
  std::string oid, embedded;
  const std::string sigName = "'" + opt.Value("--sig") + "'";
  std::string why = RSAOpenSignature(key, sig, oid, embedded);
  if (!why.empty()) why = sigName + ": " + why;
  if (why.empty()) {
    const SignDigest* row = DigestByOID(oid);
    const std::string in = opt.Value("--in");
    if (!row) why = sigName + ": unknown digest algorithm " + oid;
    else if (required && row != required)
      why = sigName + ": the signature names digest " + row->name + ", not the required " + required->name;
    else if (DigestOfInput(*row, in) != embedded)
      why = "the " + std::string(row->name) + " digest of " + (in.empty() || in == "-" ? "standard input" : "'" + in + "'") +
            " does not match " + sigName;
  }
  if (!why.empty()) {
    Output out("");
    out.Write("Verification failure\n");
    out.Commit();
    std::fprintf(stderr, "qz rsa: Verification failure: %s\n", why.c_str());
    return kExitFailure;
  }
  Output out("");
  out.Write("Verified OK\n");
  out.Commit();
  return kExitOk;
}

TRSAEncryptionScheme SchemeOf(const Options& opt) {
  const std::string s = opt.Value("--scheme", "pkcs1");
  if (s == "pkcs1") return esPkcs1;
  if (s == "oaep") return esOaep;
  if (s == "plain") return esPlain;
  Refuse("unknown --scheme '" + s + "' (pkcs1, oaep or plain)");
  return esPkcs1;
}

int Cipher(const Args& args, bool encrypting) {
  const Options opt = encrypting ? Options(args, {"--key=", "--pubkey=", "--scheme=", "--in=", "--out="})
                                 : Options(args, {"--key=", "--scheme=", "--in=", "--out="});
  if (!opt.Operands().empty()) Refuse("unexpected argument '" + opt.Operands()[0] + "'");
  if (encrypting && opt.Has("--key") == opt.Has("--pubkey")) Refuse("give one of --key and --pubkey");
  if (!encrypting && !opt.Has("--key")) Refuse("missing --key");
  const TRSAEncryptionScheme scheme = SchemeOf(opt);
  const std::string keyPath = opt.Has("--key") ? opt.Value("--key") : opt.Value("--pubkey");
  const TRSAKeyParts key = ReadKey(keyPath, !encrypting);
  TQZ_RSACryptography rsa(nullptr);
  TQZ_DigestSHA1 sha1(nullptr);
  rsa.SetName("rsa");
  rsa.SetEncryptionScheme(scheme);
  rsa.SetEncryptingDigest(&sha1);
  AssignRSAKeyParts(rsa, key);
  // The input goes through in pieces of whole blocks (chunks when encrypting, ciphertext blocks
  // when decrypting), so that the blocks are those of one call over the whole input and memory
  // stays flat whatever its size.
  const int32_t bits = key.Bits();
  const uint32_t emLen = bits > 8 ? static_cast<uint32_t>((bits - 1) / 8) : 1;
  uint32_t block = encrypting ? (scheme == esPkcs1 ? emLen - 10 : scheme == esOaep ? emLen - 41 : emLen)
                              : static_cast<uint32_t>((bits + 7) / 8);
  if (block == 0 || block > emLen + 1) block = 1;  // too small a key: the component refuses it
  Input in(opt.Value("--in"));
  Output out(opt.Value("--out"), encrypting ? Privacy::kShared : Privacy::kSecretWhenNew);
  std::string piece(static_cast<size_t>(block) * 256, '\0');
  bool first = true;
  for (;;) {
    const size_t got = in.Read(piece.data(), piece.size());
    if (got == 0 && !first) break;
    first = false;
    // The component keeps one OAEP seed for all its blocks, so equal chunks would give equal
    // ciphertext blocks and show where the input repeats; each OAEP block here gets a seed of
    // its own, as every OAEP encryption should (RFC 8017, 7.1.1 step 2d). The blocks are those
    // of one call otherwise.
    const size_t step = encrypting && scheme == esOaep ? block : got;
    size_t at = 0;
    do {
      const size_t n = std::min(step, got - at);
      try {
        if (encrypting && scheme == esOaep) rsa.SetSeedHexStr("");
        if (encrypting) rsa.Encrypt(piece.data() + at, static_cast<uint32_t>(n));
        else rsa.Decrypt(piece.data() + at, static_cast<uint32_t>(n));
      } catch (const Exception& e) {
        throw ErrorCipher(in.Name() + ": " + e.what());  // the component's message names only itself
      }
      const TMemoryStream& result = encrypting ? rsa.GetEncryptedData() : rsa.GetDecryptedData();
      out.Write(result.Memory(), static_cast<size_t>(result.Size()));
      at += n;
    } while (at < got);
    if (got < piece.size()) break;
  }
  out.Commit();
  return kExitOk;
}

int RunRsa(const Args& args) {
  if (args.empty()) return UsageError(kRsaCommand, "missing subcommand");
  const std::string sub = args[0];
  const Args rest(args.begin() + 1, args.end());
  try {
    if (sub == "genkey") return Genkey(rest);
    if (sub == "pubout") return Pubout(rest);
    if (sub == "show") return Show(rest);
    if (sub == "sign") return Sign(rest);
    if (sub == "verify") return Verify(rest);
    if (sub == "encrypt") return Cipher(rest, true);
    if (sub == "decrypt") return Cipher(rest, false);
  } catch (const UsageFault& e) {
    return UsageError(kRsaCommand, std::string(sub) + ": " + e.what());
  }
  return UsageError(kRsaCommand, "unknown subcommand '" + sub + "'");
}

}  // namespace

QZ_CLI_COMMAND(kRsaCommand);

}  // namespace qz::cli
