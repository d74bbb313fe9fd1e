#!/usr/bin/env python3
"""Regenerates the model into a temporary folder and compares it with the
committed sources. Exit status 1 and a unified diff when they differ.

    check_current.py <schemas folder> <source root>
"""

import difflib
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsd2cpp  # noqa: E402

FOLDERS = [os.path.join("src", "dfe", "cte", "model", "generated"), os.path.join("src", "dfe", "mdfe", "model", "generated")]


def files(root):
    out = {}
    for folder in FOLDERS:
        base = os.path.join(root, folder)
        if os.path.isdir(base):
            for name in sorted(os.listdir(base)):
                with open(os.path.join(base, name), encoding="utf-8") as f:
                    out[os.path.join(folder, name)] = f.read()
    return out


def main():
    schemas, source = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        xsd2cpp.generate(schemas, tmp)
        fresh, committed = files(tmp), files(source)
    stale = False
    for name in sorted(set(fresh) | set(committed)):
        a, b = committed.get(name, ""), fresh.get(name, "")
        if a != b:
            stale = True
            sys.stdout.writelines(difflib.unified_diff(a.splitlines(True), b.splitlines(True), name, name + " (regenerated)"))
    if stale:
        print("\nThe generated model is out of date: run tools/xsd2cpp/xsd2cpp.py <schemas> <source root>.")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
