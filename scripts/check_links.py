#!/usr/bin/env python3
"""Fails when a library or program of the tree links a library of the tree that it uses nothing of,
or when a program without a window or a library it stands on loads Qt Widgets.

    scripts/check_links.py BUILD_DIR

The include check (check_layers.py) keeps the source edges to the layers; this one keeps the
link edges to the sources: a target links a library of ours only when its own object files use
one of the symbols that library defines. A link that nothing uses still loads the library into
every process and makes an edge the layers do not have (the designation server linked the
catalogue's windows that way). The link graph comes from the configure step
(cmake/LinkGraph.cmake writes BUILD_DIR/link_graph.json); the symbols from the built objects.

The targets of WIDGET_FREE load no Qt Widgets: neither their own links nor those of a library of
ours they link, followed through the link graph, reach the widget module, and the loader finds
no widget library for the built file (ldd), which also sees what an outside library brings.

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

# The command-line programs of the tree and the store libraries they stand on: they run where
# no display is, from scripts and at build time, and must not load the widgets. (A program that
# shows a window, or one of its libraries, is not named here.) A name of this list that is no
# target of the tree fails the check, so that a renamed target is not let go unchecked.
WIDGET_FREE = {
    "tbadmin": "command-line program",  # the administration of a Topobase store
    "dbfbuild": "command-line program",  # the shipped tables' sources into tables
    "kv_tb_store": "store library",  # the Topobase store under tbadmin and the Topobase link
    "kv_com": "automation layer",  # automation on D-Bus; the in-process controls are kv_com_controls
}
WIDGET_TARGETS = {"Qt6::Widgets"}
WIDGET_FILE = "libQt6Widgets.so"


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


def widget_path(graph: dict, name: str):
    """The chain of links from `name` to the widget module through libraries of ours, or None."""
    seen = {name}
    queue = [[name]]
    while queue:
        chain = queue.pop(0)
        for link in graph[chain[-1]]["links"]:
            if link in WIDGET_TARGETS:
                return chain + [link]
            if link in graph and link not in seen:
                seen.add(link)
                queue.append(chain + [link])
    return None


def loads_widgets(file: str):
    """The widget library the loader finds for a built file, or None."""
    out = subprocess.run(["ldd", file], capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if parts and parts[0].startswith(WIDGET_FILE):
            return parts[0]
    return None


def widget_faults(graph: dict):
    """Lines for the targets of WIDGET_FREE that reach the widgets; None when one is not built."""
    faults = []
    for name, kind in sorted(WIDGET_FREE.items()):
        if name not in graph:
            faults.append(f"{name}: named as a {kind} in check_links.py, but the tree has no such target")
            continue
        target = graph[name]
        chain = widget_path(graph, name)
        if chain:
            faults.append(f"{name} ({target['folder']}): a {kind}, links Qt Widgets ({' -> '.join(chain)})")
            continue
        if not target["file"]:
            continue
        if not pathlib.Path(target["file"]).is_file():
            print(f"{name}: not built (build the tree first)")
            return None
        loaded = loads_widgets(target["file"])
        if loaded:
            faults.append(f"{name} ({target['folder']}): a {kind}, loads {loaded}")
    return faults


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
    widgets = widget_faults(graph)
    if widgets is None:
        return 2
    for line in widgets:
        print(line)
    return 1 if unused or widgets else 0


if __name__ == "__main__":
    sys.exit(main())
