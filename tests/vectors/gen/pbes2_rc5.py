#!/usr/bin/env python3
"""Writes tests/vectors/pbes2_rc5.txt. Not run by the build or CI.

PBES2 with RC5-CBC-Pad (RFC 8018, B.2.4), which OpenSSL 3 no longer has: the key by PBKDF2
(Python's hashlib, over OpenSSL), the encryption by Crypto++'s CBC_Mode<RC5> with PKCS padding
and the round count given, through a small program compiled here against libcrypto++.
"""
import hashlib
import os
import subprocess
import sys
import tempfile

PROGRAM = r'''
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc5.h>
#include <cstdlib>
#include <iostream>
using namespace CryptoPP;
int main(int, char** argv) {  // key-hex iv-hex rounds plain-hex
  std::string key, iv, plain, out;
  StringSource(argv[1], true, new HexDecoder(new StringSink(key)));
  StringSource(argv[2], true, new HexDecoder(new StringSink(iv)));
  StringSource(argv[4], true, new HexDecoder(new StringSink(plain)));
  CBC_Mode<RC5>::Encryption e;
  e.SetKey((const byte*)key.data(), key.size(),
           MakeParameters(Name::Rounds(), std::atoi(argv[3]))(Name::IV(), ConstByteArrayParameter((const byte*)iv.data(), iv.size())));
  StringSource(plain, true, new StreamTransformationFilter(e, new HexEncoder(new StringSink(out)), BlockPaddingSchemeDef::PKCS_PADDING));
  std::cout << out;
}
'''

CASES = [  # password, salt hex, iterations, PRF, key bytes, rounds, iv hex, plaintext
    (b"password", "0011223344556677", 7, "sha256", 16, 12, "0102030405060708", b"RC5-CBC-Pad under PBES2, 35 bytes."),
    (b"pw", "A0A1A2A3A4A5A6A7", 3, "sha1", 16, 16, "0000000000000000", b"eight!!!"),
    (b"pw", "A0A1A2A3A4A5A6A7", 3, "sha1", 32, 20, "F0F1F2F3F4F5F6F7", b""),
]

with tempfile.TemporaryDirectory() as tmp:
    src, exe = os.path.join(tmp, "rc5.cpp"), os.path.join(tmp, "rc5")
    open(src, "w").write(PROGRAM)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "libcrypto++"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["g++", "-O1", src, "-o", exe] + flags, check=True)
    out = ["# PBES2 with RC5-CBC-Pad: password hex / salt hex / iterations / prf / keylength (bytes) / rounds / iv hex /",
           "# plaintext / ciphertext. Made by tests/vectors/gen/pbes2_rc5.py: PBKDF2 by Python's hashlib, RC5-32 in",
           "# CBC with PKCS padding by Crypto++.", ""]
    for password, salt, count, prf, klen, rounds, iv, plain in CASES:
        key = hashlib.pbkdf2_hmac(prf, password, bytes.fromhex(salt), count, klen)
        ct = subprocess.run([exe, key.hex(), iv, str(rounds), plain.hex()], capture_output=True, text=True,
                            check=True).stdout
        out += ["password = " + password.hex().upper(), "salt = " + salt, "iterations = %d" % count, "prf = " + prf,
                "keylength = %d" % klen, "rounds = %d" % rounds, "iv = " + iv, "plaintext = " + plain.hex().upper(),
                "ciphertext = " + ct.upper(), ""]
    sys.stdout.write("\n".join(out))
