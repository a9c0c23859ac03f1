#!/usr/bin/env python3
"""Fails when a library or program of the tree links a library of the tree that it uses nothing of.

    scripts/check_links.py BUILD_DIR

The include check (check_layers.py) keeps the source edges to the layers; this one keeps the
link edges to the sources: a target links a library of ours only when its own object files use
one of the symbols that library defines. A link that nothing uses still loads the library into
every process and makes an edge the layers do not have (the designation server linked the
catalogue's windows that way). The link graph comes from the configure step
(cmake/LinkGraph.cmake writes BUILD_DIR/link_graph.json); the symbols from the built objects.

Tests are left out: a test links what its fixtures need, which the layer check already bounds.
"""
import json
import pathlib
import subprocess
import sys

# The deliverables import these libraries by name at load time, as the programs always did:
# the program loads them whether or not its entry calls into them itself.
LOAD_TIME_IMPORTS = {
    "Marovelion": {"MV_Class", "KV_TB", "MV_KVExtras25"},
    "MarovelionTestVariant": {"MV_Class", "KV_TB", "MV_KVExtras25"},
    "KVFSServ": {"MV_Class"},
    "KVFSServTestVariant": {"MV_Class"},
}

LIBRARY_TYPES = {"SHARED_LIBRARY", "STATIC_LIBRARY", "OBJECT_LIBRARY", "MODULE_LIBRARY"}


def checked(name: str, target: dict) -> bool:
    return not name.endswith(("_test", "_fuzz")) and target["type"] != "INTERFACE_LIBRARY"


def nm(args, files):
    files = [f for f in files if f and pathlib.Path(f).is_file()]
    if not files:
        return set()
    out = subprocess.run(["nm", "--format=posix", *args, *files], capture_output=True, text=True).stdout
    symbols = set()
    for line in out.splitlines():
        parts = line.split()
        # "name type [value size]"; archive and object headers end in ":".
        if len(parts) >= 2 and not parts[0].endswith(":"):
            symbols.add(parts[0])
    return symbols


def objects(target: dict):
    return [o for o in target["objects"].split(";") if o]


def defined(target: dict):
    if target["type"] == "SHARED_LIBRARY" or target["type"] == "MODULE_LIBRARY":
        return nm(["-D", "--defined-only"], [target["file"]])
    return nm(["--defined-only", "--extern-only"], objects(target))


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = pathlib.Path(sys.argv[1])
    graph = json.loads((build / "link_graph.json").read_text())
    defined_by = {}
    unused = []
    for name, target in sorted(graph.items()):
        if not checked(name, target):
            continue
        ours = [l for l in target["links"] if l in graph and graph[l]["type"] in LIBRARY_TYPES and l != name]
        if not ours:
            continue
        wanted = nm(["--undefined-only"], objects(target))
        for lib in ours:
            if lib in LOAD_TIME_IMPORTS.get(name, set()):
                continue
            if lib not in defined_by:
                defined_by[lib] = defined(graph[lib])
            if not defined_by[lib]:
                print(f"{lib}: nothing built to read its symbols from (build the tree first)")
                return 2
            if not wanted & defined_by[lib]:
                unused.append((name, target["folder"], lib))
    for name, folder, lib in unused:
        print(f"{name} ({folder}): links {lib}, of which it uses nothing")
    return 1 if unused else 0


if __name__ == "__main__":
    sys.exit(main())
