#!/usr/bin/env python3
"""The format check on small trees: each case is a git repository with the tree's .clang-format
and one source, and says whether the check must let the source stand; a tree that differs is
formatted by --fix and then stands."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check_format.py"
STYLE = HERE.parent / ".clang-format"

CASES = [
    # file, its text, may stand
    ("lib/a.cpp", "int twice(int v) {\n    if (v > 0) {\n        v = -v;\n    }\n    return v * 2;\n}\n", True),
    ("lib/a.cpp", "int twice(int v) {\n  if (v > 0) {\n    v = -v;\n  }\n  return v * 2;\n}\n", False),  # two-space indent
    ("lib/a.h", "int twice( int v );\n", False),
    ("lib/a.h", "int twice(int v);\n", True),
    ("lib/notes.txt", "int twice( int v );\n", True),  # not a C++ source
]


def git(root: pathlib.Path, *args: str) -> None:
    subprocess.run(["git", *args], cwd=root, check=True, capture_output=True)


def run(root: pathlib.Path, *extra: str) -> int:
    return subprocess.run([sys.executable, str(CHECK), str(root), *extra], capture_output=True).returncode


def main() -> int:
    if shutil.which("clang-format") is None:
        print("clang-format is not installed (scripts/setup.sh installs it)")
        return 1
    failed = 0
    for file, text, may in CASES:
        with tempfile.TemporaryDirectory() as d:
            root = pathlib.Path(d)
            git(root, "init", "-q")
            shutil.copy(STYLE, root / ".clang-format")
            path = root / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
            git(root, "add", ".")
            code = run(root)
            if (code == 0) != may:
                print(f"FAIL {file}: {text.strip()!r}: exit {code}, expected {'0' if may else '1'}")
                failed += 1
            elif not may and (run(root, "--fix") != 0 or run(root) != 0):
                print(f"FAIL {file}: {text.strip()!r}: still differs after --fix")
                failed += 1
    print(f"{len(CASES) - failed} of {len(CASES)} cases hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
