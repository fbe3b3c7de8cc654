#!/usr/bin/env python3
"""Writes tests/vectors/pkcs12_kdf.txt. Not run by the build or CI.

Each record is computed twice and must agree: OpenSSL's libcrypto (PKCS12_key_gen_utf8, or
PKCS12_key_gen_uni with no password for an absent one, through ctypes) and a pure-Python
RFC 7292 appendix B.2 over hashlib, the password turned into a BMPString by Python's UTF-16
codec. The first three records are the SHA-1 "smeg"/"queeg" values published with OpenSSL's PKCS #12
KDF tests, checked here against their printed outputs.
"""
import ctypes
import hashlib
import sys

lib = ctypes.CDLL("libcrypto.so.3")
lib.EVP_get_digestbyname.restype = ctypes.c_void_p
lib.EVP_get_digestbyname.argtypes = [ctypes.c_char_p]
lib.PKCS12_key_gen_utf8.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p]
lib.PKCS12_key_gen_uni.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p]

NAMES = {"sha1": "SHA-1", "sha224": "SHA-224", "sha256": "SHA-256", "sha384": "SHA-384", "sha512": "SHA-512",
         "md5": "MD5"}
V = {"sha1": 64, "sha224": 64, "sha256": 64, "sha384": 128, "sha512": 128, "md5": 64}

PRINTED = {
    ("sha1", "smeg", "0A58CF64530D823F", 1, 1, 24): "8AAAE6297B6CB04642AB5B077851284EB7128F1A2A7FBCA3",
    ("sha1", "smeg", "0A58CF64530D823F", 2, 1, 8): "79993DFE048D3B76",
    ("sha1", "queeg", "05DEC959ACFF72F7", 1, 1000, 24): "ED2034E36328830FF09DF1E1A07DD357185DAC0D4F9EB3D4",
}


def bmp(password):
    return b"" if password is None else password.encode("utf-16-be") + b"\0\0"


def pure(alg, P, salt, ident, iters, n):
    v = V[alg]
    stretch = lambda x: b"" if not x else (x * (v * ((len(x) + v - 1) // v) // len(x) + 1))[:v * ((len(x) + v - 1) // v)]
    I = bytearray(stretch(salt) + stretch(P))
    D = bytes([ident]) * v
    out = b""
    while len(out) < n:
        A = hashlib.new(alg, D + bytes(I)).digest()
        for _ in range(iters - 1):
            A = hashlib.new(alg, A).digest()
        out += A
        B = (A * (v // len(A) + 1))[:v]
        b = int.from_bytes(B, "big") + 1
        for j in range(0, len(I), v):
            x = (int.from_bytes(I[j:j + v], "big") + b) % (1 << (8 * v))
            I[j:j + v] = x.to_bytes(v, "big")
    return out[:n]


def openssl(alg, password, salt, ident, iters, n):
    md = lib.EVP_get_digestbyname(alg.encode())
    out = ctypes.create_string_buffer(n)
    if password is None:
        ok = lib.PKCS12_key_gen_uni(None, 0, salt, len(salt), ident, iters, n, out, md)
    else:
        pw = password.encode("utf-8")
        ok = lib.PKCS12_key_gen_utf8(pw, len(pw), salt, len(salt), ident, iters, n, out, md)
    assert ok == 1, (alg, password, salt, ident)
    return out.raw


CASES = list(PRINTED) + [
    ("sha1", "queeg", "05DEC959ACFF72F7", 2, 1000, 8),
    ("sha1", "", "0102030405060708", 1, 2048, 24),      # an empty password: just the two zeros
    ("sha1", None, "0102030405060708", 1, 2048, 24),    # an absent one: no password at all
    ("sha1", "caf\u00e9 \u20ac\U0001F600", "A1B2C3D4E5F60718", 3, 2048, 20),  # non-ASCII, a surrogate pair
    ("sha1", "x" * 70, "00" * 65, 1, 3, 64),            # password and salt past one block; key past one digest
    ("sha224", "password", "73616C7473616C74", 1, 100, 40),
    ("sha256", "password", "73616C7473616C74", 3, 2048, 32),
    ("sha256", "password", "73616C7473616C74", 1, 1, 80),
    ("sha384", "password", "73616C7473616C74", 1, 10, 48),
    ("sha512", "Pässwörd", "000102030405060708090A0B0C0D0E0F", 1, 1000, 130),
    ("sha512", None, "00", 3, 2, 64),
    ("md5", "password", "73616C7473616C74", 2, 5, 16),
]

out = ["# PKCS #12 key derivation (RFC 7292, appendix B.2)",
       "# Format: alg / password = UTF-8 hex (absent: no password at all) / bmp = the BMPString the KDF takes /",
       "# salt hex / id (1 key, 2 IV, 3 MAC) / iterations (decimal) / key hex (its length is the length asked).",
       "# Made by tests/vectors/gen/pkcs12_kdf.py: OpenSSL libcrypto and a pure-Python RFC 7292 B.2 agree on every",
       "# record; the first three are the published SHA-1 smeg/queeg values.", ""]
for alg, password, salt, ident, iters, n in CASES:
    s = bytes.fromhex(salt)
    a = openssl(alg, password, s, ident, iters, n)
    b = pure(alg, bmp(password), s, ident, iters, n)
    assert a == b, (alg, password)
    key = (alg, password, salt, ident, iters, n)
    if key in PRINTED:
        assert a.hex().upper() == PRINTED[key], key
    out.append("alg = " + NAMES[alg])
    if password is not None:
        out.append("password = " + password.encode("utf-8").hex().upper())
    out.append("bmp = " + bmp(password).hex().upper())
    out.append("salt = " + salt.upper())
    out.append("id = %d" % ident)
    out.append("iterations = %d" % iters)
    out.append("key = " + a.hex().upper())
    out.append("")
sys.stdout.write("\n".join(out))
