#!/usr/bin/env python3
"""Fails when a comment or a document names a source file that is not in the tree.

    scripts/check_names.py [ROOT]

A newcomer follows the names that comments and READMEs give; a name left behind by a rename or
a split sends them looking for a file that is gone. Looked at: the comments of C++ sources,
CMake files and scripts, and the whole text of Markdown files. A bare name ("acad_link.h")
must be the name of some file of the tree; a name with a folder ("platform/fs/path_map.h") must
be a file relative to the root or to the folder of the file that names it.
"""
import os
import pathlib
import re
import sys

# Folders that hold what a build or a run made, never sources.
SKIPPED = {".git", "demo", "node_modules", "__pycache__"}
SKIPPED_PREFIXES = ("build",)
# Names a text uses as a pattern rather than as a file: CONTRIBUTING's "foo.cpp, foo_test.cpp".
PLACEHOLDERS = re.compile(r"^(?:.*/)?(?:foo|bar|name|<[^>]*>)(?:_test)?\.\w+$")

EXTENSIONS = ("h", "cpp", "py", "sh", "cmake", "md")
NAME = re.compile(r"(?<![\w./<*-])((?:[\w.-]+/)*[A-Za-z_][\w-]*\.(?:" + "|".join(EXTENSIONS) + r"))(?![\w/])")
CXX_COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
HASH_COMMENT = re.compile(r"(?:^|(?<=\s))#[^\n]*")


def tree_files(root: pathlib.Path):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED and not d.startswith(SKIPPED_PREFIXES))
        for name in sorted(files):
            yield pathlib.PurePosixPath((pathlib.Path(folder) / name).relative_to(root).as_posix())


def commented_text(path: pathlib.Path):
    """The parts of a file that are prose: a document whole, a source's comments."""
    text = path.read_text(errors="replace")
    if path.suffix == ".md":
        return [text]
    if path.suffix in (".h", ".cpp"):
        return [m.group(0) for m in CXX_COMMENT.finditer(text)]
    if path.suffix in (".py", ".sh", ".cmake") or path.name == "CMakeLists.txt":
        return [m.group(0) for m in HASH_COMMENT.finditer(text)]
    return []


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    files = list(tree_files(root))
    paths = {str(f) for f in files}
    names = {f.name for f in files}
    missing = []
    for rel in files:
        for text in commented_text(root / rel):
            for match in NAME.finditer(text):
                name = match.group(1)
                if PLACEHOLDERS.match(name):
                    continue
                if "/" in name:
                    found = name in paths or str(rel.parent / name) in paths
                else:
                    found = name in names
                if not found:
                    missing.append((str(rel), name))
    for file, name in missing:
        print(f"{file}: names {name}, which is not in the tree")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
