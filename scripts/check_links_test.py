#!/usr/bin/env python3
"""The link check on a small built tree: two libraries, a program that calls one of them, and
link graphs that say whether the check must let them stand; and the programs and libraries that
must load no widgets, with a widget module linked in the graph or found by the loader."""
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

# The widget-free targets as the small tree has them: the store library calls the table
# library (here also "kv_com", which links the widgets), the two programs call the store.
CLEAN = {"kv_tb_store": ["table"], "tbadmin": ["kv_tb_store"], "dbfbuild": ["kv_tb_store"]}

CASES = [
    # what the server library and the program link, may stand (and which built files the store
    # library has, when not its own)
    ({"server": ["table"], "KVFSServ": ["server"]}, True),
    ({"server": ["table", "window"], "KVFSServ": ["server"]}, False),  # links the windows, uses none
    ({"server": ["table"], "KVFSServ": ["server", "table"]}, False),  # the program calls no table
    ({"server": ["table"], "KVFSServ": ["server", "MV_Class"]}, True),  # a load-time import
    ({"server": ["table"], "KVFSServ": ["server"], "server_test": ["server", "window"]}, True),  # tests are not checked
    # a program with a window may load the widgets
    ({"server": ["table"], "KVFSServ": ["server", "Qt6::Widgets"]}, True),
    ({**CLEAN, "tbadmin": ["kv_tb_store", "Qt6::Widgets"]}, False),  # the command-line program itself
    ({**CLEAN, "kv_tb_store": ["table", "Qt6::Widgets"]}, False),  # the store library, under both programs
    ({**CLEAN, "kv_tb_store": ["kv_com"], "kv_com": ["Qt6::Widgets"]}, False),  # through a library of ours
    ({**CLEAN, "tbadmin_test": ["kv_tb_store", "Qt6::Widgets"]}, True),  # tests are not checked
    # the loader finds the widgets for the built store library, which the graph does not show
    ({**CLEAN}, False, {"kv_tb_store": "libstore_widgets.so"}),
    ({**CLEAN}, True, {"kv_tb_store": "libstore_plain.so"}),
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
    subprocess.run([cc, "-shared", "table.o", "-o", "libkv_com.so"], cwd=tree, check=True)
    # A stand-in for the widget module, and the store library built once against it and once
    # without; the loader finds the stand-in beside the library.
    subprocess.run([cc, "-shared", "window.o", "-Wl,-soname,libQt6Widgets.so.6", "-o", "libQt6Widgets.so.6"],
                   cwd=tree, check=True)
    subprocess.run([cc, "-shared", "server.o", "-o", "libstore_widgets.so", "-Wl,--no-as-needed",
                    str(tree / "libQt6Widgets.so.6"), str(tree / "libtable.so"), "-Wl,-rpath," + str(tree)],
                   cwd=tree, check=True)
    subprocess.run([cc, "-shared", "server.o", "-o", "libstore_plain.so", "-Wl,--no-as-needed",
                    str(tree / "libtable.so"), "-Wl,-rpath," + str(tree)], cwd=tree, check=True)

    def library(name, obj):
        return {"type": "SHARED_LIBRARY", "folder": "x", "links": [], "objects": str(tree / obj),
                "file": str(tree / f"lib{name}.so")}

    def program(folder):
        return {"type": "EXECUTABLE", "folder": folder, "links": [], "objects": str(tree / "main.o"), "file": ""}

    return {
        "table": library("table", "table.o"),
        "window": library("window", "window.o"),
        "MV_Class": library("MV_Class", "window.o"),
        "server": library("server", "server.o"),
        "kv_com": library("kv_com", "table.o"),
        "kv_tb_store": {**library("server", "server.o"), "folder": "topobase"},
        "KVFSServ": program("server"),
        "server_test": program("server"),
        "tbadmin": program("topobase"),
        "tbadmin_test": program("topobase"),
        "dbfbuild": program("tools/dbfbuild"),
    }


def main() -> int:
    failed = 0
    with tempfile.TemporaryDirectory() as d:
        tree = pathlib.Path(d)
        graph = build(tree)
        files = {name: target["file"] for name, target in graph.items()}
        for links, may, *built in CASES:
            for name, target in graph.items():
                target["links"] = links.get(name, [])
                target["file"] = str(tree / built[0][name]) if built and name in built[0] else files[name]
            (tree / "link_graph.json").write_text(json.dumps(graph))
            result = subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)
            if (result.returncode == 0) != may:
                print(f"FAIL {links}: exit {result.returncode}, expected {'0' if may else '1'}\n{result.stdout}")
                failed += 1
    print(f"{len(CASES) - failed} of {len(CASES)} cases hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
