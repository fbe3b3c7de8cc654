/*
 * Holds the sample command lines for the tool's commands and finds them by command name. The texts
 * sit in one constant table of string literals, and a lookup scans it from the top and hands back
 * a pointer into it. Nothing is built or changed at run time, so there is no set-up call and no
 * order of calls to keep.
 */
#include "HelpExamples.h"

#include <cstring>

namespace qz::cli {
namespace {

// One row of the table. Both members point at string literals, so a row owns nothing and its
// pointers stay valid for the whole run.
struct Examples {
  // The lookup key, a bare command name: the subcommands of "rsa" or "x509" share one row.
  const char* command;
  // Ready to print as it stands: each shown line brings its own two-space indent and its line end.
  const char* text;
};

// Adjacent literals join into one text, so a command too long for one source line goes on in a
// second literal that starts with a space, with "\n" only after the last part. Within a row the
// order can matter: in "x509", genkey writes ca.key, selfsign turns it into ca.pem, and sign and
// verify then read that file.
const Examples kExamples[] = {
    {"base64",
     "  qz base64 encode message.txt > message.b64\n"
     "  qz base64 decode --out message.txt message.b64\n"},
    {"hex",
     "  qz hex encode key.bin\n"
     "  echo '01 02 FF' | qz hex decode --out bytes.bin\n"},
    {"der",
     "  qz der dump --pem cert.pem\n"
     "  qz der dump --tree --pem cert.pem\n"},
    {"dgst",
     "  qz dgst --sha256 message.txt\n"
     "  cat message.txt | qz dgst --sha1\n"
     "  qz dgst -sha512 message.txt\n"},
    {"enc",
     // clang-format off
     "  qz keygen --cipher bf --out bf.key\n"
     "  qz enc -e --cipher bf --mode cfb --keyfile bf.key --in message.txt --out message.enc\n"
     "  qz enc -d --cipher bf --mode cfb --keyfile bf.key --in message.enc\n"
     "  qz enc -e --cipher des3 --pbkdf2 --pass-file pass.txt --in message.txt --out message.enc\n"
     "  qz enc -d -des-ede3-cbc -pbkdf2 -pass file:pass.txt -in message.enc\n"
     // clang-format on
     "  qz enc -e -bf-cbc -K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -a -in message.txt\n"},
    {"keygen",
     "  qz keygen --cipher des3 --out des3.key\n"
     "  qz keygen --cipher rc5:16 --key-bytes 32 --out rc5.key\n"},
    {"mac",
     "  qz mac --hmac sha256 --key 0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B message.txt\n"
     "  qz mac --hmac sha1 --key-format text --key-file pass.txt message.txt\n"},
    {"pem",
     "  qz pem encode --label MESSAGE message.txt > message.pem\n"
     "  qz pem decode --out cert.der cert.pem\n"},
    {"pkcs8",
     // clang-format off
     "  qz pkcs8 --topk8 --in key.pem --passout file:pass.txt --out key.p8.pem\n"
     "  qz pkcs8 --topk8 --v2 aes-128-cbc --v2prf hmacWithSHA512 --iter 100000 --passout file:pass.txt"
     " --in key.pem --out key.p8.pem\n"
     "  qz pkcs8 --topk8 --v1 PBE-SHA1-3DES --passout file:pass.txt --in key.pem --outform DER --out key.p8.der\n"
     // clang-format on
     "  qz pkcs8 --in key.p8.pem --passin file:pass.txt --out plain.pem\n"},
    {"pkcs12",
     // clang-format off
     "  qz pkcs12 --export --inkey key.pem --in cert.pem --certfile ca.pem --name 'My key' --passout file:pass.txt"
     " --out my.p12\n"
     "  qz pkcs12 --in my.p12 --passin file:pass.txt --info --noenc\n"
     "  qz pkcs12 --in my.p12 --passin file:pass.txt --nokeys --out certs.pem\n"
     // clang-format on
     "  qz pkcs12 --export --legacy --inkey key.pem --in cert.pem --passout file:pass.txt --out legacy.p12\n"},
    {"prime", "  qz prime --bits 512 --count 2\n"},
    {"rand",
     "  qz rand --bits 128\n"
     "  qz rand -hex 16\n"
     "  qz rand --out random.bin 1024\n"},
    {"rsa",
     // clang-format off
     "  qz rsa genkey --bits 2048 --out key.pem\n"
     "  qz rsa pubout --in key.pem --out pub.pem\n"
     "  qz rsa sign --key key.pem --digest sha256 --in message.txt --out message.sig\n"
     "  qz rsa verify --pubkey pub.pem --sig message.sig --in message.txt\n"
     "  qz rsa encrypt --pubkey pub.pem --scheme oaep --oaep-digest sha256 --in message.txt --out message.rsa\n"
     // clang-format on
     "  qz rsa decrypt --key key.pem --scheme oaep --oaep-digest sha256 --in message.rsa\n"},
    {"x509",
     // clang-format off
     "  qz rsa genkey --bits 2048 --out ca.key\n"
     "  qz x509 selfsign --key ca.key --subject 'CN=Example CA' --subject O=QZ --is-ca --days 3650 --out ca.pem\n"
     "  qz rsa genkey --bits 2048 --out key.pem\n"
     "  qz rsa pubout --in key.pem --out pub.pem\n"
     "  qz x509 sign --ca ca.pem --ca-key ca.key --pubkey pub.pem --subject CN=www.example.org"
     " --key-usage digitalSignature,keyEncipherment --san DNS:www.example.org --days 365 --out cert.pem\n"
     "  qz x509 show cert.pem\n"
     // clang-format on
     "  qz x509 verify --ca ca.pem cert.pem\n"},
};

}  // namespace

// The caller must not free the result; it points into static storage.
const char* CommandExamples(const std::string& name) {
  for (const Examples& e : kExamples) {
    // Compares characters, not pointers, because `name` is a std::string. The match is exact and
    // case-sensitive: "rsa" finds its row, "RSA" or "rsa sign" does not.
    if (name == e.command) return e.text;
  }
  // A name without a row gives an empty text rather than null, so the result can be printed or
  // appended unchecked.
  return "";
}

}  // namespace qz::cli
