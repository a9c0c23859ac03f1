#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation and starts Marovelion on it.
#
# The demo keeps everything in its own directory (default demo/): the installation (DBK with
# the shipped tables and its siblings), the registry hives (KORVALIN_REGISTRY_DIR), and the
# CAD simulator, installed and registered there. Without a display Marovelion runs under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVALIN_BUILD_DIR:-$here/build}
demo=${KORVALIN_DEMO_DIR:-$here/demo}
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
cmake --build "$build" --target acadsim Marovelion KVFSServ tbadmin mrv_welcome_media_files mrv_demo_project -j4
export KORVALIN_REGISTRY_DIR="$demo/registry"
# The simulator plays the CAD program; it lies beside the libraries it shares with the
# program, and its registration points at that copy.
# Its profiles start with the installation's folders in their support path, as after a
# first start of the program, so that the demo comes up without the box that announces the
# extended path and without the restart of the simulator.
mkdir -p "$demo"
win=$(cd "$demo" && pwd -P | tr '/' '\\' | tr '[:lower:]' '[:upper:]')
support="Z:$win\\ACAD\\SUPPORT"
for sub in SYS PRG GFK USR MNU; do support="$support;Z:$win\\$sub"; done
"$here/scripts/demo_install.sh" "$build" "$demo" --answer-log "$demo/acadsim-answers.log" --support-path "$support" \
  --entities "$here/topobase/demo/demo_plan.jsonl"
# The Topobase link: its control registered, a GeoPackage store with the user "demo" (password
# "demo") and the text and label classes of the export, named in the user's preferences.
tb="$demo/TOPOBASE/topobase.gpkg"
mkdir -p "$demo/TOPOBASE"
if [ ! -f "$tb" ]; then
  "$demo/DBK/tbadmin" create "$tb"
  printf 'demo\n' | "$demo/DBK/tbadmin" adduser "$tb" demo
  "$demo/DBK/tbadmin" labelclasses "$tb"
fi
"$demo/DBK/tbadmin" register
"$demo/DBK/tbadmin" preferences "$tb" demo
# Something to look at on the first start: while the register holds no project, the sample
# project (app/projects/sample_project.h) is laid out below demo/Projekte with two drawings the
# simulator saves, their area balances and a balance schema that arranges them. A register with
# a project is left as it is.
(cd "$demo/DBK" && "$build/bin/mrv_demo_project" --base "$demo/Projekte" --cad "$demo/DBK/acadsim") ||
  echo "demo: weiter ohne Beispielprojekt" >&2
echo "demo: Installation unter $demo, Registry unter $KORVALIN_REGISTRY_DIR"

# The designation server starts first, as a user starts it (its debug window minimized), so
# that the CAD side finds it running; Marovelion's quit ends it.
run=(bash -c '"$1" & exec "$2"' demo "$demo/DBK/KVFSServ" "$demo/DBK/Marovelion")
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  run=(dbus-run-session -- "${run[@]}")
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: kein Bildschirm gefunden, Marovelion läuft unter Xvfb (xvfb-run)"
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
cd "$demo/DBK"
exec "${run[@]}"
