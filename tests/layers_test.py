#!/usr/bin/env python3
"""Holds every project include to the layers' arrows: a folder includes its
own headers and those of the folders below it, never one above it or beside
it. Prints each include that climbs and fails when there is one.

Usage: layers_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

# Each folder and the folders whose headers it may include besides its own.
# "platform" is platform/'s root: what the program and a host agree on.
LOWER = {
    "platform/text": [],
    "platform/screen": [],
    "platform/keyboard": ["platform/text"],
    "platform/boards": ["platform/text", "platform/screen", "platform/keyboard"],
}


def above(*folders):
    """What a folder above `folders` may include: them and all below them."""
    return sorted({name for folder in folders for name in [folder] + LOWER[folder]})


LOWER["platform"] = above(*LOWER)
LOWER["platform/script"] = above("platform")
LOWER["platform/gestures"] = above("platform")
LOWER["platform/keeping"] = above("platform/gestures")
LOWER["platform/hosts/scripted"] = above("platform/script", "platform/keeping")
LOWER["platform/hosts/posix"] = above("platform/script", "platform/keeping")
LOWER["platform/hosts/window"] = above("platform/hosts/posix")
LOWER["platform/hosts/terminal"] = above("platform/hosts/posix")
LOWER["platform/hosts/web"] = above("platform/script", "platform/keeping")
LOWER["editor"] = above("platform")
LOWER["app"] = above("editor", *[folder for folder in LOWER if folder.startswith("platform/hosts/")])
LOWER["tools"] = above("app")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The layer folder of a project path: the longest one that holds it."""
    parent = str(pathlib.PurePosixPath(path).parent)
    return parent if parent in LOWER else None


def main():
    root = pathlib.Path(sys.argv[1])
    climbs = []
    for folder in LOWER:
        for source in sorted((root / folder).glob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = folder_of(match.group(1))
                if included is None or included == folder or included in LOWER[folder]:
                    continue
                climbs.append(f"{source.relative_to(root)}:{number}: {folder}/ includes {match.group(1)}")
    for climb in climbs:
        print(climb)
    if climbs:
        print(f"{len(climbs)} include(s) against the layers' arrows (see tests/layers_test.py)")
        return 1
    print("every include follows the layers' arrows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
