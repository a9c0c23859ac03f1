#!/usr/bin/env python3
"""The link check on a small built tree: two libraries, a program that calls one of them, and
link graphs that say whether the check must let them stand."""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "check_links.py"

SOURCES = {
    "table.c": "int table_open(void) { return 1; }\n",
    "window.c": "int window_show(void) { return 2; }\n",
    "server.c": "int table_open(void);\nint serve(void) { return table_open(); }\n",
    "main.c": "int serve(void);\nint main(void) { return serve() - 1; }\n",
}

CASES = [
    # what the server library and the program link, may stand
    ({"server": ["table"], "KVFSServ": ["server"]}, True),
    ({"server": ["table", "window"], "KVFSServ": ["server"]}, False),  # links the windows, uses none
    ({"server": ["table"], "KVFSServ": ["server", "table"]}, False),  # the program calls no table
    ({"server": ["table"], "KVFSServ": ["server", "MV_Class"]}, True),  # a load-time import
    ({"server": ["table"], "KVFSServ": ["server"], "server_test": ["server", "window"]}, True),  # tests are not checked
]


def build(tree: pathlib.Path) -> dict:
    cc = shutil.which("cc") or shutil.which("clang") or "gcc"
    for name, text in SOURCES.items():
        (tree / name).write_text(text)
        subprocess.run([cc, "-fPIC", "-c", name, "-o", name[:-2] + ".o"], cwd=tree, check=True)
    for lib in ("table", "window", "MV_Class"):
        obj = "window.o" if lib == "MV_Class" else lib + ".o"
        subprocess.run([cc, "-shared", obj, "-o", f"lib{lib}.so"], cwd=tree, check=True)
    subprocess.run([cc, "-shared", "server.o", "-o", "libserver.so"], cwd=tree, check=True)

    def library(name, obj):
        return {"type": "SHARED_LIBRARY", "folder": "x", "links": [], "objects": str(tree / obj),
                "file": str(tree / f"lib{name}.so")}

    return {
        "table": library("table", "table.o"),
        "window": library("window", "window.o"),
        "MV_Class": library("MV_Class", "window.o"),
        "server": library("server", "server.o"),
        "KVFSServ": {"type": "EXECUTABLE", "folder": "server", "links": [], "objects": str(tree / "main.o"),
                     "file": ""},
        "server_test": {"type": "EXECUTABLE", "folder": "server", "links": [], "objects": str(tree / "main.o"),
                        "file": ""},
    }


def main() -> int:
    failed = 0
    with tempfile.TemporaryDirectory() as d:
        tree = pathlib.Path(d)
        graph = build(tree)
        for links, may in CASES:
            for name, target in graph.items():
                target["links"] = links.get(name, [])
            (tree / "link_graph.json").write_text(json.dumps(graph))
            result = subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)
            if (result.returncode == 0) != may:
                print(f"FAIL {links}: exit {result.returncode}, expected {'0' if may else '1'}\n{result.stdout}")
                failed += 1
    print(f"{len(CASES) - failed} of {len(CASES)} cases hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
