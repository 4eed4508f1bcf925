#!/usr/bin/env python3
"""Checks the NuGet package as NuGet and a .NET Framework build read it.

    check-nupkg.py NUPKG VERSION LICENSE DLL32 DLL64

Its entries are exactly the expected ones; the nuspec names the id, the version,
the licence file, the readme and a description, and no URL; the licence is the
repository's; each runtimes/win-*/native/Mivora.dll is the DLL of its bitness (PE
machine type) and the zip's; build/Mivora.targets copies each of them, as found
from the targets file's folder, into x86\\ and x64\\ of the output.
"""
import posixpath
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

MACHINE = {0x14C: "x86", 0x8664: "x64"}


def machine(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE image"
    return MACHINE.get(struct.unpack_from("<H", data, pe + 4)[0], "other")


def main():
    nupkg, version, licence, dll32, dll64 = sys.argv[1:]
    problems = []
    with zipfile.ZipFile(nupkg) as archive:
        names = sorted(archive.namelist())
        print("\n".join(names))
        expected = sorted(["[Content_Types].xml", "_rels/.rels", "Mivora.nuspec", "LICENSE.txt", "README.md",
                           "build/Mivora.targets", "lib/net462/Mivora.Net.dll",
                           "runtimes/win-x86/native/Mivora.dll", "runtimes/win-x64/native/Mivora.dll"])
        if names != expected:
            problems.append("entries %s, expected %s" % (names, expected))
        ns = {"n": "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"}
        metadata = ET.fromstring(archive.read("Mivora.nuspec")).find("n:metadata", ns)
        for field, want in [("id", "Mivora"), ("version", version), ("license", "LICENSE.txt"),
                            ("readme", "README.md"), ("requireLicenseAcceptance", "false")]:
            got = metadata.findtext("n:" + field, None, ns)
            if got != want:
                problems.append("nuspec %s is %r, not %r" % (field, got, want))
        if metadata.find("n:license", ns).get("type") != "file":
            problems.append("the nuspec's licence is not a file")
        if not (metadata.findtext("n:description", "", ns) or "").strip():
            problems.append("the nuspec has no description")
        for field in ("projectUrl", "repository", "licenseUrl"):
            if metadata.find("n:" + field, ns) is not None:
                problems.append("the nuspec names a " + field)
        if archive.read("LICENSE.txt") != open(licence, "rb").read():
            problems.append("LICENSE.txt is not the repository's LICENSE")
        for bits, path, zip_dll in [("x86", "runtimes/win-x86/native/Mivora.dll", dll32),
                                    ("x64", "runtimes/win-x64/native/Mivora.dll", dll64)]:
            data = archive.read(path)
            if machine(data) != bits:
                problems.append("%s is for %s" % (path, machine(data)))
            if data != open(zip_dll, "rb").read():
                problems.append(path + " is not the zip's DLL")
        msbuild = {"m": "http://schemas.microsoft.com/developer/msbuild/2003"}
        copied = {}
        for item in ET.fromstring(archive.read("build/Mivora.targets")).iter("{%s}None" % msbuild["m"]):
            source = item.get("Include").replace("$(MSBuildThisFileDirectory)", "build/").replace("\\", "/")
            source = posixpath.normpath(source)
            if source not in names:
                problems.append("the targets copy %s, not in the package" % source)
                continue
            if item.findtext("m:CopyToOutputDirectory", None, msbuild) not in ("PreserveNewest", "Always"):
                problems.append("the targets do not copy " + source)
            copied[item.findtext("m:Link", "", msbuild)] = machine(archive.read(source))
        if copied != {"x86\\Mivora.dll": "x86", "x64\\Mivora.dll": "x64"}:
            problems.append("the targets copy %s" % copied)
        else:
            print("build/Mivora.targets: x86\\Mivora.dll (x86), x64\\Mivora.dll (x64)")
    for problem in problems:
        print("FAILED: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
