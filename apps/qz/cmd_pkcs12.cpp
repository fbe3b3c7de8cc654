// qz pkcs12: PKCS #12 files (containers/QZPKCS12.h) read into PEM, and made from a key, its
// certificate and a chain, as openssl pkcs12 does.
#include <cstdint>
#include <string>
#include <vector>

#include "Cli.h"
#include "KeyInput.h"
#include "ToolMessages.h"
#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZPEM.h"
#include "coding/QZUtils.h"
#include "containers/QZPBE.h"
#include "containers/QZPKCS12.h"
#include "containers/QZPKCS8.h"
#include "core/QZOIDNames.h"
#include "der/QZDERText.h"
#include "framework/SecureMem.h"
#include "framework/SysUtils.h"
#include "x509/QZX509.h"

namespace qz::cli {
namespace {

// Reads PKCS #12 files into PEM and builds them from an RSA key and certificates. RunPkcs12 parses
// one option set for both directions and hands it to Read or Export, each of which refuses the
// options that belong only to the other. Read decrypts the whole container first and then walks
// its bags, writing PEM to the output and collecting its report for standard error. Export gathers
// and matches all inputs, fills a list of bags and has them encoded in one call. The two share
// Password for their secrets and the localKeyID as the mark that ties a certificate to its key.
int RunPkcs12(const Args& args);

const Command kPkcs12Command{
    "pkcs12", "read and make PKCS #12 files (.p12, .pfx)",
    // clang-format off
    "usage: qz pkcs12 [--in FILE] [--passin SRC] [--info] [--nokeys] [--nocerts] [--clcerts | --cacerts]\n"
    "                 [--noenc | --passout SRC] [--max-iter N] [--out FILE]\n"
    "       qz pkcs12 --export --inkey KEY [--in CERT] [--certfile CHAIN] [--name NAME] [--legacy]\n"
    "                 [--passin SRC] [--passout SRC] [--iter N] [--macalg NAME] [--nomac] [--max-iter N]\n"
    "                 [--out FILE]\n"
    "\n"
    "Without --export, the keys and certificates of the PKCS #12 file FILE as PEM, each after its\n"
    "\"Bag Attributes\" (friendlyName, localKeyID) as openssl pkcs12 prints them; a certificate's\n"
    "subject and issuer lines come before it. The MAC is checked under the password of --passin\n"
    "before anything is decrypted; a file without a MAC is read with a warning.\n"
    "--info       what the file holds, on standard error: the MAC's digest and iteration count,\n"
    "             each safe and bag and the scheme that encrypts it\n"
    "--nokeys     no private keys; --nocerts no certificates\n"
    "--clcerts    only the certificates of a key (those with a localKeyID); --cacerts the others\n"
    "--noenc      keys in the clear (\"PRIVATE KEY\"); otherwise encrypted PKCS #8 (\"ENCRYPTED PRIVATE\n"
    "             KEY\", PBES2 with AES-256-CBC) under the password of --passout (-nodes is --noenc)\n"
    "--max-iter N the most iterations a MAC or an encryption scheme of the file (or of an\n"
    "             encrypted --inkey) may ask for (default 2000000): a larger count is refused\n"
    "             rather than run for minutes\n"
    "\n"
    "--export makes a PKCS #12 file (DER, readable by its owner only) as OpenSSL 3 does: the\n"
    "certificates encrypted under PBES2 with PBKDF2-HMAC-SHA256 and AES-256-CBC, the key shrouded\n"
    "under the same, a SHA-256 MAC, 2048 iterations each.\n"
    "--inkey KEY     the private key, as qz rsa reads it (encrypted: under --passin)\n"
    "--in CERT       certificates (PEM); the one whose public key is KEY's goes with the key\n"
    "--certfile F    more certificates (the chain), PEM\n"
    "--name NAME     the friendlyName of the key and its certificate\n"
    "--legacy        the key under pbeWithSHAAnd3-KeyTripleDES-CBC, the certificates under\n"
    "                pbeWithSHAAnd40BitRC2-CBC, a SHA-1 MAC: for systems that predate PBES2\n"
    "--iter N        the iterations of the encryption (1 to 2000000, default 2048), and of the MAC\n"
    "--macalg NAME   sha1, sha224, sha256 (default), sha384 or sha512; --nomac: no MAC at all\n"
    "\n"
    "SRC is pass:TEXT, file:PATH (its first line), env:VAR or stdin (its first line); a missing\n"
    "password is asked for on a terminal. --in and --out default to standard input and output.\n",
    // clang-format on
    RunPkcs12};

// Taken from the default of TPBELimits and used as the upper bound of --iter, so that Export does
// not write a count above what that default lets a reader run.
constexpr uint32_t kDefaultMaxIterations = TPBELimits{}.MaxIterations;

using msg::Refuse;

// A secret of an option, or asked for on the terminal.
std::string Password(const Options& opt, const std::string& option, const std::string& prompt, bool confirm) {
  // The option wins over the terminal. Without either there is nobody to ask, so the command is
  // refused instead of prompting. Callers pass confirm as true for passwords that will encrypt
  // something, where a typing mistake would lock the result, and false for one that only opens a
  // file.
  if (opt.Has(option)) return SecretFromSpec(option, opt.Value(option));
  if (!HaveTerminal()) Refuse("give " + option);
  return PromptSecret(prompt, confirm);
}

// ---------------------------------------------------------------------------------------------
// Reading

// A scheme as openssl pkcs12 -info names it: "PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF
// hmacWithSHA256", "pbeWithSHAAnd40BitRC2-CBC, Iteration 2048". Parameters it cannot read are
// left out: the decryption has already said whether they hold.
std::string SchemeText(const std::string& algorithmDER) {
  // The short name where the table has one, otherwise the OID itself, so an unknown algorithm
  // still prints something.
  auto name = [](const std::string& oid) {
    const TOIDInfo* row = FindOIDInfo(oid);
    return row ? std::string(row->ShortName) : oid;
  };
  // Declared outside the try block so that the handler can still use whatever part was parsed.
  TDERNode id;
  try {
    id.LoadFromBuffer(algorithmDER.data(), static_cast<int32_t>(algorithmDER.size()));
    const std::string scheme = id.GetChild(0)->GetOIDVal();
    const TDERNode* params = id.GetChildCount() > 1 ? id.GetChild(1) : nullptr;
    // Outside PBES2 the parameters are taken as a salt followed by the iteration count, which
    // makes child 1 the count. With fewer than two children only the name is given.
    if (scheme != kOIDPBES2) {
      if (!params || params->GetChildCount() < 2) return name(scheme);
      return name(scheme) + ", Iteration " + std::to_string(params->GetChild(1)->GetSmallVal());
    }
    // PBES2-params: keyDerivationFunc (PBKDF2: salt, iterationCount, keyLength?, prf?), encryptionScheme
    const TDERNode* kdf = params->GetChild(0);
    const TDERNode* kdfParams = kdf->GetChild(1);
    // Both keyLength and prf are optional, so the last child is examined instead of a fixed index.
    // Only prf is a SEQUENCE (tag 16): in {salt, 2048, 32} the last child is an INTEGER and the
    // standard's default, hmacWithSHA1, applies; in {salt, 2048, {hmacWithSHA256, NULL}} the OID
    // is read from the SEQUENCE.
    const TDERNode* last = kdfParams->GetChild(kdfParams->GetChildCount() - 1);
    const std::string prf = last->TagNumber == 16 ? last->GetChild(0)->GetOIDVal() : std::string(kOIDHmacWithSHA1);
    const std::string cipherOID = params->GetChild(1)->GetChild(0)->GetOIDVal();
    const TPBECipher* cipher = FindPBECipherByOID(cipherOID);
    return "PBES2, " +
           std::string(kdf->GetChild(0)->GetOIDVal() == kOIDPBKDF2 ? "PBKDF2" : name(kdf->GetChild(0)->GetOIDVal())) +
           ", " + (cipher ? std::string(cipher->Name) : name(cipherOID)) + ", Iteration " +
           std::to_string(kdfParams->GetChild(1)->GetSmallVal()) + ", PRF " + name(prf);
  } catch (const Exception&) {
    return id.GetChildCount() > 0 ? name(id.GetChild(0)->GetOIDVal()) : "an unreadable scheme";
  }
}

// "CF 29 FE ", as openssl prints octets.
std::string SpacedHex(const std::string& bytes) {
  std::string out;
  // The loop variable is unsigned so that a byte such as 0xCF reaches IntToHex as 207 and not as a
  // negative number. The space after the last octet stays.
  for (unsigned char b : bytes) out += IntToHex(b, 2) + " ";
  return out;
}

// The attribute block of one bag under the given title. Attributes other than the two known ones
// are shown by name, or by OID if they have none, with the DER of their values in hex, since their
// types are not interpreted here.
std::string Attributes(const TPKCS12Bag& bag, const char* title) {
  if (!bag.HasFriendlyName && !bag.HasLocalKeyID && bag.OtherAttributes.empty())
    return std::string(title) + ": <No Attributes>\n";
  std::string out = std::string(title) + "\n";
  // Names come from outside: no line ends or terminal controls.
  if (bag.HasFriendlyName) out += "    friendlyName: " + EscapedText(bag.FriendlyName) + "\n";
  if (bag.HasLocalKeyID) out += "    localKeyID: " + SpacedHex(bag.LocalKeyID) + "\n";
  for (const TPKCS12Attribute& a : bag.OtherAttributes) {
    const char* name = OIDLongName(a.OID);
    out += "    " + (*name ? std::string(name) : a.OID) + ": " + SpacedHex(a.ValuesDER) + "\n";
  }
  return out;
}

// "CN = Test, O = QZ", as openssl prints a name by default.
std::string NameLine(const TStrings& name) {
  std::string out;
  for (const std::string& line : name.Lines()) {
    // Only the first equals sign separates type from value, so "CN=a=b" becomes "CN = a=b". A line
    // without one is all type: substr with npos takes the whole line, and the value is left empty.
    const size_t eq = line.find('=');
    std::string type = line.substr(0, eq);
    // The table also holds OIDs of other kinds, such as algorithms; only a row of kind Attribute
    // may replace the type as it was given.
    if (const TOIDInfo* known = FindOIDInfo(type); known && known->Kind == TOIDKind::Attribute) type = known->ShortName;
    out += (out.empty() ? "" : ", ") + type + " = " + (eq == std::string::npos ? "" : EscapedText(line.substr(eq + 1)));
  }
  return out;
}

// The subject and issuer lines that precede a certificate's PEM. A certificate that cannot be
// parsed gives an empty string instead of an error, so one odd certificate does not stop the rest
// of the file from being written.
std::string CertificateLines(const std::string& der) {
  TQZ_X509Certificate cert(nullptr);
  try {
    // SetDERCode takes the DER as hex text, hence the conversion.
    cert.SetDERCode(BytesToHexStr(der.data(), static_cast<int32_t>(der.size())));
  } catch (const Exception&) {
    return "";  // shown as it is: the PEM says what it holds
  }
  return "subject=" + NameLine(cert.GetSubject()) + "\nissuer=" + NameLine(cert.GetIssuer()) + "\n";
}

// Works in a fixed order: option conflicts, password, decryption of the whole container, the
// output password if a key will be written, then the bags one by one. The report grows in a string
// meanwhile and is printed only after the PEM, so the two do not interleave.
int Read(const Options& opt) {
  // The options that both directions accept, such as --in, --passin and --passout, are absent from
  // this list on purpose.
  for (const char* o : {"--inkey", "--certfile", "--name", "--legacy", "--iter", "--macalg", "--nomac"})
    if (opt.Has(o)) Refuse(std::string(o) + " goes with --export");
  if (opt.Has("--clcerts") && opt.Has("--cacerts")) Refuse("--clcerts and --cacerts exclude each other");
  if (opt.Has("--noenc") && opt.Has("--passout")) Refuse("--passout encrypts the keys: it does not go with --noenc");
  const TPBELimits limits = PBELimitsOf(opt);
  const std::string path = opt.Value("--in");
  std::string password = Password(opt, "--passin", "enter import password:", false);
  TWipeOnExit wipePassword(password);
  const std::string der = ReadInput(path);
  const TPKCS12 p12 = ReadPKCS12(der, msg::InputName(path), password, limits);

  const bool info = opt.Has("--info"), keys = !opt.Has("--nokeys"), certs = !opt.Has("--nocerts");
  std::string log;
  // This warning is not tied to --info: without a MAC nothing has confirmed the password or the
  // file's integrity, which the user should know in any case.
  if (!p12.HasMac) {
    log += "Warning: MAC is absent!\n";
  } else if (info) {
    const TOIDInfo* digest = FindOIDInfo(p12.MacDigest);
    log += "MAC: " + (digest ? std::string(digest->ShortName) : p12.MacDigest) + ", Iteration " +
           std::to_string(p12.MacIterations) + "\nMAC length: " + std::to_string(p12.MacLength) +
           ", salt length: " + std::to_string(p12.MacSaltLength) + "\n";
  }

  // Whether a private key will really be written. It decides both if an output password is needed
  // and how private the output file is, so a file holding only certificates, or a run with
  // --nokeys, asks for nothing and gets shared permissions.
  bool anyKey = false;
  for (const TPKCS12Bag& bag : p12.Bags)
    anyKey |= keys && (bag.Kind == TPKCS12BagKind::Key || bag.Kind == TPKCS12BagKind::ShroudedKey);
  std::string passout;
  // The guard is set up while the string is still empty, so the password is wiped however the
  // function is left, including by an exception.
  TWipeOnExit wipePassout(passout);
  if (anyKey && !opt.Has("--noenc")) passout = Password(opt, "--passout", "enter PEM pass phrase password:", true);

  // Written as the bags come, to a temporary file that replaces the target only when complete.
  Output sink(opt.Value("--out"), anyKey ? Privacy::kSecret : Privacy::kShared);
  // No safe reported yet. SIZE_MAX plus one wraps to 0, so the loop below starts at the first
  // safe: if the first bag lies in safe 2, safes 0, 1 and 2 are reported, and a second bag from
  // safe 2 adds no line. This relies on the bags coming in the order of their safes.
  size_t safe = SIZE_MAX;
  for (const TPKCS12Bag& bag : p12.Bags) {
    if (info && bag.Safe != safe) {
      for (size_t s = safe + 1; s <= bag.Safe; ++s) {  // the empty safes too
        const TPKCS12Safe& one = p12.Safes[s];
        log += one.Kind == TPKCS12Safe::Data        ? "PKCS7 Data\n"
               : one.Kind == TPKCS12Safe::Encrypted ? "PKCS7 Encrypted data: " + SchemeText(one.Scheme) + "\n"
                                                    : "PKCS7 content of type " + one.Scheme + ", passed over\n";
      }
      safe = bag.Safe;
    }
    switch (bag.Kind) {
      case TPKCS12BagKind::Key:
      case TPKCS12BagKind::ShroudedKey: {
        if (info)
          log += bag.Kind == TPKCS12BagKind::Key ? "Key bag\n" : "Shrouded Keybag: " + SchemeText(bag.Scheme) + "\n";
        // Checked after the report line, so --info still mentions keys that --nokeys keeps out of
        // the output; certificates are treated alike.
        if (!keys) break;
        // The value is an unencrypted PrivateKeyInfo for both kinds of bag, as a shrouded one was
        // decrypted while the file was read. That is why it can be written directly with --noenc,
        // and why it is otherwise encrypted afresh under the default scheme, whatever scheme the
        // file used.
        std::string pem = opt.Has("--noenc") ? PEMEncode(kPEMPrivateKey, bag.Value)
                                             : PEMEncode(kPEMEncryptedPrivateKey,
                                                         EncryptPrivateKeyInfo(bag.Value, TPBEScheme{}, passout));
        TWipeOnExit wipe(pem);
        // Written apart from the key: joining the two strings would put the key's PEM into a
        // temporary that no guard wipes.
        sink.Write(Attributes(bag, "Bag Attributes") + "Key Attributes: <No Attributes>\n");
        sink.Write(pem);
        break;
      }
      case TPKCS12BagKind::Certificate: {
        if (info) log += "Certificate bag\n";
        // A certificate bag can carry other formats than X.509, and those must not go out under
        // the CERTIFICATE label.
        if (!certs || bag.ValueType != OIDOf("x509Certificate")) break;
        // A localKeyID marks a certificate that belongs to a key; one without it is taken for a
        // chain or CA certificate.
        if ((opt.Has("--clcerts") && !bag.HasLocalKeyID) || (opt.Has("--cacerts") && bag.HasLocalKeyID)) break;
        sink.Write(Attributes(bag, "Bag Attributes") + CertificateLines(bag.Value) +
                   PEMEncode("CERTIFICATE", bag.Value));
        break;
      }
      case TPKCS12BagKind::CRL:
        if (info) log += "CRL bag, passed over\n";
        break;
      case TPKCS12BagKind::Secret:
        if (info) log += "Secret bag, passed over\n";
        break;
      case TPKCS12BagKind::Other: {
        const char* name = OIDLongName(bag.ValueType);
        if (info) log += "Bag of type " + (*name ? std::string(name) : bag.ValueType) + ", passed over\n";
        break;
      }
    }
  }
  // The PEM is pushed out before the report, so that it comes first when both end up on one
  // terminal. Commit stays last.
  sink.Flush();
  std::fputs(log.c_str(), stderr);
  sink.Commit();
  return kExitOk;
}

// ---------------------------------------------------------------------------------------------
// Export

// The certificates of a PEM file, in order.
std::vector<std::string> Certificates(const std::string& path) {
  std::vector<std::string> certs;
  // The limit is 64 * 1048576 = 67108864 bytes, roomy enough for large bundles.
  for (TPEMBlock& block : ReadPEMBlocks(ReadSmall(path, 64u << 20, "a certificate file"), msg::InputName(path))) {
    if (SameText(block.label, "CERTIFICATE") || SameText(block.label, "X509 CERTIFICATE") ||
        SameText(block.label, "TRUSTED CERTIFICATE"))
      certs.push_back(std::move(block.bytes));
    else
      SecureWipe(block.bytes);  // a key beside the certificates, as openssl writes them together
  }
  return certs;
}

// The modulus of an RSA certificate's key, upper-case hex without leading zeros; "" for another
// key or a certificate that cannot be read.
std::string CertificateModulus(const std::string& der) {
  // Failures give the empty string because a chain may hold certificates with other keys, or ones
  // this parser rejects; they simply do not match the key and are still exported as they are.
  try {
    TQZ_X509Certificate cert(nullptr);
    cert.SetDERCode(BytesToHexStr(der.data(), static_cast<int32_t>(der.size())));
    if (cert.GetPublicKeyAlgorithm() != OIDOf("rsaEncryption")) return "";
    std::string n, e;
    BitStrToRSAKey(cert.GetPublicKeyBitValue(), n, e);
    n = UpperCase(n);
    // Encoders may pad the modulus with a zero byte to keep the INTEGER positive, so leading zeros
    // are dropped here as in Trimmed.
    const size_t first = n.find_first_not_of('0');
    return first == std::string::npos ? std::string() : n.substr(first);
  } catch (const Exception&) {
    return "";
  }
}

// Brings the private key's modulus to the form CertificateModulus returns, so that comparing
// strings compares numbers: "00c3a1" and "C3A1" both become "C3A1".
std::string Trimmed(std::string hex) {
  const size_t first = hex.find_first_not_of('0');
  return first == std::string::npos ? std::string() : UpperCase(hex.substr(first));
}

struct MacDigestName {
  const char* name;
  const char* oid;
};
// The digests that --macalg accepts; the error text in Export repeats these names and has to
// change with them.
constexpr MacDigestName kMacDigests[] = {{"sha1", oidnames::kSHA1},
                                         {"sha224", oidnames::kSHA224},
                                         {"sha256", oidnames::kSHA256},
                                         {"sha384", oidnames::kSHA384},
                                         {"sha512", oidnames::kSHA512}};

// Checks options, then loads the key and all certificates, finds the certificate that matches the
// key, fills the bags and only then asks for the password and writes. The result is complete in
// memory before the output is opened.
int Export(const Options& opt) {
  for (const char* o : {"--info", "--nokeys", "--nocerts", "--clcerts", "--cacerts", "--noenc"})
    if (opt.Has(o)) Refuse(std::string(o) + " is for reading a PKCS #12 file: it does not go with --export");
  if (!opt.Has("--inkey")) Refuse("--export needs --inkey");
  TPKCS12WriteOptions write;
  write.Legacy = opt.Has("--legacy");
  // One number sets the count of the encryption and of the MAC alike.
  if (opt.Has("--iter"))
    write.Iterations = write.MacIterations = DecimalOption("--iter", opt.Value("--iter"), 1, kDefaultMaxIterations);
  if (opt.Has("--macalg")) {
    const std::string& name = opt.Value("--macalg");
    // No match leaves MacDigest as it was, so the test for an unknown name depends on it starting
    // out empty.
    for (const MacDigestName& d : kMacDigests)
      if (SameText(name, d.name)) write.MacDigest = d.oid;
    if (write.MacDigest.empty()) Refuse("unknown --macalg '" + name + "'; one of sha1, sha224, sha256, sha384, sha512");
    if (opt.Has("--nomac")) Refuse("--macalg and --nomac exclude each other");
  }
  write.Mac = !opt.Has("--nomac");

  // Every input before the password is asked for, so that a mistake costs no typing.
  KeyReader reader(opt);
  const TRSAKeyParts key = reader.Key(opt.Value("--inkey"), true);
  std::vector<std::string> certs = Certificates(opt.Value("--in"));
  // The chain is appended after the certificates of --in, so those are searched first for the one
  // that fits the key.
  if (opt.Has("--certfile"))
    for (std::string& c : Certificates(opt.Value("--certfile"))) certs.push_back(std::move(c));
  const std::string modulus = Trimmed(key.N);
  // An index equal to the size means "not found". The loop stops at the first match; a second copy
  // of the same certificate would stay in the list and be exported as part of the chain.
  size_t own = certs.size();
  for (size_t i = 0; i < certs.size() && own == certs.size(); ++i)
    if (CertificateModulus(certs[i]) == modulus) own = i;
  if (own == certs.size())
    throw ErrorCipher("no certificate of " + msg::InputName(opt.Value("--in")) +
                      (opt.Has("--certfile") ? " or '" + opt.Value("--certfile") + "'" : std::string()) +
                      " matches the private key '" + opt.Value("--inkey") + "'");

  // The key and its certificate always take the first two places. The references below point into
  // the vector and become invalid when a later push_back makes it grow, so both bags must be
  // filled before the chain is added.
  std::vector<TPKCS12Bag> bags(2);
  TPKCS12Bag& keyBag = bags[0];
  TPKCS12Bag& certBag = bags[1];
  certBag.Kind = TPKCS12BagKind::Certificate;
  certBag.Value = certs[own];
  keyBag.Kind = TPKCS12BagKind::ShroudedKey;
  keyBag.Value = RSAPrivateKeyToPKCS8DER(key);
  // Both bags get the same localKeyID, computed from the certificate, and the same name if one is
  // given. The shared ID is what lets a reader pair them, and what --clcerts and --cacerts look at
  // in Read.
  for (TPKCS12Bag* b : {&keyBag, &certBag}) {
    b->HasLocalKeyID = true;
    b->LocalKeyID = PKCS12LocalKeyID(certs[own]);
    if (opt.Has("--name")) {
      b->HasFriendlyName = true;
      b->FriendlyName = opt.Value("--name");
    }
  }
  // Chain certificates get neither an ID nor a name, so reading the file back with --cacerts
  // selects exactly these.
  for (size_t i = 0; i < certs.size(); ++i) {
    if (i == own) continue;
    TPKCS12Bag chain;
    chain.Kind = TPKCS12BagKind::Certificate;
    chain.Value = certs[i];
    bags.push_back(std::move(chain));
  }
  std::string password = Password(opt, "--passout", "enter export password:", true);
  TWipeOnExit wipePassword(password);
  const std::string der = WritePKCS12(bags, password, write);
  Output out(opt.Value("--out"), Privacy::kSecret);
  out.Write(der);
  out.Commit();
  return kExitOk;
}

int RunPkcs12(const Args& args) {
  const Options opt(args,
                    {"--in=", "--out=", "--passin=", "--passout=", "--info", "--nokeys", "--nocerts", "--clcerts",
                     "--cacerts", "--noenc", "--max-iter=", "--export",
                     "--inkey=", "--certfile=", "--name=", "--legacy", "--iter=", "--macalg=", "--nomac"},
                    {{"-nodes", "--noenc"}});
  // Files are named by options only, so a stray word is refused instead of being taken for an
  // input.
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  return opt.Has("--export") ? Export(opt) : Read(opt);
}

}  // namespace

QZ_CLI_COMMAND(kPkcs12Command);

}  // namespace qz::cli
