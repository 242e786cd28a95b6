#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: valid preset files and damaged variants.

The checksum is computed here on its own (64-bit FNV-1a with the product's own
offset basis), independently of the C++ code. Run from this folder:
    python3 make_seed_corpus.py
"""
import os
import struct

BASIS = 0x14650FB0739D0383
PRIME = 0x100000001B3


def checksum(data: bytes) -> int:
    h = BASIS
    for b in data:
        h = ((h ^ b) * PRIME) & 0xFFFFFFFFFFFFFFFF
    return h


def float_hex(v: float) -> str:
    return "%08x" % struct.unpack(">I", struct.pack(">f", v))[0]


def body(product, name, params, extras, version="1"):
    lines = [b"TESMAR-PRESET " + version.encode(), b"product " + product.encode(),
             b"name " + name.encode("utf-8"), b"params %d" % len(params)]
    lines += [b"p " + pid.encode() + b" " + val.encode() for pid, val in params]
    lines += [b"extras %d" % len(extras)]
    lines += [b"x " + key.encode() + b" " + val for key, val in extras]
    return b"".join(l + b"\n" for l in lines)


def seal(data: bytes) -> bytes:
    return data + b"end %016x\n" % checksum(data)


def main():
    out = "corpus"
    os.makedirs(out, exist_ok=True)
    ids = ["amount", "range", "bandLo", "bandHi", "style", "speed", "thresholdMode",
           "thresholdOffset", "absThreshold", "latencyMode", "stereoMode", "channelLink",
           "attackTrim", "releaseTrim", "sensitivity"]
    full = [(pid, float_hex(i / 15.0)) for i, pid in enumerate(ids)]
    example = seal(body("Wndl", "Soft", [("amount", "3f000000")], [("note", b"line1\\nline2")]))

    seeds = {
        "valid-worked-example": example,
        "valid-full": seal(body("Wndl", "Vocal \u00e9\U0001F3A4 take", full, [])),
        "valid-empty": seal(body("Wndl", "-", [], [])),
        "valid-extras": seal(body("Wndl", "Extras", [("amount", "3f800000")],
                                  [("a.b", b"\\\\ \\r\\n\\x00\\x7f"), ("raw", b"\ttab \xc3\xa9\xff"),
                                   ("empty", b"")])),
        "valid-version-zeros": seal(body("Wndl", "Zeros", [], [], version="000001")),
        "valid-other-product": seal(body("Xy-9_", "Other", [("p", "00000000")], [])),
        "bad-newer-version": seal(body("Wndl", "New", [], [], version="2")),
        "bad-version-zero": seal(body("Wndl", "Zero", [], [], version="0")),
        "bad-crlf": example.replace(b"\n", b"\r\n"),
        "bad-checksum": example[:-2] + b"1\n",
        "bad-no-final-newline": example[:-1],
        "bad-trailing-byte": example + b"x",
        "bad-duplicate-id": seal(body("Wndl", "Dup", [("a", "00000000"), ("a", "3f800000")], [])),
        "bad-infinity": seal(body("Wndl", "Inf", [("a", "7f800000")], [])),
        "bad-upper-escape": seal(body("Wndl", "Esc", [], [("k", b"\\x0A")])),
        "bad-name-space": seal(body("Wndl", " Lead", [], [])),
        "bad-name-dots": seal(body("Wndl", "...", [], [])),
        "bad-count": seal(body("Wndl", "Count", [], []).replace(b"params 0", b"params 4097")),
        "bad-header-only": example[:example.index(b"params")],
        "bad-empty": b"",
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name + ".tspreset"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
