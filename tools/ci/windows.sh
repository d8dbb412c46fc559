#!/usr/bin/env bash
# The Windows build (MinGW-w64) with every unit and end-to-end test, run under Wine.
#
# The end-to-end tests make their sample discs with the native tools, so the native build is
# brought up to date first (nothing to do when the native stage ran before). Wine gets a prefix
# and a temporary directory of its own, and one persistent wineserver so that each run of the
# .exe starts quickly; nothing of Wine is left running afterwards.
set -euo pipefail
# Wine now and then fails to start a program when address-space randomisation has put something
# where Windows' fixed addresses must go (see cmake/mingw-w64-x86_64.cmake). The whole stage runs
# without it, so that winepath, wineboot and the other Wine programs that the tests start are
# spared too.
if [[ -z "${PAK2BMP_NO_ASLR:-}" ]] && setarch -R true 2>/dev/null; then
  PAK2BMP_NO_ASLR=1 exec setarch -R bash "$0" "$@"
fi
cd "$(dirname "$0")/../.."
jobs="${PAK2BMP_JOBS:-$(nproc)}"

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

work="$(mktemp -d "${TMPDIR:-/tmp}/pak2bmp-windows-XXXXXX")"
export WINEPREFIX="$work/wineprefix"
export TMPDIR="$work/tmp"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Headless: the tests that need a display start their own (and their own wineserver).
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$TMPDIR"

stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop_wine EXIT

echo "Wine prefix in $WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
# A persistent wineserver, and Wine's own services started under it with no stream of ours: a
# service started by a run whose output is captured would hold that pipe open for good.
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
