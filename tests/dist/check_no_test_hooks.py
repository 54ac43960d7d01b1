#!/usr/bin/python3
"""Checks that no file of a distribution folder built without test hooks
holds the name of a test-only override, so none of them can be read there.

usage: check_no_test_hooks.py DIST_DIR
"""

import os
import sys

TEST_ONLY = [b"VELXFR_FAKE_NOW"]


def main(argv):
    dist = argv[1]
    found = 0
    for root, _, files in os.walk(dist):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                content = f.read()
            for hook in TEST_ONLY:
                if hook in content:
                    print("%s holds %s" % (path, hook.decode()))
                    found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
