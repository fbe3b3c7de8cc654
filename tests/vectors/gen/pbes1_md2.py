#!/usr/bin/env python3
"""Writes tests/vectors/pbes1_md2.txt. Not run by the build or CI.

PBES1 over MD2 (pbeWithMD2AndDES-CBC, pbeWithMD2AndRC2-CBC), which OpenSSL 3 no longer has:
PBKDF1 (RFC 8018, 5.1) over Nettle's MD2 through ctypes (checked against RFC 1319's "abc"),
then DES-CBC or RC2-CBC (64 effective bits) with PKCS #7 padding by `openssl enc` from the
legacy provider, under the derived key and IV.
"""
import ctypes
import subprocess
import sys

nettle = ctypes.CDLL("libnettle.so.8")
ctx = ctypes.create_string_buffer(256)


def md2(data):
    nettle.nettle_md2_init(ctx)
    nettle.nettle_md2_update(ctx, ctypes.c_size_t(len(data)), data)
    out = ctypes.create_string_buffer(16)
    nettle.nettle_md2_digest(ctx, ctypes.c_size_t(16), out)
    return out.raw


assert md2(b"abc").hex() == "da853b0d3f88d99b30283a69e6ded6bb"


def pbkdf1(password, salt, count):
    t = md2(password + salt)
    for _ in range(count - 1):
        t = md2(t)
    return t


CASES = [
    ("pbeWithMD2AndDES-CBC", "des-cbc", b"password", bytes.fromhex("78578E5A5D63CB06"), 1000,
     b"the PBES1 plaintext, 37 bytes long..."),
    ("pbeWithMD2AndRC2-CBC", "rc2-64-cbc", b"p\xc3\xa4ss", bytes.fromhex("0102030405060708"), 1,
     b"sixteen bytes!!!"),
]
out = ["# PBES1 over MD2 (RFC 8018, 6.1): scheme / password hex / salt hex / iterations / plaintext / ciphertext.",
       "# Made by tests/vectors/gen/pbes1_md2.py: PBKDF1 over Nettle's MD2, the cipher by openssl enc.", ""]
for scheme, cipher, password, salt, count, plain in CASES:
    dk = pbkdf1(password, salt, count)
    ct = subprocess.run(["openssl", "enc", "-" + cipher, "-provider", "legacy", "-provider", "default",
                         "-K", dk[:8].hex(), "-iv", dk[8:].hex()], input=plain, capture_output=True, check=True).stdout
    out += ["scheme = " + scheme, "password = " + password.hex().upper(), "salt = " + salt.hex().upper(),
            "iterations = %d" % count, "plaintext = " + plain.hex().upper(), "ciphertext = " + ct.hex().upper(), ""]
sys.stdout.write("\n".join(out))
