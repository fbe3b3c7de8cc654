#!/usr/bin/env python3
"""Writes tests/vectors/sha2.txt. Not run by the build or CI; kept so the file can be re-made.

Every digest is computed by three implementations that must agree: Python's own SHA-2 modules
(_sha256/_sha512, independent of OpenSSL), hashlib (OpenSSL's libcrypto) and the `openssl dgst`
tool on a temporary file. The FIPS 180-4 example digests are also checked against the values
published with the standard.
"""
import _sha256
import _sha512
import hashlib
import os
import subprocess
import sys
import tempfile

ALGS = [("SHA-224", _sha256.sha224, "sha224", 64), ("SHA-256", _sha256.sha256, "sha256", 64),
        ("SHA-384", _sha512.sha384, "sha384", 128), ("SHA-512", _sha512.sha512, "sha512", 128)]

PUBLISHED = {  # FIPS 180-4 examples (NIST, "Example Algorithms"): "abc"
    ("SHA-224", b"abc"): "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7",
    ("SHA-256", b"abc"): "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
    ("SHA-384", b"abc"): "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED"
                         "8086072BA1E7CC2358BAECA134C825A7",
    ("SHA-512", b"abc"): "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
                         "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F",
}


def digest(name, builtin, ossl, msg):
    a = builtin(msg).hexdigest().upper()
    b = hashlib.new(ossl, msg).hexdigest().upper()
    with tempfile.NamedTemporaryFile() as f:
        f.write(msg)
        f.flush()
        out = subprocess.run(["openssl", "dgst", "-" + ossl, "-r", f.name], check=True,
                             capture_output=True, text=True).stdout
    c = out.split()[0].upper()
    if not a == b == c:
        sys.exit(f"peers disagree on {name} of {len(msg)} bytes")
    if (name, msg) in PUBLISHED and PUBLISHED[(name, msg)] != a:
        sys.exit(f"{name} differs from the published example")
    return a


def stream(seed, n):
    """Deterministic message bytes: SHA-256 in counter mode over a seed."""
    out = bytearray()
    i = 0
    while len(out) < n:
        out += hashlib.sha256(seed + i.to_bytes(4, "big")).digest()
        i += 1
    return bytes(out[:n])


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sha2.txt")
    lines = ["# SHA-224, SHA-256, SHA-384, SHA-512 message digests (FIPS 180-4)",
             "# Format: alg / in = message bytes hex (empty = empty message) or repeat = BB x N / digest hex.",
             "# Made by tests/vectors/gen/sha2.py; every digest agreed in Python's own SHA-2 modules,",
             "# OpenSSL libcrypto (hashlib) and the openssl dgst tool.", ""]

    def record(name, builtin, ossl, msg, note=None, repeat=None):
        if note:
            lines.append("# " + note)
        lines.append("alg = " + name)
        if repeat:
            lines.append("repeat = %02X x %d" % repeat)
        else:
            lines.append("in = " + msg.hex().upper())
        lines.append("digest = " + digest(name, builtin, ossl, msg))
        lines.append("")

    examples = [(b"abc", 'text: "abc"'),
                (b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "448-bit two-block example"),
                (b"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
                 b"klmnopqrlmnopqrsmnopqrstnopqrstu", "896-bit example")]
    for name, builtin, ossl, block in ALGS:
        lines.append("# FIPS 180-4 examples, " + name)
        lines.append("")
        for msg, note in examples:
            record(name, builtin, ossl, msg, note)
        record(name, builtin, ossl, b"a" * 1000000, 'one million "a" (0x61) bytes', (0x61, 1000000))
    for name, builtin, ossl, block in ALGS:
        lines.append("# Byte-oriented short messages, " + name + ": every length 0..%d bytes (computed)" % block)
        lines.append("")
        for n in range(block + 1):
            record(name, builtin, ossl, stream(name.encode() + b"short", n) if n else b"")
    for name, builtin, ossl, block in ALGS:
        lines.append("# Byte-oriented long messages, " + name + ": lengths %d + 99k bytes (computed)" % (block * 3 - 1))
        lines.append("")
        for k in range(10):
            record(name, builtin, ossl, stream(name.encode() + b"long", block * 3 - 1 + 99 * k))
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
