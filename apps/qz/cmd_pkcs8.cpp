// qz pkcs8: PKCS#8 private keys, as openssl pkcs8 handles them: an encrypted or unencrypted
// PrivateKeyInfo in, the unencrypted one out; or with --topk8 an RSA key of any form in and an
// EncryptedPrivateKeyInfo (or, with --nocrypt, a PrivateKeyInfo) out.
#include <string>

#include "Cli.h"
#include "KeyInput.h"
#include "ToolMessages.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZPEM.h"
#include "containers/QZPKCS8.h"
#include "core/QZOIDNames.h"
#include "framework/SecureMem.h"
#include "framework/SysUtils.h"

namespace qz::cli {
namespace {

// Converts private keys to PKCS#8, either removing the encryption or, with --topk8, choosing a new
// one. RunPkcs8 settles all option questions and both passwords before it reads the key, so
// mistakes on the command line surface first. The key then passes through one DER string, filled
// by ReadPkcs8 or by parsing and re-encoding an RSA key, which is encrypted and wrapped in PEM as
// asked. Strings that hold secrets along the way are paired with wipe guards, and the output is
// opened only when its content is ready.
int RunPkcs8(const Args& args);

const Command kPkcs8Command{
    "pkcs8", "PKCS#8 private keys, encrypted and unencrypted",
    // clang-format off
    "usage: qz pkcs8 [--in KEY] [--out FILE] [--inform PEM|DER] [--outform PEM|DER] [--nocrypt]\n"
    "                [--passin SRC] [--max-iter N]\n"
    "       qz pkcs8 --topk8 [--in KEY] [--out FILE] [--inform PEM|DER] [--outform PEM|DER]\n"
    "                [--passin SRC] [--max-iter N]\n"
    "                [--nocrypt | [--v1 SCHEME | --v2 CIPHER] [--v2prf PRF] [--iter N] [--passout SRC]]\n"
    "\n"
    "Without --topk8: reads a PKCS#8 key, \"ENCRYPTED PRIVATE KEY\" (decrypted under --passin)\n"
    "or \"PRIVATE KEY\" (--nocrypt requires this one), and writes the unencrypted \"PRIVATE KEY\".\n"
    "A key of another algorithm than RSA passes through as it is.\n"
    "With --topk8: reads an RSA private key in any form qz rsa reads (PKCS#1 or PKCS#8, PEM or\n"
    "DER, encrypted under --passin or not) and writes it as an \"ENCRYPTED PRIVATE KEY\" under the\n"
    "password of --passout (asked for twice on a terminal when absent), or unencrypted with\n"
    "--nocrypt. The scheme:\n"
    "  --v1 SCHEME   PBES1 or PKCS#12 PBE, by openssl's name: PBE-MD2-DES, PBE-MD5-DES,\n"
    "                PBE-MD2-RC2-64, PBE-MD5-RC2-64, PBE-SHA1-DES, PBE-SHA1-RC2-64,\n"
    "                PBE-SHA1-RC4-128, PBE-SHA1-RC4-40, PBE-SHA1-3DES, PBE-SHA1-2DES,\n"
    "                PBE-SHA1-RC2-128, PBE-SHA1-RC2-40 (legacy schemes, for old readers only)\n"
    "  --v2 CIPHER   PBES2 with PBKDF2 over des, des3, rc2 (rc2-64-cbc, rc2-40-cbc), rc5 (12 rounds,\n"
    "                64-bit blocks), aes-128-cbc, aes-192-cbc, aes-256-cbc (the default)\n"
    "  --v2prf PRF   PBKDF2's PRF: hmacWithSHA1, hmacWithSHA224, hmacWithSHA256 (the default),\n"
    "                hmacWithSHA384, hmacWithSHA512\n"
    "  --iter N      the iteration count (default 2048)\n"
    "\n"
    "--inform and --outform choose PEM (the default) or DER; without --inform either is read.\n"
    "An iteration count above 2000000 in a key read is refused unless --max-iter N allows it.\n"
    "SRC is pass:TEXT, file:PATH (its first line), env:VAR or stdin (its first line); --passin\n"
    "and --passout may not both be stdin. Output files are readable by their owner only.\n"
    "--in and --out default to standard input and output.\n",
    // clang-format on
    RunPkcs8};

// PEM or DER, for --inform and --outform; empty when the option is not given.
std::string FormOf(const Options& opt, const std::string& name) {
  // The empty result is a third state: for the input it means that either form is accepted, for
  // the output it amounts to PEM, as only "DER" is tested there.
  if (!opt.Has(name)) return "";
  const std::string v = UpperCase(opt.Value(name));
  if (v != "PEM" && v != "DER")
    throw UsageFault(opt.Spelled(name) + " must be PEM or DER, not '" + opt.Value(name) + "'");
  return v;
}

// The scheme of --v1/--v2/--v2prf/--iter.
TPBEScheme SchemeOf(const Options& opt) {
  // Starts from the defaults of TPBEScheme, and each option replaces just its own field. With
  // --v2prf alone, for example, the default cipher stays.
  TPBEScheme s;
  if (opt.Has("--v1") && (opt.Has("--v2") || opt.Has("--v2prf")))
    throw UsageFault(opt.Spelled("--v1") + " does not go with " + opt.Spelled(opt.Has("--v2") ? "--v2" : "--v2prf"));
  if (opt.Has("--v1")) {
    s.Scheme = PBESchemeByName(opt.Value("--v1"));
    // PBES2 is a known scheme too, but it is chosen through --v2 and its companions, so under --v1
    // it counts as unknown.
    if (s.Scheme.empty() || s.Scheme == kOIDPBES2) {
      std::string names;
      for (const std::string& n : PBESchemeNames()) names += (names.empty() ? "" : ", ") + n;
      throw UsageFault("unknown " + opt.Spelled("--v1") + " '" + opt.Value("--v1") + "'; one of " + names);
    }
  }
  if (opt.Has("--v2")) {
    const TPBECipher* c = FindPBECipher(opt.Value("--v2"));
    // A cipher without an OID cannot be named in the PBES2 parameters of the file, so it is
    // refused although the table knows it; the list in the message leaves out the same rows.
    if (!c || !*c->OID) {
      std::string names;
      for (const TPBECipher& row : PBECiphers())
        if (*row.OID) names += (names.empty() ? "" : ", ") + LowerCase(row.Name);
      throw UsageFault("unknown " + opt.Spelled("--v2") + " cipher '" + opt.Value("--v2") + "'; one of " + names);
    }
    s.Cipher = c->Name;
  }
  if (opt.Has("--v2prf")) {
    static const char* const kPRFs[] = {"hmacWithSHA1", "hmacWithSHA224", "hmacWithSHA256", "hmacWithSHA384",
                                        "hmacWithSHA512"};
    // The default is cleared first, so that an empty value after the loop can only mean an unknown
    // name.
    s.PRF.clear();
    for (const char* p : kPRFs)
      if (SameText(opt.Value("--v2prf"), p)) s.PRF = OIDOf(p);
    if (s.PRF.empty())
      throw UsageFault("unknown " + opt.Spelled("--v2prf") + " '" + opt.Value("--v2prf") +
                       "'; one of hmacWithSHA1, hmacWithSHA224, hmacWithSHA256, hmacWithSHA384, hmacWithSHA512");
  }
  // Writing allows far higher counts than reading does by default: a key made with --iter 3000000
  // needs --max-iter 3000000 or more to be read again.
  if (opt.Has("--iter")) s.Iterations = DecimalOption(opt.Spelled("--iter"), opt.Value("--iter"), 1, UINT32_MAX);
  return s;
}

// The PKCS#8 DER of the input, without --topk8: an encrypted one decrypted, an unencrypted one
// as it is; `inform` restricts what is looked for.
std::string ReadPkcs8(const Options& opt, const std::string& inform, const std::string& name,
                      const std::string& password, const std::string& bytes) {
  const TEncryptedKeyForm form = EncryptedKeyForm(bytes);
  const bool pem = form == TEncryptedKeyForm::PKCS8PEM || form == TEncryptedKeyForm::TraditionalPEM;
  if (form == TEncryptedKeyForm::TraditionalPEM)
    throw ErrorCipher("'" + name + "' is a traditional encrypted PEM key, not PKCS#8: read it with --topk8");
  if (form != TEncryptedKeyForm::None) {
    // Compares the form asked for with the one found: --inform DER with a PEM key compares false
    // with true and is refused, while DER with DER compares equal and goes on.
    if (!inform.empty() && (inform == "PEM") != pem)
      throw ErrorCipher("'" + name + "' is not " + inform + " (" + opt.Spelled("--inform") + ")");
    if (opt.Has("--nocrypt"))
      throw ErrorCipher("'" + name + "' is an encrypted key (" + opt.Spelled("--nocrypt") + ")");
    return DecryptKeyInput(opt, password, name, bytes);
  }
  std::string der;
  TPEMBlock block;
  // With no --inform, PEM is tried first and DER second. 0x30 is the tag of a SEQUENCE, with which
  // every PrivateKeyInfo starts; this is only a first look, and RunPkcs8 examines the structure
  // afterwards.
  if (inform != "DER" && FindPEMBlock(bytes, name, {kPEMPrivateKey}, block)) {
    der = std::move(block.bytes);
  } else if (inform != "PEM" && bytes.size() > 0 && bytes[0] == '\x30') {
    der = bytes;
  } else {
    throw ErrorCipher("'" + name + "' holds no PKCS#8 key (\"" + kPEMEncryptedPrivateKey + "\" or \"" + kPEMPrivateKey +
                      "\"" + (inform.empty() ? " PEM, or their DER)" : " " + inform + ")"));
  }
  return der;
}

// Each secret string gets its guard right after its declaration, before it is filled, so that an
// exception at a later step still wipes it.
int RunPkcs8(const Args& args) {
  const Options opt(args, {"--in=", "--out=", "--inform=", "--outform=", "--topk8", "--nocrypt",
                           "--v1=", "--v2=", "--v2prf=", "--iter=", "--passout=", QZ_CLI_KEY_INPUT_OPTIONS});
  if (!opt.Operands().empty()) throw UsageFault(msg::UnexpectedArgument(opt.Operands()[0]));
  const std::string inform = FormOf(opt, "--inform"), outform = FormOf(opt, "--outform");
  const bool topk8 = opt.Has("--topk8"), encrypt = topk8 && !opt.Has("--nocrypt");
  // These options only shape the encryption, so they are refused when nothing will be encrypted;
  // the message names --nocrypt or the absent --topk8 as the reason.
  for (const char* o : {"--v1", "--v2", "--v2prf", "--iter", "--passout"})
    if (opt.Has(o) && !encrypt)
      throw UsageFault(opt.Spelled(o) +
                       (topk8 ? " does not go with " + opt.Spelled("--nocrypt") : " goes with --topk8"));
  const TPBEScheme scheme = encrypt ? SchemeOf(opt) : TPBEScheme();
  // Both would take their first line from the same stream. Value can be compared without asking
  // Has, since an option not given does not equal "stdin".
  if (opt.Value("--passin") == "stdin" && opt.Value("--passout") == "stdin")
    throw UsageFault(opt.Spelled("--passin") + " and " + opt.Spelled("--passout") + " cannot both be stdin");
  PBELimitsOf(opt);  // a bad --max-iter is a usage error before anything is read
  const std::string in = opt.Value("--in");
  const std::string name = msg::InputName(in);

  // The output password is taken first, so that a wrong confirmation costs no decryption.
  std::string password;
  TWipeOnExit wipePassword(password);
  if (encrypt) {
    if (opt.Has("--passout"))
      password = SecretFromSpec(opt.Spelled("--passout"), opt.Value("--passout"));
    else if (HaveTerminal())
      password = PromptSecret("enter encryption password:", true);
    else
      throw UsageFault("--topk8 needs --passout (or --nocrypt)");
  }
  std::string passin = PassinSecret(opt);
  TWipeOnExit wipePassin(passin);
  // The limit is 1048576 bytes, plenty for a key, and keeps a wrongly named large file out of
  // memory.
  std::string bytes = ReadSmall(in, 1 << 20, "a key");
  TWipeOnExit wipeBytes(bytes);
  std::string der;
  TWipeOnExit wipeDer(der);
  if (topk8) {
    std::string plain = DecryptKeyInput(opt, passin, name, bytes);
    TWipeOnExit wipe(plain);
    // The key is taken apart and encoded anew, which is how a PKCS#1 key becomes PKCS#8. The
    // encoding has fields for the primes, so a public key or one without primes cannot be
    // converted.
    const TRSAKeyParts key = ParseRSAKey(plain, name);
    if (!key.HasPrimes()) throw ErrorCipher("'" + name + "' holds no complete RSA private key");
    der = RSAPrivateKeyToPKCS8DER(key);
  } else {
    // This DER goes out as it was read. ParseRSAKey is called below only for the exception it
    // throws on a bad key, and its result is dropped.
    der = ReadPkcs8(opt, inform, name, passin, bytes);
    // An RSA key is checked as every key the tool reads; another algorithm passes as it is.
    if (PrivateKeyInfoAlgorithm(der) == OIDOf("rsaEncryption"))
      ParseRSAKey(der, name);
    else if (PrivateKeyInfoAlgorithm(der).empty())
      throw ErrorCipher("'" + name + "' holds no PKCS#8 PrivateKeyInfo");
  }
  std::string text;
  TWipeOnExit wipeText(text);
  // The label has to change together with the text, since readers choose between decrypting and
  // plain parsing by it.
  const char* label = kPEMPrivateKey;
  if (encrypt) {
    text = EncryptPrivateKeyInfo(der, scheme, password);
    label = kPEMEncryptedPrivateKey;
  } else {
    text = der;
  }
  if (outform != "DER") {
    std::string pem = PEMEncode(label, text);
    // Wiped by hand before the move, because the assignment may release the old buffer, and the
    // guard sees only what the string holds at the end. Without --topk8 or with --nocrypt that
    // buffer is the bare key.
    SecureWipe(text);
    text = std::move(pem);
  }
  Output out(opt.Value("--out"), Privacy::kSecret);
  out.Write(text);
  out.Commit();
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kPkcs8Command);

}  // namespace qz::cli
