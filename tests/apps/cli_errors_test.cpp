// The tool's refusals, every command's in one table: each bad use or bad input, its exit status,
// the words its message must hold (the option or the file at fault, what was given, what is
// allowed), what it may write to standard output, and the --out file it must leave as it was.
// Refusals that need a device, a signal or a resource limit are in cli_io_test.cpp.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/Cli.h"

namespace qz {
namespace {

// One row of the table, filled by position: the first four members are given in each row, and the
// last three fall back to their defaults. A new member therefore belongs at the end with a default
// of its own, since one put in the middle would shift the values of the existing rows. A row that
// needs a late member spells out those before it, as in "", nullptr, "0G", where the empty output
// and the null keeps only lead up to never.
struct ErrorCase {
  // Expand puts the directory in before the shell sees the line, and the shell then handles the
  // quotes and the $(printf ...) some rows use. $DIR mostly stands unquoted, so a scratch path
  // with a space in it would split into two arguments.
  const char* args;   // shell words after "qz"; $DIR is the scratch directory of the fixtures
  // An escape is four ordinary characters in the literal until Unescape turns it into a byte, so
  // "\\x30\\x05" is 8 characters here and 2 bytes at the tool. A "\n" is already a newline in the
  // literal and passes through as it is. Use "" when there is no input, because a null pointer
  // cannot be made into the std::string that Unescape takes.
  const char* input;  // standard input, "\\xNN" standing for a byte
  // The status also decides which form of standard error the test demands: 2 means the message and
  // a pointer to the help, 1 means a single line, and 0 skips the check of the form. The rows with
  // 0 are runs that succeed, either silently or with a warning.
  int status;
  // A part of standard error; one that starts with "qz " is where standard error starts, so
  // with its "\n" it is the whole first line.
  const char* says;
  // The default makes silence on standard output part of a refusal: a row that says nothing here
  // fails as soon as the tool writes a byte before it gives up. The rows that set it are the dgst
  // run, which still lists the files it could read, and the rsa verify failures, which print their
  // verdict. $DIR is expanded here too.
  const char* out = "";         // standard output, exactly
  // The name is relative to the scratch directory and has no $DIR, because the test adds the
  // directory itself. The test writes the file before the run and reads it back after it, so the
  // name must be the one that args gives to --out. With another name the check would pass without
  // testing anything.
  const char* keeps = nullptr;  // a file in $DIR, given as --out, that must keep its old content
  // For a bad key, rows give the part before the offending character: 0123456789ABCDE for a key of
  // 0123456789ABCDEG. A message that echoed just the good digits would then be caught as well as
  // one that echoed the whole key. The text is searched for anywhere in standard error, and null
  // skips the check.
  const char* never = nullptr;  // what standard error must not hold (a secret given)
};

// What ECB and CBC say of the 22 bytes "attack at dawn!!SECRET" (a partial block of 6), whichever
// of the two modes.
const char* const kPartialBlockEncrypting =
    "qz enc: standard input ends with a partial block (6 of 8 bytes), which ECB and CBC would copy unchanged, in the "
    "clear: they encrypt whole blocks of 8 bytes only. Use --mode cfb or --mode ofb (any length), --pad, a password "
    "(--pass, "
    "--pass-file or --pass-env: padded), or --keep-tail to copy the partial block unchanged\n";
// Shared by the ecb and cbc rows with -d. The text begins with "qz " and ends with a newline, so
// it is matched from the first character of standard error to the end of that line, and a change
// of wording in the tool has to be made here too.
const char* const kPartialBlockDecrypting =
    "qz enc: standard input ends with a partial block (6 of 8 bytes): ECB and CBC decrypt whole blocks of 8 bytes "
    "only, so "
    "the input is cut short or was encrypted with --keep-tail (then decrypt with --keep-tail)\n";

// Every row's standard error also starts with "qz COMMAND", a usage error (2) is its message and
// one line pointing to `qz help COMMAND`, and a failure (1) is one line.
const ErrorCase kErrorCases[] = {
    // The option syntax every command shares.
    {"enc -e --cipher des --key 0123456789ABCDEF --colour red", "", 2, "unknown option '--colour'"},
    {"enc -e --cipher des --key", "", 2, "--key needs a value"},
    {"enc -e --cipher=des --key=0123456789ABCDEF --cipher des", "", 2, "--cipher is given more than once"},
    {"enc -e -d --cipher des --key 0123456789ABCDEF", "", 2, "qz enc: both -e and -d given\n"},
    {"enc --cipher des --key 0123456789ABCDEF", "12345678", 2, "qz enc: one of -e and -d is needed\n"},
    {"dgst --sha1=yes", "", 2, "--sha1 takes no value"},
    {"prime --bits=x", "", 2, "--bits must be a number from 16 to 4096, not 'x'"},
    {"rand --bits 8 extra", "", 2, "unexpected argument 'extra'"},
    {"base64 encode --in a b", "", 2, "more than one input"},
    {"hex encode a b", "", 2, "qz hex: more than one input given\n"},
    {"hex decode --bogus", "", 2, "qz hex: unknown option '--bogus'\n"},
    {"nosuchcommand", "", 2, "unknown command 'nosuchcommand'"},
    {"help nosuch", "", 2, "qz help: unknown command 'nosuch'\n"},
    {"help dgst enc", "", 2, "qz help: one command at a time\n"},
    // Files: the message names the path.
    {"base64 encode $DIR/missing", "", 1, "$DIR/missing"},
    {"hex encode $DIR/missing", "", 1, "qz hex: Cannot open file \"$DIR/missing\". No such file or directory\n"},
    {"hex encode --in $DIR", "", 1, "Cannot open file \"$DIR\". Is a directory"},
    {"dgst --md5 $DIR", "", 1, "$DIR"},
    {"dgst --sha1 -- --sha1", "", 1, "qz dgst: Cannot open file \"--sha1\". No such file or directory\n"},
    {"enc -e --cipher des --mode ecb --key 0123456789ABCDEF --out $DIR/no/such/dir", "x", 1, "$DIR/no/such/dir"},
    {"base64 encode --out $DIR", "x", 1, "qz base64: Cannot create file \"$DIR\". Is a directory\n"},
    {"dgst --md5 --out $DIR/no/such/file", "x", 1, "Cannot create file \"$DIR/no/such/file\""},
    {"rand --bits 64 --out $DIR/no/such/file", "", 1, "Cannot create file \"$DIR/no/such/file\""},
    {"keygen --cipher des --out $DIR/no/such/file", "", 1, "Cannot create file \"$DIR/no/such/file\""},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --out $DIR/no/such/file", "", 1,
     "Cannot create file \"$DIR/no/such/file\""},
    {"dgst --md5 --out=", "x", 2, "--out needs a file name ('-' for standard output)\n"},
    {"base64 encode --in ''", "x", 2, "--in needs a file name ('-' for standard input)\n"},
    {"x509 show --out $DIR/no/such/file $DIR/root.pem", "", 1, "Cannot create file \"$DIR/no/such/file\""},
    {"x509 verify --out $DIR/no/such/file $DIR/root.pem", "", 1, "Cannot create file \"$DIR/no/such/file\""},
    // Base64 and hex: the first thing that is not the coding.
    {"base64 decode", "Zm9v*mFy", 1, "qz base64: standard input: Invalid base64 character code: 0x2A\n"},
    {"base64 decode --out $DIR/out $DIR/bad.b64", "", 1,
     "qz base64: $DIR/bad.b64: Invalid base64 character code: 0x2A\n", "", "out"},
    {"hex decode", "01 0G", 1,
     "qz hex: standard input: offset 4 (line 1, column 5): 'G' is not a hex digit (0-9, A-F)\n"},
    {"hex decode", "0x41", 1,
     "qz hex: standard input: offset 1 (line 1, column 2): 'x' is not a hex digit (0-9, A-F)\n"},
    {"hex decode", "41 42\n43 4z\n", 1, "qz hex: standard input: offset 10 (line 2, column 5): 'z' is not a hex digit"},
    {"hex decode --out $DIR/out --in $DIR/bad.hex", "", 1,
     "qz hex: $DIR/bad.hex: offset 4 (line 1, column 5): 'G' is not a hex digit (0-9, A-F)\n", "", "out"},
    {"base64", "", 2, "qz base64: missing action (encode or decode)\n"},
    {"base64 frob", "", 2, "qz base64: unknown action 'frob'\n"},
    // dgst: every readable file is digested, the unreadable one named, and the status is 1.
    {"dgst --md5 $DIR/abc $DIR/missing - $DIR/empty.key", "abc", 1, "$DIR/missing",
     "900150983CD24FB0D6963F7D28E17F72  $DIR/abc\n"
     "900150983CD24FB0D6963F7D28E17F72  -\n"
     "D41D8CD98F00B204E9800998ECF8427E  $DIR/empty.key\n"},
    {"dgst", "abc", 2, "qz dgst: no digest given\n"},
    {"dgst --md5 --sha1", "abc", 2, "qz dgst: more than one digest given\n"},
    {"dgst --sha3", "abc", 2, "qz dgst: unknown option '--sha3'\n"},
    {"dgst -x", "abc", 2, "qz dgst: unknown option '-x'\n"},
    // mac.
    {"mac --key 00", "x", 2, "qz mac: no digest given (--hmac)\n"},
    {"mac --hmac sha3 --key 00", "x", 2, "--hmac: unknown digest 'sha3'"},
    {"mac --hmac sha256", "x", 2, "qz mac: no key given (--key)\n"},
    {"mac --hmac sha256 --key 0G", "x", 2, "--key: not a hex string", "", nullptr, "0G"},
    {"mac --hmac sha256 --key 00 --key-env HOME", "x", 2, "qz mac: give one of --key, --key-file and --key-env\n"},
    {"mac --hmac sha256 --key-env QZ_TEST_NO_SUCH_VARIABLE", "x", 2,
     "qz mac: --key-env: no environment variable 'QZ_TEST_NO_SUCH_VARIABLE'\n"},
    {"mac --hmac sha256 --key-file $DIR/missing", "x", 1, "$DIR/missing"},
    {"mac --hmac sha256 --key-file $DIR/abc", "x", 2, "--key-file: not a hex string"},
    // enc and keygen: keys and vectors, what was given and what the cipher takes.
    {"enc -e --cipher des --key EZ", "", 2, "--key: not a hex string"},
    {"enc -e --cipher des --key 012", "", 2, "--key: not a hex string"},
    {"enc -e --cipher des --key 0123456789ABCDEG", "12345678", 2,
     "qz enc: --key: not a hex string (two digits 0-9 or A-F for each byte): character 16 of 16 is not a hex digit\n",
     "", nullptr, "0123456789ABCDE"},
    {"enc -e --cipher des --key=0123456789ABCDE", "", 2,
     "--key: not a hex string (two digits 0-9 or A-F for each byte): an odd number of digits (15)", "", nullptr,
     "0123456789ABCDE"},
    {"enc -e -des-cbc -K 0123456789ABCDEX -iv 0011223344556677", "", 2, "qz enc: -K: not a hex string", "", nullptr,
     "0123456789ABCDE"},
    {"enc -e -des-cbc -K 0123456789ABCD -iv 0011223344556677", "", 2,
     "qz enc: -K: 7 bytes given; des-cbc takes 8 bytes\n", "", nullptr, "0123456789ABCD"},
    {"enc -e --cipher des -pass s3cr3t", "", 2, "qz enc: -pass: expected pass:TEXT, file:PATH, env:VAR or stdin\n", "",
     nullptr, "s3cr3t"},
    {"enc -e --cipher des -pass env:QZ_NO_SUCH_VARIABLE_HERE", "x", 2,
     "-pass: no environment variable 'QZ_NO_SUCH_VARIABLE_HERE'"},
    {"enc -e --cipher des -pass stdin", "pw\ndata", 2,
     "qz enc: -pass stdin reads standard input, so the data needs --in FILE\n"},
    {"enc -e --cipher des --key 0011", "", 2, "--key: 2 bytes given; des takes 8 bytes"},
    {"enc -e --cipher des --key 0011 --out $DIR/out", "12345678", 2, "--key: 2 bytes given; des takes 8 bytes", "",
     "out"},
    {"enc -e --cipher des3 --key 0123456789ABCDEF", "12345678", 2,
     "qz enc: --key: 8 bytes given; des3 takes 24 bytes\n"},
    {"enc -e --cipher desx:2 --key 0123456789ABCDEF", "", 2, "--key: 8 bytes given; desx:2 takes 16 bytes"},
    {"enc -e --cipher skipjack --key ''", "", 2, "--key: 0 bytes given; skipjack takes 10 bytes"},
    {"enc -e --cipher rc4 --key ''", "", 2, "--key: 0 bytes given; rc4 takes 1 or more bytes"},
    {"enc -e --cipher safer --key 00112233445566778899AABBCCDDEE", "", 2,
     "--key: 15 bytes given; safer takes 16 bytes"},
    {"enc -e --cipher idea --key ''", "\\x01\\x23\\x45\\x67\\x89\\xAB\\xCD\\xEF", 2,
     "qz enc: --key: 0 bytes given; idea takes 16 bytes\n"},
    {"enc -e --cipher rc2 --key ''", "\\x01\\x23\\x45\\x67\\x89\\xAB\\xCD\\xEF", 2,
     "qz enc: --key: 0 bytes given; rc2 takes 1 to 128 bytes\n"},
    {"enc -e --cipher bf --key "
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
     "A"
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
     "", 2, "qz enc: --key: 73 bytes given; bf takes 0 to 72 bytes\n"},
    {"enc -e --cipher bf --mode ecb --key 00", "", 0, ""},
    {"enc -e --cipher des", "12345678", 2,
     "qz enc: give --key, --keyfile or a password (--pass, --pass-file, --pass-env)\n"},
    // Modes: none is CBC, which needs its vector; ECB only when asked; the name may say the mode.
    {"enc -e --cipher des --key 0123456789ABCDEF", "12345678", 2,
     "qz enc: --iv: cbc needs an initial vector (--iv HEX, 8 bytes); only --mode ecb takes none\n"},
    {"enc -e --cipher des-ofb --key 0123456789ABCDEF", "12345678", 2, "qz enc: --iv: ofb needs an initial vector"},
    {"enc -e --cipher des-cbc --mode ecb --key 0123456789ABCDEF", "12345678", 2,
     "qz enc: --mode: 'ecb' given, but the cipher 'des-cbc' names cbc\n"},
    {"enc -e -rc4-cbc --key 00", "", 2,
     "qz enc: --cipher: rc4 is a stream cipher and takes no mode, 'rc4-cbc' given\n"},
    {"enc -e --cipher desx-cbc --key 0123456789ABCDEF", "", 2,
     "qz enc: --cipher: 'desx-cbc': openssl's desx-cbc is DES-X (DES with key whitening), which qz does not have"},
    {"enc -e --cipher des-xts --key 00", "12345678", 2, "qz enc: --cipher: unknown cipher 'des-xts'\n"},
    {"enc -e --cipher des --key 0123456789ABCDEF --keyfile $DIR/iv-only.key", "", 2,
     "qz enc: give either --key or --keyfile\n"},
    {"enc -e --cipher des --keyfile $DIR/key-only.key", "", 1,
     "Key file \"$DIR/key-only.key\" holds no vector (an iv=HEX line), which cbc needs"},
    // Password encryption with the old derivation says it is weak, as openssl enc does.
    {"enc -e --cipher des --pass a --out $DIR/weak.enc", "x", 0,
     "*** WARNING : deprecated key derivation used.\nUsing -iter or -pbkdf2 would be better.\n"},
    {"enc -e --cipher des --key 00 --keyfile x", "12345678", 2, "qz enc: give either --key or --keyfile\n"},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv 00", "", 2, "--iv: 1 byte given; des takes 8 bytes"},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv 001122334455667788", "", 2, "--iv: 9 bytes given"},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv XY", "", 2, "--iv: not a hex string"},
    {"enc -e --cipher rc4 --key 00 --iv 0011223344556677", "", 2, "--iv: rc4 is a stream cipher"},
    {"enc -e --cipher rc4 --key 00 --mode cbc", "", 2, "--mode: rc4 is a stream cipher"},
    {"enc -e --cipher des --key 00 --mode xts", "", 2, "--mode: unknown mode 'xts'"},
    {"enc -e --cipher des --mode xts --key 00", "12345678", 2,
     "qz enc: --mode: unknown mode 'xts'; ecb, cbc, cfb, ofb or ctr\n"},
    // Cipher parameters out of range, and masks where they do not apply.
    {"enc -e --cipher rc2:0 --key 00", "", 2, "'rc2:0' given; N of rc2:N is 40 to 255 effective key bits"},
    {"enc -e --cipher rc2:99999 --key 00", "", 2, "'rc2:99999' given"},
    {"enc -e --cipher rc2:256 --key 00", "", 2, "'rc2:256' given"},
    {"enc -e --cipher rc2:x --key 00", "", 2,
     "qz enc: --cipher: 'rc2:x' given; N of rc2:N is 40 to 255 effective key bits\n"},
    {"enc -e --cipher rc5:11 --key 00", "", 2, "'rc5:11' given; N of rc5:N is 12 to 31 rounds"},
    {"enc -e --cipher rc5:32 --key 00", "", 2, "'rc5:32' given"},
    {"enc -e --cipher safer:5 --key 00", "", 2, "'safer:5' given; N of safer:N is 6 to 13 rounds"},
    {"enc -e --cipher safer-k:14 --key 00", "", 2, "'safer-k:14' given"},
    {"enc -e --cipher desx:0 --key 00", "", 2, "'desx:0' given; N of desx:N is 1 to 32 DES passes"},
    {"enc -e --cipher desx:33 --key 00", "12345678", 2,
     "qz enc: --cipher: 'desx:33' given; N of desx:N is 1 to 32 DES passes\n"},
    {"enc -e --cipher desx --key 00", "12345678", 2,
     "qz enc: --cipher: 'desx' needs its parameter: desx:N, N = 1 to 32 DES passes\n"},
    {"enc -e --cipher skipjack:32 --key 00", "", 2, "'skipjack' takes no parameter"},
    {"enc -e --cipher rc4:1 --key 00", "", 2, "'rc4' takes no parameter"},
    {"enc -e --cipher des:2 --key 00", "12345678", 2, "qz enc: --cipher: 'des' takes no parameter, 'des:2' given\n"},
    {"enc -e --cipher idea:3 --key 00", "", 2, "qz enc: --cipher: 'idea' takes no parameter, 'idea:3' given\n"},
    {"enc -e --cipher aes --key 00", "12345678", 2, "qz enc: --cipher: unknown cipher 'aes'\n"},
    {"enc -e --cipher des --mask E --key 0123456789ABCDEF", "", 2, "--mask: 'des' takes no mask"},
    {"enc -e --cipher des3 --mask EEE --key 0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", "", 2,
     "--mask: 'des3' takes no mask"},
    {"enc -e --cipher desx:1 --mask E --key 0123456789ABCDEF", "", 2, "--mask: 'desx:1' takes no mask"},
    {"enc -e --cipher desx:3 --mask E --key 0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", "", 2,
     "--mask: 'desx:3' takes no mask"},
    {"enc -e --cipher bf --mask E --key 00", "", 2, "--mask: 'bf' takes no mask"},
    {"enc -e --cipher desx:2 --mask EEE --key 0123456789ABCDEF0123456789ABCDEF", "", 2,
     "--mask: 'EEE' given; desx:2 takes 2 letters"},
    {"enc -e --cipher desx:2 --mask EX --key 0123456789ABCDEF0123456789ABCDEF", "12345678", 2,
     "qz enc: --mask: 'EX' given; desx:2 takes 2 letters, E (encrypt) or D (decrypt), one per pass\n"},
    // A final partial block in ECB and CBC, in either direction, before anything is written.
    {"enc -e --cipher des3 --mode ecb --key 0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123",
     "The qufck brown fox jumpxyz", 1,
     "qz enc: standard input ends with a partial block (3 of 8 bytes), which ECB and CBC would copy unchanged, in the "
     "clear: they encrypt whole blocks of 8 bytes only. Use --mode cfb or --mode ofb (any length), --pad, a password "
     "(--pass, "
     "--pass-file or --pass-env: padded), or --keep-tail to copy the partial block unchanged\n"},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv 0011223344556677 --mode ecb", "attack at dawn!!SECRET", 1,
     kPartialBlockEncrypting},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv 0011223344556677 --mode cbc", "attack at dawn!!SECRET", 1,
     kPartialBlockEncrypting},
    {"enc -d --cipher des --key 0123456789ABCDEF --iv 0011223344556677 --mode ecb", "attack at dawn!!SECRET", 1,
     kPartialBlockDecrypting},
    {"enc -d --cipher des --key 0123456789ABCDEF --iv 0011223344556677 --mode cbc", "attack at dawn!!SECRET", 1,
     kPartialBlockDecrypting},
    {"enc -e --cipher des --key 0123456789ABCDEF --iv 0011223344556677 --mode cbc --out $DIR/out",
     "attack at dawn!!SECRET", 1, "partial block (6 of 8 bytes)", "", "out"},
    // Passwords: how the password is given, and what goes with one.
    {"enc -e --cipher des --pass a --pass-env B", "x", 2, "give one of --pass"},
    {"enc -e --cipher des --pass a --key 0011223344556677", "x", 2, "a password takes the place"},
    {"enc -e --cipher des --key 0011223344556677 --pbkdf2", "x", 2, "--pbkdf2 goes with a password"},
    {"enc -e --cipher des --pass a --md sha3", "x", 2, "--md: unknown digest"},
    {"enc -e --cipher des --pass a --iter 0", "x", 2, "qz enc: --iter must be a number from 1 to 999999999, not '0'\n"},
    {"enc -e --cipher des --pass a -iter 1x", "x", 2, "qz enc: -iter must be a number from 1 to 999999999, not '1x'\n"},
    {"enc -e --cipher rc4 --pass a --mode cbc", "x", 2, "stream cipher"},
    {"enc -e --cipher des --pass-env QZ_NO_SUCH_VARIABLE_HERE", "x", 2, "--pass-env"},
    // A wrong password, a cut or damaged file: "bad decrypt", and the --out file as it was. (A
    // wrong key gives valid-looking padding once in about 256 tries, so the wrong password meets
    // a file without a salt: the same bytes, and the same refusal, on every run.)
    {"enc -d --cipher des3 --nosalt --pbkdf2 --pass wrong --in $DIR/unsalted.enc --out $DIR/out", "", 1,
     "qz enc: $DIR/unsalted.enc: bad decrypt\n", "", "out"},
    {"enc -d --cipher des3 --pbkdf2 --pass right --in $DIR/cut.enc --out $DIR/out", "", 1,
     "qz enc: $DIR/cut.enc: bad decrypt\n", "", "out"},
    {"enc -d --cipher des3 --pbkdf2 --pass right --in $DIR/no-header.enc --out $DIR/out", "", 1,
     "qz enc: $DIR/no-header.enc: bad decrypt", "", "out"},
    {"enc -d --cipher des3 --pbkdf2 --pass right --in $DIR/empty.key --out $DIR/out", "", 1,
     "qz enc: $DIR/empty.key: bad decrypt: no \"Salted__\" header\n", "", "out"},
    // Without padding, ECB and CBC take whole blocks only, also after several of the tool's pieces.
    {"enc -e --cipher des3 --nopad --pbkdf2 --pass pw --in $DIR/big --out $DIR/out", "", 1,
     "qz enc: $DIR/big: data not a multiple of the block size (8 bytes) with --nopad\n", "", "out"},
    {"enc -e --cipher des --pass secret --pbkdf2 --mode cbc --nopad", "attack at dawn!!SECRET", 1,
     "qz enc: standard input: data not a multiple of the block size (8 bytes) with --nopad\n"},
    // Key files are data: what is wrong with one exits 1 and names it.
    {"enc -e --cipher des --keyfile $DIR/empty.key", "", 1, "Key file \"$DIR/empty.key\" is empty"},
    {"enc -e --cipher des --keyfile $DIR/iv-only.key", "", 1, "Key file \"$DIR/iv-only.key\" holds no key"},
    {"enc -e --cipher des --keyfile $DIR/short.key", "", 1, "Key file \"$DIR/short.key\": Key length"},
    {"enc -e --cipher des --keyfile $DIR/short-iv.key", "", 1, "the vector has 2 bytes; des takes 8 bytes"},
    {"enc -e --cipher des --keyfile $DIR/missing.key", "", 1, "$DIR/missing.key"},
    // keygen: the key length is chosen among those the cipher takes.
    {"keygen --cipher bf --key-bytes 73 --out $DIR/out", "", 2, "--key-bytes: '73' given; bf takes 0 to 72 bytes", "",
     "out"},
    {"keygen --cipher des --key-bytes 16 --out $DIR/out", "", 2, "--key-bytes: '16' given; des takes 8 bytes", "",
     "out"},
    {"keygen --cipher des --out -", "", 2, "--out: a key file is written to a file"},
    {"keygen --cipher des", "12345678", 2, "qz keygen: no output file given (--out)\n"},
    // PEM: no block, broken blocks, labels of more than one line.
    {"pem decode", "just text\n", 1, "no PEM block found in standard input"},
    {"pem decode", "Certificate:\n    Data: nothing encoded here\n", 1, "no PEM block found in standard input"},
    {"pem decode --out $DIR/out", "no block here\n", 1, "no PEM block found in standard input", "", "out"},
    {"pem decode $DIR/empty.key", "", 1, "no PEM block found in $DIR/empty.key"},
    {"pem decode", "-----BEGIN A-----\nAAAA\n", 1, "standard input, line 1: the PEM block 'A' has no END line"},
    {"pem decode", "x\n-----BEGIN A-----\nAAAA\n-----END B-----\n", 1, "line 4: the PEM block 'A' ends with 'B'"},
    {"pem decode", "-----BEGIN K-----\nProc-Type: 4,ENCRYPTED\n\nAAAA\n-----END K-----\n", 1, "has header lines"},
    {"pem decode", "-----BEGIN A-----\nAA*A\n-----END A-----\n", 1,
     "qz pem: standard input, line 1: the body of the PEM block 'A' is not Base64: Invalid base64 character code: "
     "0x2A\n"},
    {"pem encode", "x", 2, "qz pem: encode needs a non-empty --label\n"},
    {"pem encode --label ''", "x", 2, "qz pem: encode needs a non-empty --label\n"},
    {"pem encode --label \"$(printf 'A\\nB')\"", "x", 2, "--label: a label is one line"},
    {"pem encode --label \"$(printf 'A\\rB')\"", "x", 2, "--label: a label is one line"},
    {"pem encode --all --label A", "x", 2, "--all goes with decode"},
    {"pem decode --label A", "x", 2, "--label goes with encode"},
    {"pem frobnicate", "x", 2, "qz pem: unknown mode 'frobnicate'\n"},
    // der dump: the offset of what does not parse.
    {"der dump --pem", "nothing\n", 1, "no PEM block found in standard input"},
    {"der dump --pem", "-----BEGIN A-----\nMAA=\n", 1, "has no END line"},
    {"der dump", "", 1, "the input is empty"},
    {"der dump", "\\x30\\x05\\x02\\x01\\x05", 1,
     "qz der: standard input: offset 0: the content of 5 bytes runs past the end (3 left)\n"},
    {"der dump", "\\x30\\x03\\x02\\x02\\x05", 1, "offset 2: the content of 2 bytes runs past the end (1 left)"},
    {"der dump", "\\x30\\x03\\x02\\x01\\x05\\x00", 1, "offset 5: 1 bytes follow the element"},
    {"der dump --out $DIR/out", "\\x30\\x03\\x02\\x01\\x05\\x00", 1, "offset 5: 1 bytes follow the element", "", "out"},
    {"der dump $DIR/two-elements.der", "", 1,
     "qz der: $DIR/two-elements.der: offset 51: 2 bytes follow the element (--all lists elements one after the "
     "other)\n"},
    {"der dump", "\\x30\\x85\\x00\\x00\\x00\\x00\\x01", 1,
     "offset 0: the length octet 85 announces 5 length octets, more than 4 (5 bytes follow it)"},
    {"der dump", "\\x04\\x80\\x00\\x00", 1, "offset 0: a primitive element with the indefinite length"},
    {"der dump",
     "\\x1f\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x80\\x01\\x"
     "00",
     1, "offset 0: the tag and length run past 16 bytes, longer than any header"},
    {"der dump", "\\x30\\x80\\x02\\x01\\x05", 1, "offset 0: an indefinite length without its end-of-contents"},
    {"der dump --tree", "\\x30\\x03\\x02\\x01\\x05\\x00", 1, "qz der: standard input: Error: parsed 5 of 6 bytes\n"},
    {"der dump --tree", "\\x30\\x85", 1, "qz der: standard input: Value too long\n"},
    {"der dump --tree --all", "", 2, "--tree shows one element"},
    {"der dump --hex --pem", "", 2, "--hex and --pem exclude each other"},
    {"der dump --hex", "zz", 1, "qz der: standard input: 'zz' is not a valid integer value\n"},
    {"der", "", 2, "qz der: dump expected\n"},
    // prime and rand: the sizes they make.
    {"prime", "", 2, "qz prime: missing --bits\n"},
    {"prime --bits", "", 2, "qz prime: --bits needs a value\n"},
    {"prime --bits 15", "", 2, "qz prime: --bits must be a number from 16 to 4096, not '15'\n"},
    {"prime --bits 4097", "", 2, "qz prime: --bits must be a number from 16 to 4096, not '4097'\n"},
    {"prime --bits x", "", 2, "qz prime: --bits must be a number from 16 to 4096, not 'x'\n"},
    {"prime --bits 64 --count 0", "", 2, "qz prime: --count must be a number from 1 to 1000000, not '0'\n"},
    {"prime --bits 64 --what", "", 2, "qz prime: unknown option '--what'\n"},
    {"rand --bits 0", "", 2, "qz rand: --bits must be a number from 1 to 32768, not '0'\n"},
    {"rand --bits 32769", "", 2, "qz rand: --bits must be a number from 1 to 32768, not '32769'\n"},
    {"rand --bits 64 --count 2", "", 2, "qz rand: unknown option '--count'\n"},
    {"rand", "", 2, "qz rand: missing N (bytes) or --bits\n"},
    {"rand 16 32", "", 2, "qz rand: unexpected argument '32'\n"},
    {"rand -5", "", 2, "qz rand: unknown option '-5'\n"},
    {"rand 1x", "", 2, "qz rand: N must be a number of bytes from 0 to 1073741824, not '1x'\n"},
    {"rand 1073741825", "", 2, "qz rand: N must be a number of bytes from 0 to 1073741824, not '1073741825'\n"},
    {"rand --hex --base64 4", "", 2, "qz rand: --hex and --base64 exclude each other\n"},
    {"rand --hex --bits 8", "", 2, "qz rand: --hex goes with N bytes, not --bits\n"},
    {"rand 4 --out $DIR/no/such/file", "", 1, "Cannot create file \"$DIR/no/such/file\""},
    {"rand 0", "", 0, ""},
    // mac: a text key, as openssl dgst -hmac takes it.
    {"mac --hmac sha256 --key k --key-format base32", "x", 2,
     "qz mac: --key-format: unknown format 'base32'; hex or text\n"},
    // rsa: files that hold no key, or not the key needed; data that is not what the key makes.
    {"rsa show --in $DIR/not-a-key", "", 1, "File '$DIR/not-a-key' does not contain valid RSA keys: expected"},
    {"rsa show --in $DIR/cert.pem", "", 1,
     "File '$DIR/cert.pem' does not contain valid RSA keys: PEM block \"CERTIFICATE\" is not a key; expected"},
    {"rsa sign --key $DIR/pub.pem", "x", 1, "qz rsa: '$DIR/pub.pem' holds no RSA private key\n"},
    {"rsa decrypt --key $DIR/key.pem", "short", 1,
     "qz rsa: standard input: the input ends with a partial block (5 of 64 bytes): RSA ciphertexts of this key are "
     "whole "
     "blocks of 64 bytes\n"},
    {"rsa decrypt --key $DIR/key.pem --in $DIR/abc --out $DIR/out", "", 1,
     "qz rsa: $DIR/abc: the input ends with a partial block", "", "out"},
    {"rsa decrypt --key $DIR/key.pem --scheme oaep --in $DIR/pkcs1.ct --out $DIR/out", "", 1,
     "qz rsa: $DIR/pkcs1.ct: block 1 does not decode as OAEP with sha1: the key, the scheme or its options may not be "
     "those it was encrypted with\n",
     "", "out"},
    {"rsa decrypt --key $DIR/key.pem --scheme oaep --oaep-label x --in $DIR/oaep.ct", "", 1,
     "qz rsa: $DIR/oaep.ct: block 2 does not decode as OAEP with sha1 and the label given: the key"},
    {"rsa decrypt --key $DIR/leaf.key --in $DIR/pkcs1.ct", "", 1,
     "qz rsa: $DIR/pkcs1.ct: block 1 does not decode as PKCS#1 v1.5: "},
    {"rsa encrypt --key $DIR/key.pem --oaep-label x", "", 2, "qz rsa: encrypt: --oaep-label goes with --scheme oaep\n"},
    {"rsa decrypt --key $DIR/key.pem --scheme oaep --oaep-digest sha3", "", 2,
     "qz rsa: decrypt: --oaep-digest: unknown digest 'sha3'"},
    {"rsa verify --key $DIR/key.pem --sig $DIR/not-a-key", "x", 1,
     "qz rsa: Verification failure: '$DIR/not-a-key': the decrypted block is not a PKCS#1 v1.5 signature block\n",
     "Verification failure\n"},
    {"rsa verify --key $DIR/key.pem --sig $DIR/md2.sig", "date", 1,
     "qz rsa: Verification failure: the md2 digest of standard input does not match '$DIR/md2.sig'\n",
     "Verification failure\n"},
    {"rsa verify --key $DIR/key.pem --sig $DIR/md4.sig", "date", 1,
     "qz rsa: Verification failure: the md4 digest of standard input does not match '$DIR/md4.sig'\n",
     "Verification failure\n"},
    {"rsa verify --key $DIR/key.pem --sig $DIR/md5.sig", "date", 1,
     "qz rsa: Verification failure: the md5 digest of standard input does not match '$DIR/md5.sig'\n",
     "Verification failure\n"},
    {"rsa verify --key $DIR/key.pem --sig $DIR/sha1.sig", "date", 1,
     "qz rsa: Verification failure: the sha1 digest of standard input does not match '$DIR/sha1.sig'\n",
     "Verification failure\n"},
    {"rsa verify --key $DIR/key.pem --sig $DIR/ripemd160.sig", "date", 1,
     "qz rsa: Verification failure: the ripemd160 digest of standard input does not match '$DIR/ripemd160.sig'\n",
     "Verification failure\n"},
    {"rsa verify --key $DIR/key.pem --sig $DIR/sha1.sig --in $DIR/abc", "", 1,
     "qz rsa: Verification failure: the sha1 digest of '$DIR/abc' does not match '$DIR/sha1.sig'\n",
     "Verification failure\n"},
    {"rsa", "", 2, "qz rsa: missing subcommand\n"},
    {"rsa frobnicate", "", 2, "qz rsa: unknown subcommand 'frobnicate'\n"},
    {"rsa genkey", "", 2, "qz rsa: genkey: missing --bits\n"},
    {"rsa genkey --bits 100", "", 2, "qz rsa: genkey: --bits must be a number from 512 to 16384, not '100'\n"},
    {"rsa genkey --bits 2048 --e 4", "", 2,
     "qz rsa: genkey: --e must be an odd number from 3 to 2147483647, not '4'\n"},
    {"rsa sign", "", 2, "qz rsa: sign: missing --key\n"},
    {"rsa sign --key k --digest sha3", "", 2, "qz rsa: sign: unknown --digest 'sha3'\n"},
    {"rsa verify --key a --pubkey b --sig s", "", 2, "qz rsa: verify: give one of --key and --pubkey\n"},
    {"rsa verify --key a", "", 2, "qz rsa: verify: missing --sig\n"},
    {"rsa encrypt --key a --scheme rot13", "", 2, "qz rsa: encrypt: unknown --scheme 'rot13' (pkcs1, oaep or plain)\n"},
    {"rsa show --bogus", "", 2, "qz rsa: show: unknown option '--bogus'\n"},
    // x509: what a certificate is made of, the keys that sign it, the files it is read from.
    {"x509 selfsign --subject CN=a", "", 2, "qz x509: selfsign: missing --key\n"},
    {"x509 selfsign --key $DIR/key.pem", "", 2, "qz x509: selfsign: missing --subject\n"},
    {"x509 selfsign --key $DIR/key.pem --subject XX=a", "", 2, "--subject 'XX=a': 'XX' is no identifier or known name"},
    {"x509 selfsign --key $DIR/key.pem --subject CN", "", 2, "--subject 'CN' is not OID=VALUE"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --days 5 --not-before 250101000000Z --not-after 260101000000Z",
     "", 2, "--days excludes --not-before and --not-after"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 250101000000Z", "", 2,
     "give both --not-before and --not-after"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 2501010000Z --not-after 260101000000Z", "", 2,
     "--not-before '2501010000Z' is not a time YYMMDDHHMMSSZ"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 250101000000Z --not-after 260230000000Z", "", 2,
     "--not-after '260230000000Z' is not a time YYMMDDHHMMSSZ"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 250229000000Z --not-after 260101000000Z", "", 2,
     "--not-before '250229000000Z' is not a time YYMMDDHHMMSSZ"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 250431000000Z --not-after 260101000000Z", "", 2,
     "--not-before '250431000000Z' is not a time YYMMDDHHMMSSZ"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 250101250000Z --not-after 260101000000Z", "", 2,
     "--not-before '250101250000Z' is not a time YYMMDDHHMMSSZ"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 250101000000 --not-after 260101000000Z", "", 2,
     "--not-before '250101000000' is not a time YYMMDDHHMMSSZ"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --days 0", "", 2,
     "--days '0' is not a number of days from 1 to 99999"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --days 100000", "", 2,
     "--days '100000' is not a number of days from 1 to 99999"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 20300101000000Z --not-after 291231235959Z", "", 2,
     "qz x509: selfsign: --not-before 2030-01-01T00:00:00Z is after --not-after 2029-12-31T23:59:59Z\n"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --not-before 250101000000Z --not-after 20500230000000Z", "", 2,
     "--not-after '20500230000000Z' is not a time YYMMDDHHMMSSZ or YYYYMMDDHHMMSSZ"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --serial 12G", "", 2, "--serial '12G' is not a hex number"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --serial 0000", "", 2, "--serial must be positive, not zero"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --serial 0x", "", 2, "--serial '0x' is not a hex number"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --serial 800102030405060708090A0B0C0D0E0F10111213", "", 2,
     "--serial '800102030405060708090A0B0C0D0E0F10111213' is longer than 20 octets"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --ext 2.5.29.19=3003010101FF01", "", 2,
     "--ext '2.5.29.19=3003010101FF01': the critical flag octet must be 00 or FF, not 01"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --ext 1.2.3=0500 --ext 1.2.3=050000", "", 2,
     "qz x509: selfsign: --ext 1.2.3 is given twice\n"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --is-ca --ext 2.5.29.19=30030101FFFF", "", 2,
     "qz x509: selfsign: --ext 2.5.29.19 (basicConstraints) is also made by --is-ca\n"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --san DNS:a --ext 2.5.29.17=300382016100", "", 2,
     "--ext 2.5.29.17 (subjectAltName) is also made by --san"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --key-usage digitalSignature,signing", "", 2,
     "qz x509: selfsign: --key-usage: unknown usage 'signing'\n"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --key-usage keyCertSign", "", 2,
     "--key-usage: keyCertSign and cRLSign are for a CA (--is-ca)"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --is-ca --key-usage digitalSignature", "", 2,
     "--key-usage of a CA (--is-ca) must hold keyCertSign"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --path-len 1", "", 2,
     "qz x509: selfsign: --path-len is for a CA certificate (--is-ca)\n"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --is-ca --path-len 256", "", 2,
     "qz x509: selfsign: --path-len must be a number from 0 to 255, not '256'\n"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --ext-key-usage serverAuth,webServer", "", 2,
     "--ext-key-usage: unknown purpose 'webServer'"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --san www.example.org", "", 2,
     "--san 'www.example.org' is not DNS:NAME, IP:ADDRESS, email:ADDRESS or URI:URI"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --san DNS:a.example,IP:10.0.0", "", 2,
     "--san 'IP:10.0.0': '10.0.0' is not an IPv4 or IPv6 address"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --san 'DNS:a b'", "", 2,
     "--san 'DNS:a b': only printable ASCII without spaces (IA5String)"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --digest sha256x", "", 2, "unknown --digest 'sha256x'"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --ext 2.5.29.19=3", "", 2,
     "--ext '2.5.29.19=3': the value must be hex ending in the flag octet"},
    {"x509 selfsign --key $DIR/key.pem --subject CN=a --bogus", "", 2, "unknown option '--bogus'"},
    {"x509 selfsign --key $DIR/missing.pem --subject CN=a", "", 1, "Cannot open file \"$DIR/missing.pem\""},
    {"x509 selfsign --key $DIR/leaf.pub --subject CN=a", "", 1, "'$DIR/leaf.pub' holds no RSA private key"},
    {"x509 selfsign --key $DIR/leaf.pub --subject CN=a --out $DIR/out", "", 1,
     "'$DIR/leaf.pub' holds no RSA private key", "", "out"},
    {"x509 sign --ca $DIR/root.pem --ca-key $DIR/leaf.key --pubkey $DIR/leaf.pub --subject CN=a", "", 1,
     "'$DIR/leaf.key' is not the key of the CA certificate '$DIR/root.pem'"},
    {"x509 sign --ca-key $DIR/key.pem --pubkey $DIR/leaf.pub --subject CN=a", "", 2, "qz x509: sign: missing --ca\n"},
    {"x509 verify $DIR/leaf.pem", "", 1,
     "qz x509: '$DIR/leaf.pem' is not self-signed: its issuer (CN=r) is not its subject (CN=leaf); give its CA with "
     "--ca\n"},
    {"x509 verify --ca $DIR/leaf.pem $DIR/root.pem", "", 1,
     "qz x509: '$DIR/root.pem' was not issued by CA '$DIR/leaf.pem': its issuer (CN=r) is not the CA's subject "
     "(CN=leaf)\n"},
    {"x509 verify --ca $DIR/other-root.pem --in $DIR/leaf.pem", "", 1,
     "qz x509: the signature of '$DIR/leaf.pem' does not match the key of CA '$DIR/other-root.pem'\n"},
    {"x509 verify --at 2000-01-01T00:00:00Z $DIR/root.pem", "", 1,
     "qz x509: '$DIR/root.pem' is not valid yet: its validity begins "},
    {"x509 verify --ca $DIR/root.pem --at 99991231235959Z $DIR/leaf.pem", "", 1,
     "qz x509: '$DIR/leaf.pem' has expired: its validity ended "},
    {"x509 verify --ca $DIR/short-root.pem --at 270101000000Z $DIR/short-leaf.pem", "", 1,
     "qz x509: CA '$DIR/short-root.pem' has expired: its validity ended 2026-01-01T00:00:00Z, checked at "
     "2027-01-01T00:00:00Z\n"},
    {"x509 verify --at 2027-02-29T00:00:00Z $DIR/root.pem", "", 2,
     "qz x509: verify: --at '2027-02-29T00:00:00Z' is not a time YYMMDDHHMMSSZ, YYYYMMDDHHMMSSZ or "
     "YYYY-MM-DDTHH:MM:SSZ\n"},
    {"x509 verify", "", 1, "qz x509: no certificate in standard input\n"},
    {"x509 verify --in $DIR/root.pem $DIR/leaf.pem", "", 2,
     "qz x509: verify: give the certificate as --in or as FILE, not both\n"},
    {"x509 verify a b", "", 2, "qz x509: verify: more than one FILE given\n"},
    {"x509 show", "", 1, "qz x509: no certificate in standard input\n"},
    {"x509 show", "\\x30\\x03\\x02\\x01", 1,
     "qz x509: standard input: Error: data ends inside an element at offset 4\n"},
    {"x509 show", "\\x30\\x03\\x02\\x01\\x01", 1,
     "qz x509: standard input: not a certificate: the DER holds fewer elements than a certificate has"},
    {"x509 show $DIR/abc", "", 1, "qz x509: $DIR/abc: not a certificate: no PEM block and not DER\n"},
    {"x509 show --in $DIR/key.pem", "", 1,
     "qz x509: $DIR/key.pem: not a certificate: no PEM block labelled CERTIFICATE, X509 CERTIFICATE or TRUSTED "
     "CERTIFICATE, and not DER\n"},
    {"x509 show", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n", 1,
     "qz x509: the CERTIFICATE block of standard input is empty\n"},
    {"x509 show", "-----BEGIN X509 CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n", 1,
     "qz x509: standard input, line 3: the PEM block 'X509 CERTIFICATE' ends with 'CERTIFICATE'\n"},
    {"x509 show $DIR/missing.pem", "", 1, "Cannot open file \"$DIR/missing.pem\""},
    {"x509 show --bogus", "", 2, "qz x509: show: unknown option '--bogus'\n"},
    {"x509 show a b", "", 2, "qz x509: show: more than one FILE given\n"},
    {"x509", "", 2, "qz x509: missing subcommand\n"},
    {"x509 frobnicate", "", 2, "qz x509: unknown subcommand 'frobnicate'\n"},
};

// The input with each "\\xNN" replaced by its byte, so that a case may hold a zero byte.
std::string Unescape(const std::string& s) {
  // A std::string carries its length, so zero bytes survive in the result:
  // "\\x30\\x85\\x00\\x00\\x00\\x00\\x01" comes out as 7 bytes, four of them zero.
  std::string out;
  // One pass from left to right over the source. Bytes already produced are not looked at again,
  // so an escape that yields a backslash cannot start another escape.
  for (size_t i = 0; i < s.size(); ++i) {
    // The length test makes sure both digits are there before they are taken. An escape cut off at
    // the end, such as "\\x3", fails it and is copied as plain characters.
    if (s.compare(i, 2, "\\x") == 0 && i + 4 <= s.size()) {
      // Digits from 80 up give a number above 127, and the cast keeps its bit pattern: 85 becomes
      // the byte 0x85 whether char is signed or not. Two characters that are not hex digits at all
      // make std::stoi throw, so a mistyped row ends the test with an exception.
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      // Three here and one from the loop's own ++i step over the four characters of the escape, so
      // for "\\x30\\x05" the second escape is met at i = 4.
      i += 3;
    } else {
      // This branch also takes a backslash that no x follows, so other backslashes reach the tool
      // unchanged.
      out += s[i];
    }
  }
  return out;
}

// Puts the scratch directory in place of each $DIR. The string is taken by value, so the row's
// text stays as written. The same function serves the arguments, the expected message and the
// expected output, which keeps the path the tool is given identical to the path it is expected to
// print.
std::string Expand(std::string s, const std::string& dir) {
  // The search starts again from the beginning after each replacement and ends when no $DIR is
  // left: "base64 decode --out $DIR/out $DIR/bad.b64" takes two rounds. The directory's own path
  // must not contain the text $DIR, or the loop would find it again without end.
  for (size_t at; (at = s.find("$DIR")) != std::string::npos;) s.replace(at, 4, dir);
  return s;
}

// The files the cases read, most of them made by the tool itself.
class CliErrors : public testing::Test {
 protected:
  // Runs once, before the first test of the fixture, and builds the files in three stages: those
  // written byte for byte, those the tool makes from them, and those cut or joined from the tool's
  // output. The stages depend on each other in that order. An ASSERT that fails returns from here
  // at once, so the files of the later stages are then missing.
  static void SetUpTestSuite() {
    // Has to come first: the lambda below, Expand's callers and Hidden all build their paths from
    // dir_. It has no slash at the end, so the users add one.
    dir_ = test::CliTemp("qz_cli_errors_", "dir");
    // Removing the directory first clears what an earlier run may have left if it ended before its
    // tear-down. A leftover name starting with "." would otherwise be reported by Hidden against
    // the first row of the table.
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
    // The lambda needs no capture because dir_ is a static member. It takes a std::string so that
    // data may hold zero bytes. A literal with zeros needs its length given, as two-elements.der
    // does with 53, or the string would end at the first zero.
    const auto file = [](const std::string& name, const std::string& data) {
      test::WriteFile(dir_ + "/" + name, data);
    };
    // Serves several commands as the input with nothing in it: a key file without lines, a text
    // without a PEM block, a password-encrypted file without its header, and a file dgst reads
    // without trouble, giving the MD5 of no bytes, D41D8CD98F00B204E9800998ECF8427E.
    file("empty.key", "");
    // A vector of the right 8 bytes, so the missing key is what the message has to be about. The
    // line ends in CR LF, as in the files keygen writes.
    file("iv-only.key", "iv=0011223344556677\r\n");
    // Two bytes where des takes 8. The file parses, and the refusal is about the length of the
    // key.
    file("short.key", "key=0011\r\n");
    // The key fits des, so the run gets as far as the vector that the default mode, CBC, needs and
    // the file does not have.
    file("key-only.key", "key=0011223344556677\r\n");
    // The key is right here as well, which leaves the 2-byte vector as the fault to be named.
    file("short-iv.key", "key=0011223344556677\r\niv=0011\r\n");
    // dgst reads this file next to a missing one, and its digest must still be printed. As a key
    // file for mac it fails although a, b and c are hex digits, because three digits do not make
    // whole bytes. To rsa decrypt it is a partial block of 3 bytes, and to x509 show it is neither
    // PEM nor DER.
    file("abc", "abc");
    // The first four characters, Zm9v, are a complete group and decode to "foo", and the * (0x2A)
    // comes after them. The tool can thus have decoded something before it meets the fault, and
    // the old content of --out must survive even so.
    file("bad.b64", "Zm9v*mFy");
    // The offset in the expected message counts the blank too: 0, 1, blank, 0 are offsets 0 to 3,
    // so G is at offset 4, which is column 5.
    file("bad.hex", "01 0G");
    // Used in two roles: as a key file without a key, and as a signature for rsa verify. In the
    // second role the tool reports a verification failure, with the verdict on standard output.
    file("not-a-key", "hello\n");
    // The armour and the Base64 are well formed (AAAA is three zero bytes), so what rsa show
    // objects to is the label CERTIFICATE, which the message must quote.
    file("cert.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    // 3 * 65536 + 13 is 196621 bytes: three full pieces of 64 KiB and then 13 bytes, which are one
    // block of 8 and 5 bytes over. The partial block shows up only at the very end, after whole
    // pieces have been through the cipher, and the --out file must still be the old one.
    file("big", std::string(3 * 65536 + 13, 'b'));
    // One element of 51 bytes, then a second one.
    file("two-elements.der",
         std::string("\x30\x80\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x0B\x0C\x04\xE2\x82\xAC\x1B\x1E\x04\x00\x41\x20"
                     "\xAC\x01\x01\xFF\x02\x01\xFE\x80\x02\x01\x02\x61\x00\xDF\x1F\x00\x03\x02\x04\xF0\x06\x03\x2A\x03"
                     "\x04\x00\x00\x05\x00",
                     53));
    // A fixed seed gives the same bytes on each run, because the standard defines the output of
    // std::mt19937. With --nosalt the ciphertext of unsalted.enc is then fixed too, and so is what
    // the wrong password makes of it. With another seed the result has to be tried again, since
    // its padding could happen to look valid.
    std::mt19937 rng(5);
    // 100 bytes are twelve blocks of 8 and 4 bytes more, so password encryption pads them to 104.
    // The sizes of the cut files further down follow from this number.
    std::string plain(100, '\0');
    // The cast keeps the low 8 bits of each 32-bit draw.
    for (char& c : plain) c = static_cast<char>(rng());
    file("plain", plain);
    // The order matters, as each command may read what an earlier one wrote: keys, then public
    // keys, then certificates. The 512-bit keys give the 64-byte blocks that the rsa messages
    // count. other-root.pem has the subject CN=r of root.pem but the other key, so leaf.pem passes
    // the issuer check against it and fails on the signature. short-root.pem ends in 2026 and
    // short-leaf.pem in 2030, so a check at 2027 finds the leaf in its time and the CA expired.
    const char* made[] = {
        // clang-format off
        "enc -e --cipher des3 --pbkdf2 --pass right --in $DIR/plain --out $DIR/salted.enc",
        "enc -e --cipher des3 --nosalt --pbkdf2 --pass right --in $DIR/plain --out $DIR/unsalted.enc",
        "rsa genkey --bits 512 --out $DIR/key.pem",
        "rsa genkey --bits 512 --out $DIR/leaf.key",
        "rsa pubout --in $DIR/key.pem --out $DIR/pub.pem",
        "rsa pubout --spki --in $DIR/leaf.key --out $DIR/leaf.pub",
        "x509 selfsign --key $DIR/key.pem --subject CN=r --out $DIR/root.pem",
        "x509 sign --ca $DIR/root.pem --ca-key $DIR/key.pem --pubkey $DIR/leaf.pub --subject CN=leaf --out $DIR/leaf.pem",
        "x509 selfsign --key $DIR/leaf.key --subject CN=r --out $DIR/other-root.pem",
        "x509 selfsign --key $DIR/key.pem --subject CN=s --is-ca --not-before 250101000000Z --not-after 260101000000Z"
        " --out $DIR/short-root.pem",
        "x509 sign --ca $DIR/short-root.pem --ca-key $DIR/key.pem --pubkey $DIR/leaf.pub --subject CN=leaf"
        " --not-before 250101000000Z --not-after 300101000000Z --out $DIR/short-leaf.pem",
        "rsa encrypt --key $DIR/key.pem --out $DIR/pkcs1.ct",
        // clang-format on
    };
    // Copied into a vector so that the signing commands can be added in a loop. They come last
    // because they need key.pem.
    std::vector<std::string> commands(std::begin(made), std::end(made));
    // A signature by each digest, as $DIR/DIGEST.sig.
    for (const char* digest : {"md2", "md4", "md5", "sha1", "ripemd160"})
      commands.push_back(std::string("rsa sign --key $DIR/key.pem --digest ") + digest + " --out $DIR/" + digest +
                         ".sig");
    // The keys are made afresh for each run of the suite, so the rows can expect messages and
    // block counts from these files but no key, signature or ciphertext bytes.
    for (const std::string& args : commands) {
      // "data" is standard input for each command. Those that read it are rsa encrypt, whose
      // result is pkcs1.ct, and the rsa sign commands. The verify rows then feed "date", one
      // letter off, so a signature that is itself good has to fail on the digest. Commands with
      // --in or without data to read leave it unused.
      const test::CliRun r = test::RunQz(Expand(args, dir_), "data");
      // Stops at the first command that fails, with its arguments and message, because the
      // commands after it may need its file and would fail for a reason that misleads.
      ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    }
    // Two OAEP blocks, the first under the label x and the second without: the second fails.
    const test::CliRun a = test::RunQz(Expand("rsa encrypt --key $DIR/key.pem --scheme oaep --oaep-label x", dir_),
                                       "first"),
                       b = test::RunQz(Expand("rsa encrypt --key $DIR/key.pem --scheme oaep", dir_), "second");
    // Both results are checked before they are joined, since an empty half would make the wrong
    // block number appear in the expected message.
    ASSERT_EQ(a.status + b.status, 0) << a.err << b.err;
    // Each text fits in one block of 64 bytes, so the file is 128 bytes. Decrypted with the label
    // x, block 1 gives "first" and block 2 is refused. The row expects empty standard output,
    // which means the tool must not hand out the first text before the second block has failed.
    file("oaep.ct", a.out + b.out);
    // The file starts with a header of 16 bytes, the text "Salted__" and 8 bytes of salt, followed
    // by the 104 bytes of ciphertext: 120 in all.
    const std::string salted = test::ReadFile(dir_ + "/salted.enc");
    // Three bytes off the end leave 117, of which 101 follow the header. That is no whole number
    // of 8-byte blocks, so even the right password cannot decrypt it.
    file("cut.enc", salted.substr(0, salted.size() - 3));
    // Without the first 16 bytes, 104 bytes of ciphertext remain, which is 13 whole blocks. The
    // length is in order, and the refusal has to come from the missing header.
    file("no-header.enc", salted.substr(16));
  }
  // Runs once after the last test of the fixture, so tests share the directory and must not count
  // on finding it empty. The result of the command is not checked.
  static void TearDownTestSuite() { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // The names in the directory that start with "." (the tool's temporary files).
  static std::vector<std::string> Hidden() {
    // Stays empty when the directory cannot be opened, so an empty result means "none found" and
    // does not prove that the directory exists.
    std::vector<std::string> names;
    // The block is entered only with an open directory, and the same block closes it. Each name is
    // copied into a std::string, because the entry readdir returns may be overwritten by the next
    // call. "." and ".." are left out, since a directory listing normally holds them and the test
    // would otherwise fail on every row.
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (const dirent* e = ::readdir(d))
        if (e->d_name[0] == '.' && std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      ::closedir(d);
    }
    // The names come in the order the directory gives them, which is not sorted. The test needs
    // just the question whether there are any, and one name to show.
    return names;
  }

  // Static because the set-up and tear-down of the suite are static functions without a fixture
  // object, while gtest makes a new object for each test. They all have to see the same path.
  static std::string dir_;
};
// A static member that is not inline needs this one definition outside the class. The path itself
// is assigned in SetUpTestSuite.
std::string CliErrors::dir_;

// Takes each row through the same steps: put back the --out file, run the tool, then compare
// status, message, output, secrets, the kept file and leftover temporary files. For a refusal it
// goes on to the form of standard error as a whole. The steps use EXPECT, so a row that fails is
// reported and the following rows still run. A new refusal normally needs a row in the table and
// no code here.
TEST_F(CliErrors, EachRefusalHasItsStatusAndNamesTheCulprit) {
  // Compared byte for byte after the run, so a file that was truncated, appended to or replaced is
  // noticed in the same way.
  const std::string kOld = "the old content\n";
  for (const ErrorCase& c : kErrorCases) {
    // says is expanded as well, because the messages quote the path as it was given on the command
    // line.
    const std::string args = Expand(c.args, dir_), says = Expand(c.says, dir_);
    // Adds the expanded command line to the failures of this row. Without it a failed check would
    // not tell which row it belongs to.
    SCOPED_TRACE(args);
    // Written again for each row that asks for it, so a row in which the tool did damage the file
    // cannot make the rows after it fail too.
    if (c.keeps) test::WriteFile(dir_ + "/" + c.keeps, kOld);
    const test::CliRun r = test::RunQz(args, Unescape(c.input));
    EXPECT_EQ(r.status, c.status) << r.err;
    // rfind with position 0 can match only at the start, so this is a test for a prefix. A row
    // that begins with "qz " fixes where the message starts, and other rows fix just a part of it.
    // The weak-derivation warning begins with "*** WARNING" and so takes the second branch.
    if (says.rfind("qz ", 0) == 0) {
      // Anchored at the first character, so a warning or other text printed ahead of the message
      // fails the row, even if the message itself is right.
      EXPECT_EQ(r.err.rfind(says, 0), 0u) << r.err;
    } else {
      // An empty says is found at position 0 in whatever text there is, so for the rows with ""
      // this check holds whatever standard error contains.
      EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    // An exact comparison, in contrast to the search in standard error. It is expanded because
    // dgst prints the path next to each digest.
    EXPECT_EQ(r.out, Expand(c.out, dir_));
    // The null test is needed because most rows have no secret to look for, and find must not be
    // given a null pointer.
    if (c.never) {
      EXPECT_EQ(r.err.find(c.never), std::string::npos) << r.err;
    }
    // Comes after the run has ended, so it also covers a tool that writes to the file first and
    // tries to restore it when it fails.
    if (c.keeps) {
      EXPECT_EQ(test::ReadFile(dir_ + "/" + c.keeps), kOld);
    }
    // Looks for temporary files that a run did not remove. The list is read a second time for the
    // message, but gtest evaluates that part only when the check has failed, and then the list had
    // an entry to take.
    EXPECT_TRUE(Hidden().empty()) << Hidden()[0];
    // The checks below describe refusals. A run that succeeds may print nothing, or a warning of
    // two lines that does not start with "qz", so it has to leave the loop here.
    if (c.status == 0) continue;
    // The first word of the row. For a row with one word, such as "rsa", find returns npos and
    // substr then takes the whole string.
    const std::string command = std::string(c.args).substr(0, std::string(c.args).find(' '));
    // The second form is for the row "nosuchcommand": there is no command whose name could follow
    // "qz ", so the message starts with "qz:" instead. "help nosuch" is a known command with a bad
    // argument and starts with "qz help".
    EXPECT_TRUE(r.err.rfind("qz " + command, 0) == 0 || r.err.rfind("qz: unknown command", 0) == 0) << r.err;
    // Which pointer is expected depends on whether a command was recognised. "help" and an unknown
    // command lead to the general list, and the others lead to their own help.
    if (c.status == 2) {
      // The message, then one line saying where the help is: never the whole help.
      const std::string pointer = command == "help" || r.err.rfind("qz: ", 0) == 0
                                      ? "Run 'qz help' for the commands.\n"
                                      : "Run 'qz help " + command + "' for its options.\n";
      // Requires the first line and the pointer to fill standard error exactly. For "qz prime:
      // missing --bits\n" the newline is at 24 and the pointer has 37 characters, so the size must
      // be 24 + 1 + 37 = 62. A message of two lines or text after the pointer breaks the sum.
      EXPECT_EQ(r.err.find('\n') + 1 + pointer.size(), r.err.size()) << r.err;
      // If there were no newline, npos + 1 would wrap to 0 and substr would return the whole text,
      // so the check fails in the ordinary way instead of throwing.
      EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), pointer);
    } else {
      // The first newline has to be the last character, which makes it one line and a complete
      // one. For an empty text both sides would be the largest size_t and compare equal; the check
      // of the "qz" prefix above is what rejects that case.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
  }
}

}  // namespace
}  // namespace qz
