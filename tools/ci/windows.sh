#!/usr/bin/env bash
# The Windows build (MinGW-w64) with every unit and end-to-end test, run under Wine.
#
# The end-to-end tests make their sample discs with the native tools, so the native build is
# brought up to date first (nothing to do when the native stage ran before). Wine runs in a
# prefix of its own (tools/ci/wine-prefix.sh).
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

source tools/ci/wine-prefix.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
