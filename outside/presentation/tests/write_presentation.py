#!/usr/bin/env python3
"""A second, independent writer of presentations for the launcher's tests.

  write_presentation.py write JOB.json
      JOB: {"launcher": path, "output": path, "manifest": path,
             "layout": "shipped" | "directory-first",
             "parameters": {"mode": int, "delete": int, "strings": [10 texts]} (optional),
             "files": [[entry name, source path], ...]}
      Writes the launcher's bytes and the archive; "parameters" becomes the
      last entry "parameters.bin". The manifest lists "sha256  name" per entry.
      Without "output" only the manifest is written.
  write_presentation.py check MANIFEST FOLDER
      Exit 0 when the folder holds exactly the manifest's files with its hashes.
"""
import hashlib
import json
import os
import struct
import sys
import zlib


def parameters_bytes(parameters):
    out = b"0MRP" + struct.pack("<iB", parameters["mode"], parameters["delete"])
    strings = parameters["strings"]
    assert len(strings) == 10
    for text in strings:
        units = text.encode("utf-16-le")
        out += struct.pack("<i", len(units) // 2) + units
    return out


def write(job):
    entries = []
    for name, path in job["files"]:
        with open(path, "rb") as f:
            entries.append((name, f.read()))
    if "parameters" in job:
        entries.append(("parameters.bin", parameters_bytes(job["parameters"])))
    with open(job["manifest"], "w", encoding="utf-8") as f:
        for name, data in entries:
            f.write(hashlib.sha256(data).hexdigest() + "  " + name + "\n")
    if job.get("output") is None:
        return
    with open(job["launcher"], "rb") as f:
        image = f.read()

    stored = [zlib.compress(data) for _, data in entries]
    records = []
    names = b""
    directory_first = job.get("layout") == "directory-first"
    directory_size = 22 * len(entries) + sum(len(n.encode("utf-16-le")) for n, _ in entries)
    offset = 12 + (directory_size if directory_first else 0)
    for (name, data), packed in zip(entries, stored):
        units = name.encode("utf-16-le")
        records.append(struct.pack("<IIIIIH", offset, zlib.crc32(packed), len(packed),
                                   zlib.crc32(data), len(data), len(units) // 2))
        names += units
        offset += len(packed)
    data_block = b"".join(stored)
    directory = b"".join(records) + names
    if directory_first:
        body = directory + data_block
        directory_offset = 12
    else:
        body = data_block + directory
        directory_offset = 12 + len(data_block)
    archive = b"PAKH" + struct.pack("<II", len(entries), directory_offset) + body
    archive += b"PAKF" + struct.pack("<I", len(archive) + 8)
    with open(job["output"], "wb") as f:
        f.write(image + archive)


def check(manifest, folder):
    expected = {}
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            digest, name = line.rstrip("\n").split("  ", 1)
            expected[name] = digest
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = hashlib.sha256(f.read()).hexdigest()
    if found != expected:
        for name in sorted(set(found) | set(expected)):
            if found.get(name) != expected.get(name):
                print("differs:", name, found.get(name), expected.get(name), file=sys.stderr)
        return 1
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        with open(sys.argv[2], encoding="utf-8") as f:
            write(json.load(f))
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        return check(sys.argv[2], sys.argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
