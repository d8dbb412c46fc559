#!/usr/bin/env bash
# The native build with every unit and end-to-end test.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset default >/dev/null
cmake --build --preset default -j "${PAK2BMP_JOBS:-$(nproc)}"
ctest --preset default -j "${PAK2BMP_JOBS:-$(nproc)}"
