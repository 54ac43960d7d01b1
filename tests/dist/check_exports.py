#!/usr/bin/python3
"""Checks what each shared library of the distribution folder exports.

A deliverable module exports its entry (or entries) and nothing else;
libvelftp.so exports exactly the functions velftp.h declares; the panel
runtime exports its gs API only; the Qt back end its factory. Nothing of the
C++ standard library's or OpenSSL's is exported by any of them.

usage: check_exports.py DIST_DIR VELFTP_HEADER
"""

import os
import re
import subprocess
import sys

MODULE_ENTRIES = {
    "VELXFR.SO": {"VELXFR"},
    "FILEAUD.SO": {"FILEAUD", "FILEAUD_WITH_REASON"},
    "SRVLIST.SO": {"SRVLIST"},
    "TLSCHK.SO": {"TLSCHK"},
    "XFRGAUGE.SO": {"TRANSINIT"},
    "XFRCALL.SO": {"RunTransferA", "DLLCALL"},
}
GS_API = re.compile(r"(typeinfo for |typeinfo name for |vtable for )?gs::")


def exports(path):
    out = subprocess.run(["nm", "-D", "--defined-only", "--demangle", path],
                         check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            names.add(parts[2])
    return names


def declared_velftp(header):
    with open(header, encoding="utf-8") as f:
        text = f.read()
    return set(re.findall(r"VELFTP_API\b[^;{]*?\b(velftp_\w+)\s*\(", text))


def problems_of(name, found, velftp_api):
    if name in MODULE_ENTRIES:
        wanted = MODULE_ENTRIES[name]
        return ["exports %s" % s for s in sorted(found - wanted)] + \
               ["lacks its entry %s" % s for s in sorted(wanted - found)]
    if name == "libvelftp.so":
        return ["exports %s" % s for s in sorted(found - velftp_api)] + \
               ["lacks %s" % s for s in sorted(velftp_api - found)]
    if name == "libvelpanels.so":
        bad = ["exports %s" % s for s in sorted(found) if not GS_API.match(s)]
        return bad + ([] if "gs::GS" in " ".join(found) else ["lacks the GS entry"])
    if name == "libvelpanels_qt.so":
        return ["exports %s" % s for s in sorted(found - {"velpanels_create_backend"})] + \
               ([] if "velpanels_create_backend" in found else ["lacks velpanels_create_backend"])
    return ["is a shared library nobody said what it may export"]


def main(argv):
    dist, header = argv[1], argv[2]
    velftp_api = declared_velftp(header)
    if not velftp_api:
        print("no velftp_* declarations found in %s" % header)
        return 1
    failures = 0
    checked = 0
    for name in sorted(os.listdir(dist)):
        if not (name.endswith(".SO") or name.endswith(".so")):
            continue
        checked += 1
        found = exports(os.path.join(dist, name))
        problems = problems_of(name, found, velftp_api)
        for p in problems:
            print("%s %s" % (name, p))
        failures += len(problems)
        if not problems:
            print("%s: %d exported, as it should" % (name, len(found)))
    if checked == 0:
        print("no shared libraries in %s" % dist)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
