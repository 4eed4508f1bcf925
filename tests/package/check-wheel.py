#!/usr/bin/env python3
"""Checks a mivora wheel as pip reads it.

    check-wheel.py WHEEL VERSION PLATFORM LICENSE LIBRARY

The file name and the WHEEL file carry py3-none-PLATFORM (not pure Python); the
metadata names mivora, the version and the MIT licence with its file; RECORD lists
every entry with its hash; the wheel holds the library given (the zip's DLL for
win32 and win_amd64, of that bitness by its PE machine type; libMivora.so for Linux)
and the repository's LICENSE.
"""
import base64
import hashlib
import os
import struct
import sys
import zipfile

PE_MACHINE = {"win32": 0x14C, "win_amd64": 0x8664}


def main():
    wheel, version, platform, licence, library = sys.argv[1:]
    problems = []
    tag = "py3-none-" + platform
    if os.path.basename(wheel) != "mivora-%s-%s.whl" % (version, tag):
        problems.append("named " + os.path.basename(wheel))
    info = "mivora-%s.dist-info/" % version
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        wheel_file = archive.read(info + "WHEEL").decode()
        for line in ("Tag: " + tag, "Root-Is-Purelib: false"):
            if line not in wheel_file.splitlines():
                problems.append("WHEEL lacks " + line)
        metadata = archive.read(info + "METADATA").decode().split("\n\n")[0].splitlines()
        for line in ("Name: mivora", "Version: " + version, "License: MIT", "License-File: LICENSE",
                     "Classifier: License :: OSI Approved :: MIT License"):
            if line not in metadata:
                problems.append("METADATA lacks " + line)
        if archive.read(info + "LICENSE") != open(licence, "rb").read():
            problems.append("the wheel's LICENSE is not the repository's")
        record = {}
        for line in archive.read(info + "RECORD").decode().splitlines():
            path, digest, _ = line.rsplit(",", 2)
            record[path] = digest
        for name in names:
            if name == info + "RECORD":
                continue
            data = archive.read(name)
            digest = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            if record.get(name) != digest:
                problems.append("RECORD does not match " + name)
        library_name = "mivora/" + ("libMivora.so" if platform.startswith("linux") else "Mivora.dll")
        libraries = [n for n in names if n.endswith((".dll", ".so"))]
        if libraries != [library_name]:
            problems.append("libraries %s, expected %s" % (libraries, library_name))
        else:
            data = archive.read(library_name)
            if data != open(library, "rb").read():
                problems.append(library_name + " is not " + library)
            if platform in PE_MACHINE:
                pe = struct.unpack_from("<I", data, 0x3C)[0]
                found = struct.unpack_from("<H", data, pe + 4)[0]
                if found != PE_MACHINE[platform]:
                    problems.append("%s is for machine 0x%x" % (library_name, found))
            elif data[:4] != b"\x7fELF" or data[4] != 2 or struct.unpack_from("<H", data, 18)[0] != 62:
                problems.append(library_name + " is not an x86-64 ELF library")
    print("%s: %s" % (os.path.basename(wheel), ", ".join(sorted(names))))
    for problem in problems:
        print("FAILED: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
