#!/usr/bin/env python3
"""The name check on small trees: each case writes one file that names another and says whether
the check must let it stand."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "check_names.py"

# The tree of every case holds these files besides the one the case writes.
TREE = ["platform/fs/path_map.h", "app/core/cad/acad_link.h", "lib/WINDOWS.md"]

CASES = [
    # file, its text, may stand
    ("app/core/cad/acad_dde.h", "// The protocol lives in acad_link.h.\n", True),
    ("app/core/cad/acad_dde.h", "// The protocol lives in acad_dde_protocol.h.\n", False),
    ("app/core/cad/acad_dde.h", "/* Drives the channel (see\n   ftp_download.cpp). */\n", False),
    ("app/core/cad/acad_dde.cpp", "#include \"acad_dde_protocol.h\"\n", True),  # an include is the compiler's to check
    ("app/core/cad/acad_dde.cpp", "// The map of platform/fs/path_map.h.\n", True),
    ("app/core/cad/acad_dde.cpp", "// The map of platform/fs/drive_map.h.\n", False),
    ("app/core/cad/acad_dde.cpp", "// Beside it: acad_link.h in this folder.\n", True),
    ("app/core/README.md", "The layout classes follow `lib/WINDOWS.md`.\n", True),
    ("app/core/README.md", "The start-up steps are in `startup/steps.h`.\n", False),
    ("app/core/README.md", "A test stands beside its code (`foo.cpp`, `foo_test.cpp`).\n", True),
    ("app/CMakeLists.txt", "# Built from shell_probe.cpp.\nadd_library(x)\n", False),
    ("app/CMakeLists.txt", "add_library(x shell_probe.cpp)\n", True),  # code, not a comment
    ("scripts/run.sh", "# Runs what check_all.py checks.\n", False),
]


def run(tree: pathlib.Path) -> int:
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True).returncode


def main() -> int:
    failed = 0
    for file, text, may in CASES:
        with tempfile.TemporaryDirectory() as d:
            root = pathlib.Path(d)
            for existing in TREE:
                (root / existing).parent.mkdir(parents=True, exist_ok=True)
                (root / existing).write_text("\n")
            path = root / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
            code = run(root)
            if (code == 0) != may:
                print(f"FAIL {file}: {text.strip()!r}: exit {code}, expected {'0' if may else '1'}")
                failed += 1
    print(f"{len(CASES) - failed} of {len(CASES)} cases hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
