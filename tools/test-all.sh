#!/usr/bin/env bash
# Builds pak2bmp every way it ships or is checked, and runs every test. Installs what it needs.
# Usage: tools/test-all.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh --all
export PAK2BMP_JOBS="${PAK2BMP_JOBS:-$(nproc)}"

for stage in native sanitize fuzz windows bench package; do
  echo "=== ${stage} ==="
  bash "tools/ci/${stage}.sh"
done
echo "=== all stages passed ==="
