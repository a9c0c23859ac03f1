#!/usr/bin/env python3
"""Fails when a source file includes across a forbidden edge of the architecture.

    scripts/check_layers.py [ROOT]

Dependencies point one way: platform <- lib <- app/core <- the subsystems. A subsystem reaches
another only through the small header that subsystem publishes (its registration); the
program's entry and composition root see them all. Tests may also use the test helpers and the
programs that stand in for outside programs (the table builder, the CAD simulator's model).
Within its layer, a folder with a README includes only the folders its "Uses" sentence names.
"""
import os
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

# The folders whose README says in its "Uses" sentence which other folders their sources
# include. The sentence begins with "Uses" and runs to the first "." or ";" before a blank or the
# end (so a file's name does not end it); each backticked name in it with a "/" and no file's
# extension (`lib/`, `app/core`, `platform/fs`) is a folder, its subfolders with it. In a room of
# app/core a name that is no folder of the root (`common/`, `shell/commands/`) is a room. A
# source's own folder is the deepest of these with a README; a subfolder with a README of its
# own is a folder apart. A README without such a sentence lets its sources include no other
# folder. Tests are free of the rule, as they are of the layers' test-only folders.
USES_READMES = ["app/core/*/README.md", "app/core/shell/commands/README.md", "app/projects/README.md",
                "app/catalogue/README.md", "app/balances/README.md", "server/README.md", "topobase/README.md",
                "prefs/README.md", "lib/README.md", "platform/*/README.md"]
ROOT_FOLDERS = ("app/", "lib/", "platform/", "server/", "topobase/", "prefs/", "tools/", "bench/", "data/")
USES = re.compile(r"(?:^|(?<=[.;:]\s)|(?<=\n\n))Uses\b")
BACKTICKED = re.compile(r"`([^`]*)`")
SKIPPED = ("build", ".git", "demo")


def uses_sentence(text: str):
    """The text of the README's "Uses" sentence, or None."""
    m = USES.search(text)
    if not m:
        return None
    rest = text[m.end():]
    end = re.search(r"[.;](\s|$)", rest)
    return rest[:end.start()] if end else rest


def used_folders(folder: str, sentence: str):
    names = []
    for name in BACKTICKED.findall(sentence):
        name = name.strip()
        if "/" not in name or "." in name.rsplit("/", 1)[-1] or " " in name:
            continue  # a file's name, a member's or a phrase, not a folder
        name = name.rstrip("/") + "/"
        if folder.startswith("app/core/") and not name.startswith(ROOT_FOLDERS):
            name = "app/core/" + name
        names.append(name)
    return names


def read_uses(root: pathlib.Path):
    """Folder -> the folders its README's Uses sentence names."""
    uses = {}
    for pattern in USES_READMES:
        for readme in sorted(root.glob(pattern)):
            folder = readme.parent.relative_to(root).as_posix() + "/"
            sentence = uses_sentence(readme.read_text(encoding="utf-8", errors="replace"))
            uses[folder] = used_folders(folder, sentence) if sentence is not None else []
    return uses


def uses_folder_of(uses, path: str):
    best = None
    for folder in uses:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def named_in_uses(uses, path: str, target: str):
    """None when the include keeps to the Uses line of the source's folder, else that folder."""
    folder = uses_folder_of(uses, path)
    if folder is None or is_test(path) or uses_folder_of(uses, target) == folder:
        return None
    if any(target.startswith(name) for name in uses[folder]):
        return None
    return folder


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
    uses = read_uses(root)
    files = []
    for top, dirs, names in os.walk(root):
        if pathlib.Path(top) == root:
            dirs[:] = [d for d in dirs if not d.startswith(SKIPPED)]
        files += [pathlib.Path(top) / n for n in names if n.endswith(SOURCES)]
    for file in sorted(files):
        rel = file.relative_to(root).as_posix()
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
            elif (folder := named_in_uses(uses, rel, target)) is not None:
                faults.append(f"{rel}:{number}: {target} is of a folder the Uses line of {folder}README.md does not name")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) across a forbidden edge or past a Uses line", file=sys.stderr)
        return 1
    print("check_layers: every include keeps to its layer and to its folder's Uses line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
