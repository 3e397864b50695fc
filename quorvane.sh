#!/usr/bin/env bash
# Build helper. Usage:
#   ./quorvane.sh demo   install what is missing, build, run the export of the example data
#   ./quorvane.sh test   install what is missing, build with ASan+UBSan, run every test, and the
#                        threaded tests again under ThreadSanitizer
#   ./quorvane.sh deps   only install the Debian packages
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev zlib1g-dev libisal-dev libpcre2-dev libexpat1-dev nettle-dev
  libgtest-dev libbenchmark-dev
  python3 python3-openpyxl python3-xlrd python3-olefile python3-dbfread python3-dbf
  cron python3-croniter
  libreoffice-calc-nogui
  clang libclang-rt-14-dev
  qt6-base-dev libqscintilla2-qt6-dev
)

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root or install them)" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  local i
  for i in 1 2 3; do
    if apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
      return 0
    fi
    echo "apt-get failed (attempt $i), retrying" >&2
    sleep $((i * 5))
  done
  return 1
}

gui_flag() {
  # The window needs Qt 6; without it the command-line program is built alone.
  if pkg-config --exists Qt6Widgets 2>/dev/null; then echo ON; else echo OFF; fi
}

case "${1:-}" in
  deps)
    deps
    ;;
  demo)
    deps
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_GUI="$(gui_flag)"
    cmake --build build
    # The four example sessions, run unattended as a scheduled batch file would;
    # the logon comes from the "SourceDB" section of the session named.
    rm -rf examples/out
    mkdir -p examples/out
    rc=0
    ./build/quorvane session=examples/customers.uld workspace=examples/sessions.txt logfile=examples/out/demo.log || rc=$?
    echo "Exit code $rc (0: every session succeeded, 1: one failed, 2: the run could not start). Log: examples/out/demo.log"
    cat examples/out/demo.log
    echo "Workbooks written:"
    find examples/out -name '*.xls*' | sort
    ;;
  test)
    deps
    werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON \
      -DQUORVANE_WERROR="$werror" -DQUORVANE_GUI="$(gui_flag)"
    cmake --build build-test
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export QT_QPA_PLATFORM=offscreen
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
    ctest --test-dir build-test --output-on-failure --no-tests=error -j2
    # The threaded tests once more under ThreadSanitizer, which cannot share a
    # build with ASan: a second small build of those tests alone.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_TSAN=ON \
      -DQUORVANE_WERROR="$werror" -DQUORVANE_GUI=OFF
    cmake --build build-tsan --target threaded_tests
    mkdir -p build-tsan/testhome
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 QUORVANE_HOME="$PWD/build-tsan/testhome" \
      build-tsan/tests/threaded_tests
    # Every reader under libFuzzer for about a minute each (clang, ASan + UBSan).
    FUZZ_SECONDS="${FUZZ_SECONDS:-60}" fuzz/run.sh
    ;;
  *)
    sed -n '2,6p' "$0"
    exit 2
    ;;
esac
