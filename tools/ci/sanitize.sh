#!/usr/bin/env bash
# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer; the
# first report of either fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "${PAK2BMP_JOBS:-$(nproc)}"
ctest --preset sanitize -j "${PAK2BMP_JOBS:-$(nproc)}"
