// qz rsa genkey|pubout|show|sign|verify|encrypt|decrypt: RSA keys, PKCS#1 v1.5 signatures and
// encryption in the formats other tools exchange. Every key option reads PEM or DER of PKCS#1
// private and public keys, unencrypted PKCS#8 and SubjectPublicKeyInfo, or the component's key
// file (asymmetric/QZRSAKeyFormats.h), and traditional encrypted PEM (containers/QZEncryptedPEM.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Cli.h"
#include "DigestTable.h"
#include "KeyInput.h"
#include "ToolMessages.h"
#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "containers/QZEncryptedPEM.h"
#include "core/QZOIDNames.h"
#include "digest/QZDigest.h"
#include "digest/QZDigestContext.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "framework/SecureMem.h"
#include "framework/SysUtils.h"

namespace qz::cli {
namespace {

// Carries out the RSA subcommands. RunRsa picks a function by the first argument, and that
// function checks its own options, obtains the key parts, does its work and commits an Output.
// Encryption and decryption share one streaming loop in Cipher, while signing and verifying share
// DigestOfInput, so input size does not drive memory use. Bad options are raised through Refuse
// and come back to RunRsa as a UsageFault, which becomes a usage message.
int RunRsa(const Args& args);

// The ranges and defaults in this text are written again as numbers in Genkey, SchemeOf, Sign and
// Cipher, so keep them in step.
const Command kRsaCommand{
    "rsa", "RSA keys, signatures and encryption",
    // clang-format off
    "usage: qz rsa genkey --bits N [--e E] [--out FILE] [--der | --cipher C [--passout SRC]] [-q]\n"
    "       qz rsa pubout [--in KEY] [--out FILE] [--spki]\n"
    "       qz rsa show [--in KEY]\n"
    "       qz rsa sign --key KEY [--digest md2|md4|md5|sha1|ripemd160|sha224|sha256|sha384|sha512] [--in FILE] [--out FILE]\n"
    "       qz rsa verify (--key KEY | --pubkey KEY) --sig FILE [--digest NAME] [--in FILE]\n"
    "       qz rsa encrypt (--pubkey KEY | --key KEY) [--scheme pkcs1|oaep|plain] [OAEP] [--in FILE] [--out FILE] [-q]\n"
    "       qz rsa decrypt --key KEY [--scheme pkcs1|oaep|plain] [OAEP] [--in FILE] [--out FILE] [-q]\n"
    "       OAEP: [--oaep-digest NAME] [--oaep-label TEXT]\n"
    "\n"
    "genkey   a new private key of N bits (512 to 16384), public exponent E (default 65537),\n"
    "         as PKCS#1 \"RSA PRIVATE KEY\" PEM, or DER with --der; the file is made readable\n"
    "         by its owner only; with --cipher C, encrypted PEM (\"Proc-Type: 4,ENCRYPTED\",\n"
    "         as openssl genrsa -aes256 writes it) under the password of --passout (asked for on a\n"
    "         terminal when absent); C is one of DES-CBC, DES-EDE3-CBC, BF-CBC, RC2-CBC,\n"
    "         RC2-64-CBC, RC2-40-CBC, AES-128-CBC, AES-192-CBC, AES-256-CBC (any letter case)\n"
    "pubout   the public key as PKCS#1 \"RSA PUBLIC KEY\", or \"PUBLIC KEY\"\n"
    "         (SubjectPublicKeyInfo) with --spki\n"
    "show     the key's length, modulus, public exponent and whether it is private\n"
    "sign     a PKCS#1 v1.5 signature of the input (k bytes); the digest defaults to sha256\n"
    "verify   prints \"Verified OK\" (exit 0) or \"Verification failure\" and the reason (exit 1);\n"
    "         with --digest, a signature naming another digest is a failure\n"
    "encrypt  PKCS#1 v1.5 (default), OAEP or unpadded, block by block; OAEP hashes the label and\n"
    "         masks with MGF1 by --oaep-digest (default sha1), and its label is --oaep-label\n"
    "         (default empty): openssl pkeyutl's rsa_oaep_md and rsa_mgf1_md set to the same digest,\n"
    "         and rsa_oaep_label\n"
    "decrypt  the reverse of encrypt; a new --out file is readable by its owner only\n"
    "\n"
    "genkey, encrypt and decrypt show their progress on standard error when it is a terminal;\n"
    "-q silences it.\n"
    "\n"
    "KEY is a file holding PEM or DER of a PKCS#1 private or public key, an unencrypted PKCS#8\n"
    "private key, a SubjectPublicKeyInfo public key, or an RSA key file (npub/npriv/d/e lines).\n"
    "An encrypted key, as openssl rsa -des3/-aes256 writes it (IDEA-CBC too) or as PKCS#8\n"
    "\"ENCRYPTED PRIVATE KEY\" (PEM or DER, every scheme of qz pkcs8), is decrypted under\n"
    "--passin SRC, which every command reading a key takes (asked for on a terminal when absent);\n"
    "an iteration count above 2000000 is refused unless --max-iter N allows it.\n"
    "SRC is pass:TEXT, file:PATH (its first line), env:VAR or stdin (its first line).\n"
    "--in and --out default to standard input and output.\n",
    // clang-format on
    RunRsa};

// The digest of the whole input, read in pieces: memory stays flat whatever its size.
std::string DigestOfInput(const DigestRow& row, const std::string& path) {
  // The digest object made here is a temporary that is gone after this statement, so the context
  // must be able to work without it.
  std::unique_ptr<TDigestContext> context = row.make()->NewDigestContext();
  Input in(path);
  // A read of 0 bytes ends the loop, so an empty input gives the digest of no data rather than an
  // error.
  std::string piece(1 << 16, '\0');
  while (const size_t got = in.Read(piece.data(), piece.size())) context->Update(piece.data(), got);
  return context->Finish();
}

// Sign and decrypt pass needPrivate as true. The others pass false and so take a private key as
// well, using its public half.
TRSAKeyParts ReadKey(const Options& opt, const std::string& path, bool needPrivate) {
  return KeyReader(opt).Key(path, needPrivate);
}

using msg::Refuse;

// The order goes from cheap to costly: options first, then the password, then the prime search,
// and the output last. A mistake in the options is thus reported before the user has typed or
// waited for anything.
int Genkey(const Args& args) {
  const Options opt(args, {"--bits=", "--e=", "--out=", "--der", "-q", "--cipher=", "--passout="});
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  if (!opt.Has("--bits")) Refuse(msg::Missing("--bits"));
  const std::string bitsText = opt.Value("--bits");
  uint64_t bits = 0, e = 0;
  // ParseDecimal holds the upper bound and the second test the lower one, so 511 and 16385 both
  // end in this message.
  if (!ParseDecimal(bitsText, 16384, bits) || bits < 512)
    Refuse("--bits must be a number from 512 to 16384, not '" + bitsText + "'");
  const std::string eText = opt.Value("--e", "65537");
  // An RSA exponent has to be odd, because it must share no factor with the even number
  // (P-1)(Q-1). 65537 passes, 65536 fails on the last test, and the bound 0x7FFFFFFF keeps the
  // later cast to uint32_t exact.
  if (!ParseDecimal(eText, 0x7FFFFFFF, e) || e < 3 || e % 2 == 0)
    Refuse("--e must be an odd number from 3 to 2147483647, not '" + eText + "'");
  const std::string cipher = opt.Value("--cipher");
  if (opt.Has("--cipher")) {
    bool known = false;
    // SameText ignores letter case, so aes-256-cbc is found too; cipher itself keeps the spelling
    // the user typed.
    for (const std::string& n : EncryptedPEMCiphers(true)) known = known || SameText(n, cipher);
    if (!known) {
      std::string names;
      for (const std::string& n : EncryptedPEMCiphers(true)) names += (names.empty() ? "" : ", ") + n;
      Refuse("unknown --cipher '" + cipher + "'; one of " + names);
    }
    if (opt.Has("--der")) Refuse("--cipher writes PEM: it does not go with --der");
  } else if (opt.Has("--passout")) {
    Refuse("--passout goes with --cipher");
  }
  // Asked before the search, so that a wrong answer costs no key.
  std::string password;
  // Bound to the string while it is still empty, so that the password is wiped on each way out,
  // the exceptions thrown further down included.
  TWipeOnExit wipePassword(password);
  if (opt.Has("--cipher")) {
    // --passout wins over the terminal, so a script that gives it is never prompted. With neither
    // there is no source for a password, and the command stops instead of writing an unencrypted
    // key.
    if (opt.Has("--passout"))
      password = SecretFromSpec("--passout", opt.Value("--passout"));
    else if (HaveTerminal())
      password = PromptSecret("enter PEM pass phrase password:", true);
    else
      Refuse("--cipher needs --passout");
  }
  // Large keys take seconds: the search shows itself on a terminal, as openssl's dots do.
  Progress progress(!opt.Has("-q"));
  const std::string what = "generating a " + bitsText + "-bit RSA key: prime ";
  TKeyProgress shown = nullptr;
  // Without an active progress display shown stays null, and the search runs with no callback.
  if (progress.Active()) {
    // progress and what are held by reference and must outlive the search. last is the lambda's
    // own state and starts at 0, so the first report for prime 1 differs from it and is shown at
    // once, as is the change from 1 to 2.
    shown = [&, last = 0](int32_t prime, uint64_t candidate) mutable {
      // A new prime shows at once, the candidates a few times a second.
      progress.Show(what + std::to_string(prime) + " of 2, candidate " + std::to_string(candidate), prime != last);
      last = prime;
    };
  }
  const TRSAKeyParts key = RSAGenerateKeyParts(static_cast<int32_t>(bits), static_cast<uint32_t>(e), shown);
  progress.Done();
  const std::string der = RSAPrivateKeyToDER(key);
  // Made only after the key exists, so a refused option or a failed search never gets as far as
  // the --out file.
  Output out(opt.Value("--out"), Privacy::kSecret);
  // --der and --cipher were refused together above, so the order of these tests does not matter.
  // The same DER goes into all three forms.
  out.Write(opt.Has("--der")      ? der
            : opt.Has("--cipher") ? EncryptPEM("RSA PRIVATE KEY", der, cipher, password)
                                  : PEMEncode("RSA PRIVATE KEY", der));
  out.Commit();
  return kExitOk;
}

int Pubout(const Args& args) {
  const Options opt(args, {"--in=", "--out=", "--spki", QZ_CLI_KEY_INPUT_OPTIONS});
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  const TRSAKeyParts key = ReadKey(opt, opt.Value("--in"), false);
  Output out(opt.Value("--out"));
  // Both forms carry the same public key: SubjectPublicKeyInfo wraps it with an algorithm
  // identifier, PKCS#1 is the bare modulus and exponent.
  out.Write(opt.Has("--spki") ? PEMEncode("PUBLIC KEY", RSAPublicKeyToSPKIDER(key))
                              : PEMEncode("RSA PUBLIC KEY", RSAPublicKeyToDER(key)));
  out.Commit();
  return kExitOk;
}

int Show(const Args& args) {
  const Options opt(args, {"--in=", QZ_CLI_KEY_INPUT_OPTIONS});
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  const std::string path = opt.Value("--in");
  // Show takes the raw bytes and parses them itself instead of using ReadKey. They may hold a
  // private key, which is why they are wiped on exit.
  std::string bytes = ReadKeyBytes(opt, path);
  TWipeOnExit wipe(bytes);
  const TRSAKeyParts key = ParseRSAKey(bytes, msg::InputName(path));
  std::string text = "bits: " + IntToStr(key.Bits()) + "\n";
  text += "modulus: " + key.N + "\n";
  // The exponent can be empty in the parsed parts; the line then says so instead of ending after
  // the colon.
  text += "public exponent: " + (key.E.empty() ? std::string("(none)") : key.E) + "\n";
  text += std::string("private key: ") + (key.HasPrivate() ? "present" : "absent") + "\n";
  Output out("");
  out.Write(text);
  out.Commit();
  return kExitOk;
}

int Sign(const Args& args) {
  const Options opt(args, {"--key=", "--digest=", "--in=", "--out=", QZ_CLI_KEY_INPUT_OPTIONS});
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  if (!opt.Has("--key")) Refuse(msg::Missing("--key"));
  const std::string digestName = opt.Value("--digest", "sha256");
  // Looked up before the key is read, so that a mistyped digest name costs no password prompt and
  // no pass over the input.
  const DigestRow* row = FindDigest(digestName);
  if (!row) Refuse(msg::UnknownDigest(digestName));
  const TRSAKeyParts key = ReadKey(opt, opt.Value("--key"), true);
  const std::string digest = DigestOfInput(*row, opt.Value("--in"));
  // The digest's identifier goes into the signature with the digest. Verify relies on that to
  // learn which digest to compute.
  const std::string sig = RSASignDigest(key, row->oid, digest);
  Output out(opt.Value("--out"));
  out.Write(sig);
  out.Commit();
  return kExitOk;
}

// why holds the first reason for failure, and an empty why means verified. Later checks run only
// while it is empty. A signature that does not match returns kExitFailure, whereas wrong options
// leave through Refuse.
int Verify(const Args& args) {
  const Options opt(args, {"--key=", "--pubkey=", "--sig=", "--digest=", "--in=", QZ_CLI_KEY_INPUT_OPTIONS});
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  // Equal answers mean both or neither were given, so one comparison catches the two mistakes.
  if (opt.Has("--key") == opt.Has("--pubkey")) Refuse("give one of --key and --pubkey");
  if (!opt.Has("--sig")) Refuse(msg::Missing("--sig"));
  // The signature names its digest; a caller who knows which one the signer uses says so, and
  // a signature under another (a weaker one) is refused, as openssl dgst -verify does.
  const DigestRow* required = nullptr;
  if (opt.Has("--digest") && !(required = FindDigest(opt.Value("--digest"))))
    Refuse(msg::UnknownDigest(opt.Value("--digest")));
  const TRSAKeyParts key = ReadKey(opt, opt.Has("--key") ? opt.Value("--key") : opt.Value("--pubkey"), false);
  // The limit is 65536 bytes. A signature is as long as the modulus, which for a 16384-bit key is
  // 2048 bytes.
  const std::string sig = ReadSmall(opt.Value("--sig"), 1 << 16, "a signature");
  std::string oid, embedded;
  const std::string sigName = "'" + opt.Value("--sig") + "'";
  // Yields the digest's identifier and the digest that was signed, or the reason why the signature
  // cannot be opened with this key.
  std::string why = RSAOpenSignature(key, sig, oid, embedded);
  if (!why.empty()) why = sigName + ": " + why;
  if (why.empty()) {
    // The row comes from the identifier in the signature, not from --digest, which can only narrow
    // what is accepted.
    const DigestRow* row = FindDigestByOID(oid);
    const std::string in = opt.Value("--in");
    // The input is read only in the last of these checks. With --digest sha256 and a signature
    // naming sha1, the command fails without touching it. The rows are compared by address, so
    // both lookups must return pointers into the same table.
    if (!row)
      why = sigName + ": unknown digest algorithm " + oid;
    else if (required && row != required)
      why = sigName + ": the signature names digest " + row->name + ", not the required " + required->name;
    else if (DigestOfInput(*row, in) != embedded)
      why = "the " + std::string(row->name) + " digest of " + msg::QuotedInputName(in) + " does not match " + sigName;
  }
  if (!why.empty()) {
    // The verdict goes to standard output and is committed before the reason is written to
    // standard error, so a script can read the one without the other.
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

// Names must match exactly, letter case included. Refuse does not come back, so the last return is
// there only to give the function a value on that path.
TRSAEncryptionScheme SchemeOf(const Options& opt) {
  const std::string s = opt.Value("--scheme", "pkcs1");
  if (s == "pkcs1") return esPkcs1;
  if (s == "oaep") return esOaep;
  if (s == "plain") return esPlain;
  Refuse("unknown --scheme '" + s + "' (pkcs1, oaep or plain)");
  return esPkcs1;
}

// What a block that does not decode most likely means, for the user: the component's message
// names only itself.
std::string DecodeFailure(const Input& in, const std::string& scheme, uint64_t block) {
  // block counts from 1: the caller passes the number of blocks already done plus one.
  return in.Name() + ": block " + std::to_string(block) + " does not decode as " + scheme +
         ": the key, the scheme or its options may not be those it was encrypted with";
}

// Runs both directions. It sets up one RSA component, then reads pieces of 256 blocks, feeds them
// to the component in steps and writes each result before the next call.
int Cipher(const Args& args, bool encrypting) {
  const Options opt =
      encrypting ? Options(args, {"--key=", "--pubkey=", "--scheme=", "--oaep-digest=", "--oaep-label=", "--in=",
                                  "--out=", "-q", QZ_CLI_KEY_INPUT_OPTIONS})
                 : Options(args, {"--key=", "--scheme=", "--oaep-digest=", "--oaep-label=", "--in=", "--out=", "-q",
                                  QZ_CLI_KEY_INPUT_OPTIONS});
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  if (encrypting && opt.Has("--key") == opt.Has("--pubkey")) Refuse("give one of --key and --pubkey");
  if (!encrypting && !opt.Has("--key")) Refuse(msg::Missing("--key"));
  const TRSAEncryptionScheme scheme = SchemeOf(opt);
  // Refused rather than ignored, so that nobody believes a label or digest took part in a scheme
  // that has no place for it.
  if (scheme != esOaep && (opt.Has("--oaep-digest") || opt.Has("--oaep-label")))
    Refuse(std::string(opt.Has("--oaep-digest") ? "--oaep-digest" : "--oaep-label") + " goes with --scheme oaep");
  // OAEP's digest serves both the label hash and MGF1, as the component has one digest for both.
  const DigestRow* oaepDigest = FindDigest(opt.Value("--oaep-digest", "sha1"));
  // Under another scheme --oaep-digest was refused above, so the lookup then uses the default
  // sha1.
  if (!oaepDigest) Refuse("--oaep-digest: unknown digest '" + opt.Value("--oaep-digest") + "'; " + DigestNames());
  const std::string keyPath = opt.Has("--key") ? opt.Value("--key") : opt.Value("--pubkey");
  const TRSAKeyParts key = ReadKey(opt, keyPath, !encrypting);
  TQZ_RSACryptography rsa(nullptr);
  const std::unique_ptr<TQZ_Digest> digest = oaepDigest->make();
  rsa.SetName("rsa");
  rsa.SetEncryptionScheme(scheme);
  // The component gets a bare pointer while digest keeps ownership, so digest must stay alive
  // until the last Encrypt or Decrypt.
  rsa.SetEncryptingDigest(digest.get());
  rsa.SetEncodingParam(opt.Value("--oaep-label"));
  AssignRSAKeyParts(rsa, key);
  const std::string schemeName = scheme == esPkcs1 ? "PKCS#1 v1.5"
                                 : scheme == esOaep
                                     ? "OAEP with " + std::string(oaepDigest->name) +
                                           (opt.Value("--oaep-label").empty() ? "" : " and the label given")
                                     : "plain RSA";
  // The input goes through in pieces of whole blocks (chunks when encrypting, ciphertext blocks
  // when decrypting), so that the blocks are those of one call over the whole input and memory
  // stays flat whatever its size. A key too small for the scheme has none: the component
  // refuses it at the first call.
  uint32_t block = encrypting ? rsa.GetEncryptChunkByteLen() : rsa.GetDecryptBlockByteLen();
  // A length of 0 would give an empty buffer and a division by zero below. With 1 the loop still
  // reaches the component, whose own error then tells the user what is wrong.
  if (block == 0) block = 1;
  Input in(opt.Value("--in"));
  // Ciphertext may be shared, but decrypted text is private, so a new file for it is readable by
  // its owner only.
  Output out(opt.Value("--out"), encrypting ? Privacy::kShared : Privacy::kSecretWhenNew);
  Progress progress(!opt.Has("-q"));
  // A whole number of blocks, so no block is split between two reads. With 256-byte blocks the
  // piece is 65536 bytes.
  std::string piece(static_cast<size_t>(block) * 256, '\0');
  uint64_t blocks = 0, bytes = 0;
  bool first = true;
  for (;;) {
    const size_t got = in.Read(piece.data(), piece.size());
    // An empty input still makes one pass with got = 0, so the component is called once with no
    // data and decides what that gives. A later read of 0 is simply the end.
    if (got == 0 && !first) break;
    first = false;
    // The component keeps one OAEP seed for all its blocks, so equal chunks would give equal
    // ciphertext blocks and show where the input repeats; each OAEP block here gets a seed of
    // its own, as every OAEP encryption should (RFC 8017, 7.1.1 step 2d). Decryption goes block
    // by block, so that a failure names its block. The blocks are those of one call otherwise.
    const size_t step = encrypting && scheme != esOaep ? got : block;
    // Pieces are whole blocks, so a remainder can come only from the last, short read. With
    // 256-byte blocks, 600 bytes leave 600 - 512 = 88 and the message says 88 of 256.
    if (!encrypting && got % block != 0 && block > 1)
      throw ErrorCipher(in.Name() + ": the input ends with a partial block (" + std::to_string(got % block) + " of " +
                        std::to_string(block) + " bytes): RSA ciphertexts of this key are whole blocks of " +
                        std::to_string(block) + " bytes");
    size_t at = 0;
    do {
      // The last step may be shorter: an OAEP chunk of 214 bytes cuts 500 bytes into 214, 214 and
      // 72.
      const size_t n = std::min(step, got - at);
      try {
        if (encrypting && scheme == esOaep) rsa.SetSeedHexStr("");
        if (encrypting)
          rsa.Encrypt(piece.data() + at, static_cast<uint32_t>(n));
        else
          rsa.Decrypt(piece.data() + at, static_cast<uint32_t>(n));
      } catch (const Exception& e) {
        // A key too short for the scheme fails every block: the component's message says so.
        if (encrypting || block == 1 || rsa.GetEncryptChunkByteLen() == 0)
          throw ErrorCipher(in.Name() + ": " + e.what());
        // Decryption steps one block at a time, so blocks counts exactly those that decoded and
        // the failing one is the next.
        throw ErrorCipher(DecodeFailure(in, schemeName, blocks + 1));
      }
      // A reference to the component's own stream, so it has to be written out before the next
      // Encrypt or Decrypt.
      const TMemoryStream& result = encrypting ? rsa.GetEncryptedData() : rsa.GetDecryptedData();
      out.Write(result.Memory(), static_cast<size_t>(result.Size()));
      // When encrypting, a short last chunk still makes a block, hence the rounding up: 500 bytes
      // in chunks of 245 give (500 + 244) / 245 = 3. When decrypting, n is one block, or 0 for an
      // empty input.
      blocks += encrypting ? (n + block - 1) / block : n / block;
      bytes += n;
      at += n;
    } while (at < got);
    progress.Show((encrypting ? "encrypting: " : "decrypting: ") + std::to_string(blocks) + " blocks, " +
                  std::to_string(bytes) + " bytes");
    // A short read is taken as the end of the input. If the input ends exactly with a full piece,
    // one more read returns 0 and the test at the top ends the loop.
    if (got < piece.size()) break;
  }
  progress.Done();
  // Reached only when the whole input went through; a block that fails throws past it.
  out.Commit();
  return kExitOk;
}

int RunRsa(const Args& args) {
  if (args.empty()) return UsageError(kRsaCommand, msg::kMissingSubcommand);
  const std::string sub = args[0];
  // The subcommand's name is dropped, as Options would otherwise see it as an operand, which the
  // subcommands refuse.
  const Args rest(args.begin() + 1, args.end());
  try {
    // Only a UsageFault is caught around these calls, and the subcommand's name is put in front of
    // its message. Other exceptions, such as ErrorCipher from Cipher, pass on to the caller.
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
  // Reached only when no name matched, since the branches above either return or throw.
  return UsageError(kRsaCommand, msg::UnknownSubcommand(sub));
}

}  // namespace

QZ_CLI_COMMAND(kRsaCommand);

}  // namespace qz::cli
