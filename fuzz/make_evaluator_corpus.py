#!/usr/bin/python3
"""Writes the seed inputs of the evaluator definition fuzz targets into
fuzz/corpus/<target>/, built from the stream format tables with struct:
valid streams of every version and the malformed ones each reader must
refuse (newer versions, counts larger than the stream, cut records)."""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def i32(v):
    return struct.pack("<i", v)


def u32(v):
    return struct.pack("<I", v)


def f64(v):
    return struct.pack("<d", v)


def bool8(v):
    return b"\x01" if v else b"\x00"


def wstr(text):
    data = text.encode("utf-16-le") + b"\x00\x00"
    return u32(len(data)) + data


def step_loc(version=2, kinds=7, threshold=0.6, check=True):
    if version == 1:
        return i32(1) + f64(threshold) + bool8(check)
    return i32(version) + i32(kinds) + f64(threshold) + bool8(check)


def step(locs, version=2):
    body = i32(version) + u32(len(locs))
    if version >= 2:
        body += bool8(True)
    return body + f64(0.6) + bool8(False) + b"".join(locs)


def sub_field(name, steps, entries, version=2, formatter=""):
    body = i32(version) + u32(len(steps)) + u32(len(entries)) + wstr(name)
    body += b"".join(steps) + b"".join(wstr(e) for e in entries)
    if version >= 2:
        body += wstr(formatter)
    return body


def invoice():
    locs = [step_loc(), step_loc(check=False), step_loc(kinds=6)]
    sf = sub_field("Total", [step(locs)], ["Ocr1", "Ocr2.Total", ""], formatter="Amount")
    yield "v3.bin", i32(3) + u32(1) + u32(1) + u32(2) + sf + wstr("Freight") + wstr("A") + wstr("B")
    old = sub_field("Net", [step([step_loc(version=1)], version=1)], ["A", "", ""], version=1)
    yield "v1.bin", i32(1) + u32(1) + old
    yield "v4.bin", i32(4) + u32(0) * 3
    yield "huge_count.bin", i32(3) + u32(0xFFFFFFFF) + u32(0) + u32(0)
    yield "four_entries.bin", i32(1) + u32(1) + sub_field("N", [], ["", "", "", ""])
    yield "cut.bin", (i32(3) + u32(1) + u32(0) + u32(0) + sf)[:-9]


def ocr_voting():
    lists = b""
    for items in (["a", "b"], ["L.a", "L.b"], ["M.a", "M.b"]):
        lists += u32(len(items)) + b"".join(wstr(t) for t in items)
    doubles = u32(2) + f64(0.5) + f64(0.6) + u32(2) + f64(0.7) + f64(0.8)
    yield "v3.bin", u32(3) + lists + doubles + u32(2) + u32(0) + u32(2)
    yield "v2.bin", u32(2) + lists + doubles
    yield "v1.bin", u32(1)
    yield "v4.bin", u32(4) + lists
    yield "long_string.bin", u32(3) + u32(1) + wstr("x" * 512)
    yield "huge_count.bin", u32(3) + u32(0x7FFFFFFF) + wstr("x")


def standard():
    entries = i32(2) + wstr("A.Total") + wstr("B")
    yield "v5.bin", i32(5) + f64(0.8) + f64(0.1) + i32(1) + entries + i32(3) + bool8(True) + wstr("Items") + i32(4)
    yield "v1.bin", i32(1) + f64(0.7) + f64(0.2) + i32(0) + i32(1) + wstr("B")
    yield "twice.bin", i32(1) + f64(0.7) + f64(0.2) + i32(0) + i32(2) + wstr("B") + wstr("B")
    yield "negative_count.bin", i32(5) + f64(0.8) + f64(0.1) + i32(0) + i32(-1)


def relation():
    base = i32(4) + i32(1) + f64(2.0) + i32(1) + wstr("Label") + wstr("Value.Amount")
    yield "v4.bin", base + i32(2) + bool8(True) + bool8(False)
    yield "v1.bin", i32(1) + i32(3) + f64(5.0) + i32(2) + wstr("A") + wstr("B")
    yield "cut.bin", base[:-3]


def main():
    for target, make in (("evaluator_invoice", invoice), ("evaluator_ocr_voting", ocr_voting),
                         ("evaluator_standard", standard), ("evaluator_relation", relation)):
        folder = os.path.join(ROOT, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in make():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
