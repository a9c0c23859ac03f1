#!/usr/bin/env python3
"""Fails when a C++ source of the tree differs from the style of .clang-format.

Every tracked *.cpp and *.h is run through clang-format in dry-run mode; the files it would
change are named, with the first line it would change, and the check fails. Run
`scripts/check_format.py --fix` to format them in place (the tree was formatted once, so a fix
touches only what a change brought in).

The style is clang-format's of the version Debian ships (.ci/packages); another version may
format some constructs otherwise.
"""
import pathlib
import re
import shutil
import subprocess
import sys

BATCH = 200


def sources(root: pathlib.Path) -> list:
    out = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, check=True, capture_output=True, text=True)
    return [line for line in out.stdout.splitlines() if line]


def main() -> int:
    args = [a for a in sys.argv[1:] if a != "--fix"]
    root = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parent.parent
    fix = "--fix" in sys.argv[1:]
    tool = shutil.which("clang-format")
    if tool is None:
        print("check_format: clang-format is not installed (scripts/setup.sh installs it)")
        return 1
    files = sources(root)
    if fix:
        for i in range(0, len(files), BATCH):
            subprocess.run([tool, "-i", "--style=file", *files[i:i + BATCH]], cwd=root, check=True)
        return 0
    differing = {}
    for i in range(0, len(files), BATCH):
        run = subprocess.run([tool, "--dry-run", "--style=file", *files[i:i + BATCH]], cwd=root,
                             capture_output=True, text=True)
        for m in re.finditer(r"^(.+?):(\d+):\d+: (?:warning|error): code should be clang-formatted", run.stderr,
                             re.MULTILINE):
            differing.setdefault(m.group(1), int(m.group(2)))
    for path, line in sorted(differing.items()):
        print(f"{path}:{line}: differs from .clang-format")
    if differing:
        print(f"check_format: {len(differing)} of {len(files)} sources differ from .clang-format "
              "(scripts/check_format.py --fix formats them)")
        return 1
    print(f"check_format: all {len(files)} sources keep to .clang-format")
    return 0


if __name__ == "__main__":
    sys.exit(main())
