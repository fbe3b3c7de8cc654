#!/usr/bin/env python3
"""Writes tests/vectors/hmac.txt and tests/vectors/pbkdf2.txt. Not run by the build or CI.

Inputs are those of RFC 2202 (HMAC-MD5, HMAC-SHA-1), RFC 4231 (HMAC-SHA-224/256/384/512) and
RFC 6070 (PBKDF2-HMAC-SHA1), plus PBKDF2 with SHA-256/SHA-512 (computed). Each output is computed
twice and must agree: OpenSSL's libcrypto (hmac.digest, hashlib.pbkdf2_hmac) and a pure-Python
HMAC/PBKDF2 over Python's own digest modules (_md5, _sha1, _sha256, _sha512). A few outputs are
also checked against the values printed in the RFCs.
"""
import _md5
import _sha1
import _sha256
import _sha512
import hashlib
import hmac
import os
import sys

BUILTIN = {"md5": _md5.md5, "sha1": _sha1.sha1, "sha224": _sha256.sha224, "sha256": _sha256.sha256,
           "sha384": _sha512.sha384, "sha512": _sha512.sha512}
NAMES = {"md5": "MD5", "sha1": "SHA-1", "sha224": "SHA-224", "sha256": "SHA-256", "sha384": "SHA-384",
         "sha512": "SHA-512"}

PRINTED = {  # values printed in the RFCs
    ("md5", 1): "9294727A3638BB1C13F48EF8158BFC9D",
    ("md5", 2): "750C783E6AB0B503EAA86E310A5DB738",
    ("sha1", 1): "B617318655057264E28BC0B6FB378C8EF146BE00",
    ("sha1", 2): "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79",
    ("sha256", 1): "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7",
    ("sha256", 2): "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843",
}
PRINTED_PBKDF2 = {
    (b"password", b"salt", 1, 20): "0C60C80F961F0E71F3A9B524AF6012062FE037A6",
    (b"password", b"salt", 2, 20): "EA6C014DC72D6F8CCD1ED92ACE1D41F0D8DE8957",
    (b"password", b"salt", 4096, 20): "4B007901B765489ABEAD49D926F721D065A429C1",
}


def pure_hmac(alg, key, msg):
    h = BUILTIN[alg]
    block = h().block_size
    if len(key) > block:
        key = h(key).digest()
    key = key.ljust(block, b"\0")
    inner = h(bytes(k ^ 0x36 for k in key) + msg).digest()
    return h(bytes(k ^ 0x5C for k in key) + inner).digest()


def mac(alg, key, msg):
    a = hmac.digest(key, msg, alg)
    if a != pure_hmac(alg, key, msg):
        sys.exit(f"HMAC peers disagree ({alg})")
    return a.hex().upper()


def pure_pbkdf2(alg, pw, salt, c, n):
    out = b""
    i = 1
    while len(out) < n:
        u = pure_hmac(alg, pw, salt + i.to_bytes(4, "big"))
        t = bytearray(u)
        for _ in range(c - 1):
            u = pure_hmac(alg, pw, u)
            t = bytearray(x ^ y for x, y in zip(t, u))
        out += bytes(t)
        i += 1
    return out[:n]


def pbkdf2(alg, pw, salt, c, n):
    a = hashlib.pbkdf2_hmac(alg, pw, salt, c, n)
    if a != pure_pbkdf2(alg, pw, salt, c, n):
        sys.exit(f"PBKDF2 peers disagree ({alg})")
    r = a.hex().upper()
    if alg == "sha1" and (pw, salt, c, n) in PRINTED_PBKDF2 and PRINTED_PBKDF2[(pw, salt, c, n)] != r:
        sys.exit("PBKDF2 differs from RFC 6070")
    return r


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rfc2202 = [
        (1, b"\x0b" * 16, b"Hi There"), (2, b"Jefe", b"what do ya want for nothing?"),
        (3, b"\xaa" * 16, b"\xdd" * 50), (4, bytes(range(1, 26)), b"\xcd" * 50),
        (5, b"\x0c" * 16, b"Test With Truncation"),
        (6, b"\xaa" * 80, b"Test Using Larger Than Block-Size Key - Hash Key First"),
        (7, b"\xaa" * 80, b"Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
    ]
    rfc4231 = [
        (1, b"\x0b" * 20, b"Hi There"), (2, b"Jefe", b"what do ya want for nothing?"),
        (3, b"\xaa" * 20, b"\xdd" * 50), (4, bytes(range(1, 26)), b"\xcd" * 50),
        (5, b"\x0c" * 20, b"Test With Truncation"),
        (6, b"\xaa" * 131, b"Test Using Larger Than Block-Size Key - Hash Key First"),
        (7, b"\xaa" * 131, b"This is a test using a larger than block-size key and a larger than block-size data. "
                           b"The key needs to be hashed before being used by the HMAC algorithm."),
    ]
    lines = ["# HMAC (RFC 2104)",
             "# Format: alg / key hex / in = message hex / mac = the full HMAC output (RFC 2202 and 4231",
             "# case 5 print it truncated; the full value is given here).",
             "# Made by tests/vectors/gen/hmac_pbkdf2.py: OpenSSL libcrypto and a pure-Python HMAC over",
             "# Python's own digest modules agree on every record; cases 1 and 2 equal the printed values.", ""]
    sha1_cases = [(n, (k[:1] * 20 if n in (1, 3, 5) else k), m) for n, k, m in rfc2202]
    for alg, cases, src in [("md5", rfc2202, "RFC 2202, section 2"), ("sha1", sha1_cases, "RFC 2202, section 3"),
                            ("sha224", rfc4231, "RFC 4231, section 4"), ("sha256", rfc4231, "RFC 4231, section 4"),
                            ("sha384", rfc4231, "RFC 4231, section 4"), ("sha512", rfc4231, "RFC 4231, section 4")]:
        lines += ["# %s, HMAC-%s" % (src, NAMES[alg]), ""]
        for n, k, m in cases:
            r = mac(alg, k, m)
            if (alg, n) in PRINTED and PRINTED[(alg, n)] != r:
                sys.exit(f"HMAC-{alg} case {n} differs from the RFC")
            lines += ["# test case %d" % n, "alg = " + NAMES[alg], "key = " + k.hex().upper(),
                      "in = " + m.hex().upper(), "mac = " + r, ""]
    # Beyond the RFCs: an empty key and message, and keys of block size and block size + 1.
    lines += ["# Edge cases (computed): empty key and message; keys of exactly one block and one byte more", ""]
    for alg in ["md5", "sha1", "sha224", "sha256", "sha384", "sha512"]:
        block = BUILTIN[alg]().block_size
        for k, m in [(b"", b""), (bytes(range(block)), b"abc"), (bytes(range(block + 1)), b"abc")]:
            lines += ["alg = " + NAMES[alg], "key = " + k.hex().upper(), "in = " + m.hex().upper(),
                      "mac = " + mac(alg, k, m), ""]
    with open(os.path.join(here, "..", "hmac.txt"), "w") as f:
        f.write("\n".join(lines))

    lines = ["# PBKDF2 (RFC 8018, 5.2) with HMAC",
             "# Format: alg / password hex / salt hex / iterations (decimal) / dk = derived key hex (its length is dkLen).",
             "# Made by tests/vectors/gen/hmac_pbkdf2.py: OpenSSL libcrypto and a pure-Python PBKDF2 agree on every",
             "# record; the first three SHA-1 records equal RFC 6070's printed values.", "",
             "# RFC 6070, section 2 (the 16777216-iteration case is left out to keep the tests fast)", ""]
    rfc6070 = [(b"password", b"salt", 1, 20), (b"password", b"salt", 2, 20), (b"password", b"salt", 4096, 20),
               (b"passwordPASSWORDpassword", b"saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25),
               (b"pass\0word", b"sa\0lt", 4096, 16)]
    extra = [(b"password", b"salt", 1, 32), (b"password", b"salt", 4096, 32), (b"", b"", 3, 80),
             (b"passwordPASSWORDpassword", b"saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40),
             (b"x" * 200, b"NaCl", 1000, 130)]
    for alg, cases, note in [("sha1", rfc6070, None),
                             ("sha256", extra, "# PBKDF2-HMAC-SHA-256 (computed)"),
                             ("sha512", extra, "# PBKDF2-HMAC-SHA-512 (computed)"),
                             ("md5", extra[:3], "# PBKDF2-HMAC-MD5 (computed)")]:
        if note:
            lines += [note, ""]
        for pw, salt, c, n in cases:
            lines += ["alg = " + NAMES[alg], "password = " + pw.hex().upper(), "salt = " + salt.hex().upper(),
                      "iterations = %d" % c, "dk = " + pbkdf2(alg, pw, salt, c, n), ""]
    with open(os.path.join(here, "..", "pbkdf2.txt"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
