#!/usr/bin/env python3
"""Writes a reproducible zip of a folder: sorted entries, one fixed time, fixed
permissions, deflated at level 9. The same folder always gives the same bytes.

    write-zip.py [--folders] FOLDER TARGET

Entries are named relative to FOLDER. --folders adds an entry for each folder (the
customer zip has them; a NuGet package has none). The time is SOURCE_DATE_EPOCH
(zip times start in 1980).
"""
import os
import sys
import time
import zipfile


def main():
    arguments = sys.argv[1:]
    folders = arguments[:1] == ["--folders"]
    if folders:
        arguments = arguments[1:]
    source, target = arguments
    when = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
    entries = []
    for folder, _, files in os.walk(source):
        rel = os.path.relpath(folder, source).replace(os.sep, "/")
        prefix = "" if rel == "." else rel + "/"
        if folders and prefix:
            entries.append(prefix)
        entries += [prefix + name for name in files]
    with zipfile.ZipFile(target + ".tmp", "w") as archive:
        for entry in sorted(entries):
            info = zipfile.ZipInfo(entry, date_time=when)
            info.create_system = 3
            if entry.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(os.path.join(source, entry), "rb") as data:
                    archive.writestr(info, data.read(), compresslevel=9)
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
