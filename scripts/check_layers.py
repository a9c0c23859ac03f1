#!/usr/bin/env python3
"""Fails when a source file includes across a forbidden edge of the architecture.

    scripts/check_layers.py [ROOT]

Dependencies point one way: platform <- lib <- app/core <- the subsystems. A subsystem reaches
another only through the small header that subsystem publishes (its registration); the
program's entry and composition root see them all. Tests may also use the test helpers and the
programs that stand in for outside programs (the table builder, the CAD simulator's model).
"""
import pathlib
import re
import sys

# Folder (or file) -> what its files may include, besides themselves. The longest matching
# folder holds. Read top to bottom, this is the architecture.
PLATFORM = ["platform/"]
LIB = PLATFORM + ["lib/"]
CORE = LIB + ["app/core/"]
LAYERS = {
    "platform/": PLATFORM,
    "lib/": LIB,
    "app/core/": CORE,
    "app/testing/": CORE,                       # what only the test variant carries
    "app/projects/": CORE + ["app/projects/"],
    "app/catalogue/": CORE + ["app/catalogue/"],
    "app/balances/": CORE + ["app/balances/"],
    "server/": CORE + ["server/"],
    "server/main.cpp": CORE + ["server/", "app/testing/"],  # the entry of the test variant too
    "topobase/": CORE + ["topobase/"],
    "prefs/": CORE + ["prefs/"],
    "app/": CORE + ["app/testing/", "app/subsystems.h"],  # the entry and the composition root
    # The window template's test builds every layout class of the tree.
    "app/window_template_test.cpp": CORE + ["app/projects/", "app/catalogue/", "app/balances/", "server/",
                                            "topobase/", "prefs/"],
    "tools/": PLATFORM + ["tools/"],
    "bench/": CORE + ["topobase/"],
}

# What each subsystem publishes to the others and to the composition root.
PUBLISHED = [
    "app/projects/projects.h",
    "app/projects/sample_project.h",  # the demo's sample project, which the demo's program lays out
    "app/catalogue/catalogue.h",
    "app/catalogue/db_obj_verw.h",  # the catalogue table, which the designation server opens
    "app/catalogue/db_code_update.h",  # the code table KV_CODE, which the designation server opens
    "app/catalogue/designation_draw_command.h",  # the drawing command the server sends too
    "app/catalogue/designation_draw_command_test_cases.h",  # the cases every sender is tested on
    "app/balances/balances.h",
    "app/balances/result_tables.h",  # a result table made and opened with the reason of a failure
    "app/balances/balance_schema_rows.h",  # the rows of a balance schema, which the sample project writes
    "prefs/preferences.h",
    "topobase/kv_tb.h",
]

# What a test (and only a test, or the test helpers of app/core/testing) may use besides its
# layer.
TEST_ONLY = ["platform/testing/", "tools/dbfbuild/", "tools/acadsim/"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".cpp")


def is_test(path: str) -> bool:
    name = path.rsplit("/", 1)[-1]
    return ("_test" in name or "/fuzz/" in path or path.startswith("platform/testing/")
            or path.startswith("app/core/testing/"))


def layer_of(path: str):
    best = None
    for folder in LAYERS:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def allowed(path: str, target: str) -> bool:
    folder = layer_of(path)
    if folder is None:
        return True
    own = LAYERS[folder]
    if target.startswith(folder) and folder != "app/":
        return True
    if any(target == a or (a.endswith("/") and target.startswith(a)) for a in own):
        return True
    if target in PUBLISHED and folder in ("app/", "app/projects/", "app/catalogue/", "app/balances/",
                                          "server/", "topobase/", "prefs/", "bench/"):
        return True
    if is_test(path) and any(target.startswith(a) for a in TEST_ONLY):
        return True
    return False


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = []
    for file in sorted(root.rglob("*")):
        if file.suffix not in SOURCES or not file.is_file():
            continue
        rel = file.relative_to(root).as_posix()
        if rel.startswith(("build", ".git", "demo/")):
            continue
        text = file.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if "/" not in target:
                continue  # a file beside it, or a generated one
            if not allowed(rel, target):
                faults.append(f"{rel}:{number}: {layer_of(rel)} may not include {target}")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) across a forbidden edge", file=sys.stderr)
        return 1
    print("check_layers: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
