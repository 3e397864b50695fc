#!/usr/bin/env bash
# Checks through the accessibility bus that the window exposes every control
# with its role and name, logging on to a copy of the example data.
# Needs xvfb, dbus-x11, at-spi2-core, python3-pyatspi (the Debian python, /usr/bin/python3) and a build with the window.
#   tools/a11y_check.sh        (BUILD=dir for another build folder than build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r examples/data "$work/sales"
export QUORVANE_HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  eval "$(dbus-launch --sh-syntax)"
  /usr/libexec/at-spi-bus-launcher --launch-immediately & bus=$!
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  sleep 1
  rc=0
  /usr/bin/python3 tools/a11y_check.py "$1" "$2" || rc=$?
  kill $bus "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  exit $rc' _ "$(pwd)/$build/quorvane" "$work/sales"
