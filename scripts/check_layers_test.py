#!/usr/bin/env python3
"""The layer check on small trees: each case plants one include and says whether it may stand."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "check_layers.py"

CASES = [
    # file, include, may stand
    ("platform/fs/path_map.cpp", "platform/base/result.h", True),
    ("platform/fs/path_map.cpp", "lib/str_arr.h", False),
    ("lib/str_arr.cpp", "platform/fs/path_map.h", True),
    ("lib/str_arr.cpp", "app/core/shell/shell_window.h", False),
    ("app/core/shell/shell_window.cpp", "lib/str_arr.h", True),
    ("app/core/shell/shell_window.cpp", "app/projects/project_register.h", False),
    ("app/core/shell/shell_window.cpp", "app/projects/projects.h", False),
    ("app/core/shell/shell_window.cpp", "app/testing/shell_test_probe.h", False),
    ("app/projects/project_register.cpp", "app/core/shell/shell_window.h", True),
    ("app/projects/project_register.cpp", "app/catalogue/catalogue.h", True),
    ("app/projects/project_register.cpp", "app/catalogue/catalogue_record.h", False),
    ("prefs/preferences_dialog.cpp", "app/balances/balances_commands.h", False),
    ("app/subsystems.cpp", "prefs/preferences.h", True),
    ("app/main.cpp", "app/testing/modal_test_hook.h", True),
    ("app/main.cpp", "app/projects/project_window.h", False),
    ("tools/acadsim/main.cpp", "platform/dde/dde_protocol.h", True),
    ("tools/acadsim/main.cpp", "app/core/cad/acad_link.h", False),
    ("app/core/startup/globals_test.cpp", "tools/dbfbuild/table_builder.h", True),
    ("app/core/startup/globals.cpp", "tools/dbfbuild/table_builder.h", False),
]


def run(tree: pathlib.Path) -> int:
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True).returncode


def main() -> int:
    failed = 0
    for file, target, may in CASES:
        with tempfile.TemporaryDirectory() as d:
            path = pathlib.Path(d) / file
            path.parent.mkdir(parents=True)
            path.write_text(f'#include "{target}"\n')
            code = run(pathlib.Path(d))
            if (code == 0) != may:
                print(f"FAIL {file} -> {target}: exit {code}, expected {'0' if may else '1'}")
                failed += 1
    print(f"{len(CASES) - failed} of {len(CASES)} cases hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
