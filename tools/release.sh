#!/usr/bin/env bash
# Makes the two packages of a release, each from a Release build made anew:
#
#   pak2bmp_VERSION-1_amd64.deb   the Linux build (build/release), by cpack -G DEB
#   pak2bmp-VERSION-win64.zip     the Windows build (build/release-windows), by cpack -G ZIP
#
# into dist/, or the folder given with --out. VERSION is the project's (CMakeLists.txt). A tree
# with uncommitted changes is refused, so that a release is always a commit; --allow-dirty takes
# it as it is (the CI stage that tests the packaging, tools/ci/package.sh, does).
#
# Usage: tools/release.sh [--out DIR] [--allow-dirty]
set -euo pipefail
cd "$(dirname "$0")/.."

out=dist
allow_dirty=0
while (($#)); do
  case $1 in
    --out) out=$2; shift 2 ;;
    --allow-dirty) allow_dirty=1; shift ;;
    *) echo "usage: tools/release.sh [--out DIR] [--allow-dirty]" >&2; exit 2 ;;
  esac
done
if ((!allow_dirty)) && git rev-parse --git-dir >/dev/null 2>&1 &&
    [[ -n "$(git status --porcelain)" ]]; then
  echo "release.sh: the tree has uncommitted changes (git status): commit them, or pass" \
       "--allow-dirty" >&2
  exit 1
fi

tools/setup-debian.sh --release
jobs="${PAK2BMP_JOBS:-$(nproc)}"

for preset in release release-windows; do
  rm -rf "build/$preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
(cd build/release && cpack -G DEB)
(cd build/release-windows && cpack -G ZIP)

mkdir -p "$out"
made=(build/release/pak2bmp_*.deb build/release-windows/pak2bmp-*-win64.zip)
cp "${made[@]}" "$out"/
for file in "${made[@]}"; do
  echo "made $out/$(basename "$file")"
done
