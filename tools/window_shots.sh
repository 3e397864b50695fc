#!/usr/bin/env bash
# Screenshots of every window at 1280x800 under Xvfb, into OUTDIR (default
# docs/images), over a copy of the example DBF folder. Needs xvfb and a build
# with the window (build/ by default; BUILD=dir to choose another).
#   tools/window_shots.sh [OUTDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/images}"
build="${BUILD:-build}"
[ -x "$build/tools/quorvane-shots" ] || { echo "No $build/tools/quorvane-shots: build with QUORVANE_GUI=ON" >&2; exit 1; }
# A fixed folder, so the pictures show the same path on every run.
work="${TMPDIR:-/tmp}/quorvane-example"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp -r examples/data "$work/sales"
mkdir -p "$out"
export QUORVANE_HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tools/quorvane-shots" "$out" "$work/sales"
# The batch-file dialog and the scheduled-task windows (tasks on a private crontab).
if [ -x "$build/tools/quorvane-taskshots" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tools/quorvane-taskshots" "$out" "$work/sales"
fi
