#!/usr/bin/env bash
# Tries pak2bmp on a small synthetic sample disc (generated pictures, no game data): installs
# what the build needs, builds the tool (Release), makes the disc in sample/disc, takes every
# picture off it with `pak2bmp extract` into sample/pictures (PNG, with manifest.json and the
# gallery index.html), and converts each of its six archives with the classic command line.
# That one writes its bitmaps next to itself, so a copy of it in sample/out converts them there.
# Usage: tools/try-sample.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/setup-debian.sh
echo "building pak2bmp (Release) ..."
mkdir -p build/release
log=build/release/try-sample-build.log
if ! { cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPAK2BMP_TESTS=OFF &&
       cmake --build build/release -j "$(nproc)" --target pak2bmp make_disc; } >"$log" 2>&1; then
  cat "$log"
  echo "the build failed; its log is in $log" >&2
  exit 1
fi

rm -rf sample
build/release/tools/make_disc/make_disc --scale small sample/disc
echo "== pak2bmp extract -o sample/pictures sample/disc"
build/release/src/pak2bmp extract -o sample/pictures sample/disc
mkdir -p sample/out
cp build/release/src/pak2bmp sample/out/

# The tool takes the archive's path and finds 1ST.BIN beside it. It cuts a path at its first
# ".", so the archives are named from inside the disc folder, where no other "." gets in the way.
cd sample/disc
for archive in BGCG EVENTCG CHARCG PORT TELOPCG SSCG; do
  echo "== ${archive}.PAK"
  ../out/pak2bmp "${archive}.PAK"
done
cd "$root"

count=$(find sample/out -maxdepth 1 -iname '*.bmp' | wc -l)
pictures=$(grep -c '"status": "written"' sample/pictures/manifest.json || true)
# The SSCG names that extract numbered (NAME~2) because an earlier picture of the archive had
# them already: the classic form writes each such picture over the earlier one of its name.
repeated=$(grep -o '"renamed_from": "[^"]*"' sample/pictures/manifest.json |
           sed 's/^"renamed_from": "//; s/"$//' | sort -u | paste -sd ',' | sed 's/,/, /g' || true)
echo
echo "the pictures as PNG are in ${root}/sample/pictures (open index.html to look at them)"
echo "${count} bitmaps of the classic command line are in ${root}/sample/out"
if [ "$count" -lt "$pictures" ] && [ -n "$repeated" ]; then
  echo "(${count} bitmaps for ${pictures} pictures: the SSCG archive repeats a name" \
       "(${repeated}), and the classic form writes"
  echo " the later picture of a name over the earlier one, where extract keeps both and" \
       "names the later ${repeated%%,*}~2)"
fi
echo "(the disc they came from is in ${root}/sample/disc)"
