# Sourced by the CI stages that run Windows programs under Wine. Wine gets a prefix and a
# temporary directory of its own in a new folder ($work), and one persistent wineserver so that
# each run of a .exe starts quickly; when the stage ends nothing of Wine is left running, and the
# folder is removed.
work="$(mktemp -d "${TMPDIR:-/tmp}/pak2bmp-wine-XXXXXX")"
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
