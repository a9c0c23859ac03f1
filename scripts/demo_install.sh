#!/usr/bin/env bash
# Lays out a demo installation of Korvalin from a build tree:
#
#     scripts/demo_install.sh BUILD DIR [acadsim install option ...]
#
# DIR receives the installation (DBK with programs, libraries, tables and the welcome
# window's pictures, and its siblings SYS, PRG, GFK, MNU, DGM, USR, HLP) and the CAD simulator,
# copied beside the libraries it shares with the program and registered as the CAD program's
# automation server in the registry hives of KORVALIN_REGISTRY_DIR (default DIR/registry).
# The further options go onto the simulator's registration (its ProgID, its answer log; the
# default answer log is DIR/acadsim-answers.log). scripts/demo.sh and the process tests of
# the program both use it.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD DIR [acadsim install option ...]" >&2
  exit 2
fi
build=$1
demo=$2
shift 2
cmake --install "$build" --prefix "$demo" >/dev/null
# The hatch-pattern files the simulator ships, in the simulator's support folder.
mkdir -p "$demo/ACAD/SUPPORT"
cp "$(cd "$(dirname "$0")/.." && pwd)"/tools/acadsim/support/*.PAT "$demo/ACAD/SUPPORT/"
# What the demo's menus open besides the program's own files: a short law text for each law of
# "Gesetzestexte" in SYS and the terms of use in DBK (data/demo_layout/README.md).
cp -R "$(cd "$(dirname "$0")/.." && pwd)"/data/demo_layout/SYS/. "$demo/SYS/"
cp "$(cd "$(dirname "$0")/.." && pwd)"/data/demo_layout/DBK/LIZENZ.TXT "$demo/DBK/"
# The process tests drive the test variant of the program (it answers its message boxes from a
# script and carries the shell probe); it takes the installed program's place.
if [ "${KORVALIN_INSTALL_TEST_VARIANT:-0}" = 1 ]; then
  cp "$build/bin/MarovelionTestVariant" "$demo/DBK/Marovelion"
fi

export KORVALIN_REGISTRY_DIR=${KORVALIN_REGISTRY_DIR:-$demo/registry}
mkdir -p "$KORVALIN_REGISTRY_DIR"
cp "$build/bin/acadsim" "$demo/DBK/acadsim"
# The simulator's own support folder with the line-type files it ships.
here_install=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$demo/ACAD/SUPPORT"
cp "$here_install"/tools/acadsim/support/*.LIN "$demo/ACAD/SUPPORT/"
options=("$@")
if [ ${#options[@]} -eq 0 ]; then
  options=(--answer-log "$demo/acadsim-answers.log")
fi
QT_QPA_PLATFORM=offscreen "$demo/DBK/acadsim" --install "${options[@]}"
# The designation server registers itself as "KVFSServ.Application", so that its clients can
# start it from its registered command line.
if [ -x "$demo/DBK/KVFSServ" ]; then
  QT_QPA_PLATFORM=offscreen "$demo/DBK/KVFSServ" -regserver
fi
