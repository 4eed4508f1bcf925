#!/usr/bin/env python3
"""Says how two builds of one package differ: for zips (the zip, the NuGet package,
the wheels) the entries that differ, and for each the number of differing bytes.
    zip-difference.py FIRST SECOND"""
import sys
import zipfile


def main():
    first, second = sys.argv[1:]
    if not (zipfile.is_zipfile(first) and zipfile.is_zipfile(second)):
        print("%s and %s differ (not zips)" % (first, second))
        return 1
    with zipfile.ZipFile(first) as a, zipfile.ZipFile(second) as b:
        names_a, names_b = set(a.namelist()), set(b.namelist())
        for name in sorted(names_a ^ names_b):
            print("only in one: " + name)
        for name in sorted(names_a & names_b):
            data_a, data_b = a.read(name), b.read(name)
            info_a, info_b = a.getinfo(name), b.getinfo(name)
            if data_a != data_b:
                count = sum(x != y for x, y in zip(data_a, data_b)) + abs(len(data_a) - len(data_b))
                print("%s: %d bytes differ" % (name, count))
            elif (info_a.date_time, info_a.external_attr) != (info_b.date_time, info_b.external_attr):
                print("%s: time or permissions differ" % name)
    return 1


if __name__ == "__main__":
    sys.exit(main())
