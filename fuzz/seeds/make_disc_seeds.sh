#!/usr/bin/env bash
# The seed corpus of the disc-image fuzz target: small ISO images made by xorriso (nested
# folders, a lower-case name, a file that fills several sectors), the same in raw Mode 1 and
# Mode 2 Form 1 sectors, and a cue sheet.
#   make_disc_seeds.sh MAKE_IMAGE OUTPUT_DIR
set -euo pipefail
make_image="$1"
out="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out" "$work/tree/GAME/DATA" "$work/tree/AAA/B"
printf 'index' >"$work/tree/GAME/DATA/1ST.BIN"
head -c 5000 /dev/zero | tr '\0' 'b' >"$work/tree/GAME/DATA/bgcg.pak"
printf 'sscg' >"$work/tree/GAME/DATA/SSCG.PAK"
printf 'x' >"$work/tree/AAA/B/README"
xorriso -as mkisofs -quiet -allow-lowercase -no-pad -o "$out/nested.iso" "$work/tree" 2>/dev/null
mkdir -p "$work/flat"
printf 'index' >"$work/flat/1ST.BIN"
printf 'port' >"$work/flat/PORT.PAK"
xorriso -as mkisofs -quiet -no-pad -o "$out/flat.iso" "$work/flat" 2>/dev/null
"$make_image" --mode 1 "$out/nested.iso" "$out/nested.mode1"
"$make_image" --mode 2 "$out/flat.iso" "$out/flat.mode2"
printf 'FILE "a b.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:10:00\n    INDEX 01 00:12:00\n' >"$out/sheet.cue"
