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

# The Uses lines of the folders' READMEs: the READMEs of the small tree, then the file, its
# include and whether it may stand. Every include here keeps to the layers, so only the Uses
# line decides.
HELP = {"app/core/help/README.md": "# help\n\nThe help windows. Uses `startup/` (the SYS directory) and\n`platform/`.\n"}
PROJECTS = {"app/projects/README.md": "# app/projects\n\nUses `app/core`, `lib/` and `platform/`; publishes `projects.h`.\n"}
USES_CASES = [
    (HELP, "app/core/help/help_viewer.cpp", "app/core/shell/shell_window.h", False),
    (HELP, "app/core/help/help_viewer.cpp", "app/core/startup/globals.h", True),
    (HELP, "app/core/help/help_viewer.cpp", "platform/fs/path_map.h", True),
    (HELP, "app/core/help/help_viewer.h", "lib/str_arr.h", False),
    (HELP, "app/core/help/help_viewer_test.cpp", "app/core/shell/shell_window.h", True),  # tests are free
    (PROJECTS, "app/projects/tab_zeichn.cpp", "app/balances/balances.h", False),
    (PROJECTS, "app/projects/tab_zeichn.cpp", "app/core/common/desktop_open.h", True),
    (PROJECTS, "app/projects/pages/page.cpp", "app/projects/project_window.h", True),  # its own folder
    ({"app/projects/README.md": "Uses `app/core`, `lib/`, `platform/` and the balances (`app/balances/`, its\n"
                                "published `balances.h`: the balance window).\n"}, "app/projects/tab_zeichn.cpp",
     "app/balances/balances.h", True),
    # A name after the sentence's end is not used; a dot within backticks does not end it.
    ({"app/catalogue/README.md": "Uses `app/core`; publishes `app/balances/`.\n"}, "app/catalogue/x.cpp",
     "app/balances/balances.h", False),
    ({"app/catalogue/README.md": "Uses the published `kv_tb.h` of `topobase/`.\n"}, "app/catalogue/x.cpp",
     "topobase/kv_tb.h", True),
    # A name that is no folder (a bare word, a file) permits nothing.
    ({"app/core/shell/README.md": "Uses `windows` (its `about_window.h`) and `platform/`.\n"},
     "app/core/shell/shell_automation.cpp", "app/core/windows/about_window.h", False),
    # A subfolder with a README of its own is another folder.
    ({"app/core/shell/README.md": "Uses `platform/`.\n", "app/core/shell/commands/README.md": "Uses `shell/`.\n"},
     "app/core/shell/shell_window.cpp", "app/core/shell/commands/shell_commands.h", False),
    ({"app/core/shell/README.md": "Uses `platform/`.\n", "app/core/shell/commands/README.md": "Uses `shell/`.\n"},
     "app/core/shell/commands/shell_commands.cpp", "app/core/shell/shell_window.h", True),
    # A README without a Uses sentence lets its sources include no other folder.
    ({"platform/gui/README.md": "# platform/gui\n\nQt widgets.\n"}, "platform/gui/modal_seam.cpp",
     "platform/fs/path_map.h", False),
    ({"platform/gui/README.md": "# platform/gui\n\nQt widgets. Uses `platform/base` and `platform/fs`.\n"},
     "platform/gui/modal_seam.cpp", "platform/fs/path_map.h", True),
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
    for readmes, file, target, may in USES_CASES:
        with tempfile.TemporaryDirectory() as d:
            for readme, text in readmes.items():
                (pathlib.Path(d) / readme).parent.mkdir(parents=True, exist_ok=True)
                (pathlib.Path(d) / readme).write_text(text)
            path = pathlib.Path(d) / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(f'#include "{target}"\n')
            code = run(pathlib.Path(d))
            if (code == 0) != may:
                print(f"FAIL {file} -> {target} under {', '.join(readmes)}: exit {code}, "
                      f"expected {'0' if may else '1'}")
                failed += 1
    total = len(CASES) + len(USES_CASES)
    print(f"{total - failed} of {total} cases hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
