#!/usr/bin/env bash
# The release packages: tools/release.sh makes the .deb and the Windows .zip from the tree as it
# is, and tests/e2e/test_package_*.py check them: the .deb's fields and files, and the package
# installed into a throwaway root with dpkg, run there and removed; the .zip's files, and its
# .exe run under Wine on a sample disc.
set -euo pipefail
# As in tools/ci/windows.sh: Wine starts reliably only without address-space randomisation.
if [[ -z "${PAK2BMP_NO_ASLR:-}" ]] && setarch -R true 2>/dev/null; then
  PAK2BMP_NO_ASLR=1 exec setarch -R bash "$0" "$@"
fi
cd "$(dirname "$0")/../.."

source tools/ci/wine-prefix.sh

tools/release.sh --allow-dirty --out "$work/dist"

# The release build's make_disc makes the sample discs.
cd tests/e2e
PAK2BMP_DEB="$(echo "$work"/dist/pak2bmp_*.deb)" \
PAK2BMP_ZIP="$(echo "$work"/dist/pak2bmp-*-win64.zip)" \
PAK2BMP_BUILD_DIR="$PWD/../../build/release" \
PAK2BMP_WINE=wine \
PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider test_package_deb.py test_package_zip.py
