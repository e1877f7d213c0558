#!/usr/bin/env python3
"""Unpacks the archive a packed presentation carries at its end, apart from the
launcher's own reader: python3 read_presentation.py FILE FOLDER.

The archive, found from the file's end: "PAKF" and the archive's length to the
end; at its start "PAKH", the entry count and the directory's offset; one zlib
stream per entry; the directory of 22-byte records (data offset, stored CRC-32,
stored size, inflated CRC-32, inflated size, name length) and the names in
UTF-16LE. Writes each entry into FOLDER and prints "name size" per entry;
exits 1 with the reason on a damaged archive.
"""
import os
import struct
import sys
import zlib


def fail(reason):
    print(reason, file=sys.stderr)
    sys.exit(1)


def main():
    path, folder = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    if len(data) < 8 or data[-8:-4] != b"PAKF":
        fail("no archive trailer")
    (length,) = struct.unpack("<I", data[-4:])
    start = len(data) - length
    if start < 0 or data[start:start + 4] != b"PAKH":
        fail("no archive header")
    count, directory = struct.unpack("<II", data[start + 4:start + 12])
    records = []
    at = start + directory
    for _ in range(count):
        records.append(struct.unpack("<IIIIIH", data[at:at + 22]))
        at += 22
    for offset, stored_crc, stored, inflated_crc, inflated, name_units in records:
        name = data[at:at + 2 * name_units].decode("utf-16-le")
        at += 2 * name_units
        packed = data[start + offset:start + offset + stored]
        if zlib.crc32(packed) != stored_crc:
            fail("stored CRC of " + name)
        content = zlib.decompress(packed)
        if len(content) != inflated or zlib.crc32(content) != inflated_crc:
            fail("inflated size or CRC of " + name)
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(content)
        print(name, len(content))


if __name__ == "__main__":
    main()
