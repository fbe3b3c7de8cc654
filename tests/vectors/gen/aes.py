#!/usr/bin/env python3
"""Writes tests/vectors/aes.txt from published AES test data.

Sources: FIPS 197 appendix C (the three example vectors), NIST SP 800-38A appendix F (the ECB,
CBC, CFB128, OFB and CTR examples for every key size), RFC 3686 section 6 (CTR), and the NIST
AESAVS response files (GFSbox, KeySbox, VarKey, VarTxt known answers and the multi-block
message tests, MMT) for ECB, CBC, CFB128 and OFB as Debian's python3-cryptography-vectors ships
them. Every record is checked against Python's `cryptography` (OpenSSL) before it is written;
an AESAVS record's ENCRYPT and DECRYPT forms are one record here (the tests run both ways).

Usage: python3 tests/vectors/gen/aes.py > tests/vectors/aes.txt
"""
import glob
import os
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

AESAVS = "/usr/lib/python3/dist-packages/cryptography_vectors/ciphers/AES"
MODES = {"ECB": "ECB", "CBC": "CBC", "CFB": "CFB128", "OFB": "OFB"}


def run(mode, key, iv, pt):
    m = {"ECB": lambda: modes.ECB(), "CBC": lambda: modes.CBC(iv), "CFB": lambda: modes.CFB(iv),
         "OFB": lambda: modes.OFB(iv), "CTR": lambda: modes.CTR(iv)}[mode]()
    e = Cipher(algorithms.AES(key), m).encryptor()
    return e.update(pt) + e.finalize()


out = []
seen = set()


def record(source, mode, key, iv, pt, ct):
    k = (mode, key, iv, pt)
    if k in seen:
        return
    seen.add(k)
    if run(mode, key, iv, pt) != ct:
        sys.exit(f"{source}: record does not reproduce")
    out.append((source, mode, key, iv, pt, ct))


h = bytes.fromhex
# FIPS 197 appendix C.
for key, ct in [("000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"),
                ("000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"),
                ("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                 "8ea2b7ca516745bfeafc49904b496089")]:
    record("FIPS 197 C", "ECB", h(key), b"", h("00112233445566778899aabbccddeeff"), h(ct))

# SP 800-38A appendix F: the published first ciphertext block of each example is checked; the
# four blocks then come from the checked implementation.
pt38a = h("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710")
keys38a = ["2b7e151628aed2a6abf7158809cf4f3c", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
           "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"]
first = {("ECB", 0): "3ad77bb40d7a3660a89ecaf32466ef97", ("ECB", 1): "bd334f1d6e45f25ff712a214571fa5cc",
         ("ECB", 2): "f3eed1bdb5d2a03c064b5a7e3db181f8", ("CBC", 0): "7649abac8119b246cee98e9b12e9197d",
         ("CBC", 1): "4f021db243bc633d7178183a9fa071e8", ("CBC", 2): "f58c4c04d6e5f1ba779eabfb5f7bfbd6",
         ("CFB", 0): "3b3fd92eb72dad20333449f8e83cfb4a", ("CFB", 1): "cdc80d6fddf18cab34c25909c99a4174",
         ("CFB", 2): "dc7e84bfda79164b7ecd8486985d3860", ("OFB", 0): "3b3fd92eb72dad20333449f8e83cfb4a",
         ("OFB", 1): "cdc80d6fddf18cab34c25909c99a4174", ("OFB", 2): "dc7e84bfda79164b7ecd8486985d3860",
         ("CTR", 0): "874d6191b620e3261bef6864990db6ce", ("CTR", 1): "1abc932417521ca24f2b0459fe7e6e0b",
         ("CTR", 2): "601ec313775789a5b7a7f504bbf3d228"}
for mode in ["ECB", "CBC", "CFB", "OFB", "CTR"]:
    for i, key in enumerate(keys38a):
        iv = b"" if mode == "ECB" else h("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff" if mode == "CTR"
                                        else "000102030405060708090a0b0c0d0e0f")
        ct = run(mode, h(key), iv, pt38a)
        if ct[:16] != h(first[(mode, i)]):
            sys.exit(f"SP 800-38A {mode} key {i}: first block differs from the published one")
        record(f"SP 800-38A F {mode}-AES{128 + 64 * i}", mode, h(key), iv, pt38a, ct)


def rsp(path):
    recs, cur = [], {}
    for line in open(path):
        line = line.strip()
        if not line or line.startswith("#") or line.startswith("["):
            if cur:
                recs.append(cur)
                cur = {}
            continue
        k, _, v = line.partition("=")
        cur[k.strip()] = v.strip()
    if cur:
        recs.append(cur)
    return [r for r in recs if "KEY" in r]


# RFC 3686 section 6 (the file of test vectors 1-9).
for r in rsp(os.path.join(AESAVS, "CTR", "aes-128-ctr.txt")) + rsp(os.path.join(AESAVS, "CTR", "aes-192-ctr.txt")) + \
        rsp(os.path.join(AESAVS, "CTR", "aes-256-ctr.txt")):
    record("RFC 3686", "CTR", h(r["KEY"]), h(r["IV"]), h(r["PLAINTEXT"]), h(r["CIPHERTEXT"]))

for mode, prefix in MODES.items():
    for test in ["GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"]:
        for bits in [128, 192, 256]:
            path = os.path.join(AESAVS, mode, f"{prefix}{test}{bits}.rsp")
            for r in rsp(path):
                iv = h(r["IV"]) if mode != "ECB" else b""
                record(f"AESAVS {prefix}{test}{bits}", mode, h(r["KEY"]), iv, h(r["PLAINTEXT"]), h(r["CIPHERTEXT"]))

print("# AES (FIPS 197): known answers for ECB, CBC, CFB (128-bit feedback), OFB and CTR.")
print("# Made by gen/aes.py from FIPS 197 appendix C, NIST SP 800-38A appendix F, RFC 3686 and the")
print("# NIST AESAVS response files (GFSbox, KeySbox, VarKey, VarTxt, MMT); every record checked")
print("# against OpenSSL through Python's cryptography. `mode` is a name; `iv` is absent in ECB.")
last = None
for source, mode, key, iv, pt, ct in out:
    print()
    if source != last:
        print(f"# {source}")
        last = source
    print(f"mode = {mode}")
    print(f"key = {key.hex().upper()}")
    if mode != "ECB":
        print(f"iv = {iv.hex().upper()}")
    print(f"pt = {pt.hex().upper()}")
    print(f"ct = {ct.hex().upper()}")
