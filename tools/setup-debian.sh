#!/usr/bin/env bash
# Installs the Debian packages that building and testing pak2bmp need. Safe to run again: it
# asks apt only for what is missing.
set -euo pipefail

packages=(
  cmake g++ clang make git                    # the build
  libgtest-dev libgmock-dev libbenchmark-dev  # unit tests and benchmarks
  python3 python3-pil python3-pytest          # end-to-end tests read bitmaps with Pillow
  xorriso                                     # ISO images for the disc-image tests
  bchunk                                      # new raw images turned back into ISOs
  xdelta3                                     # pack's patches applied by the real decoder
  strace                                      # renames slowed down for the interruption tests
  libcli11-dev nlohmann-json3-dev libstb-dev  # header-only libraries of the tool
  zlib1g-dev                                  # the PNG writer's deflate
  dpkg-dev                                    # dpkg-shlibdeps: the .deb's dependencies (cpack)
  groff-base man-db                           # the manual page's tests
)
# The Windows build (its configuration needs Wine too, which runs its tests).
windows_packages=(
  g++-mingw-w64-x86-64 wine wine64          # the Windows build and its tests
  libz-mingw-w64-dev                        # zlib for the Windows build, linked statically
)
# --release: what tools/release.sh needs; --all: everything every test needs.
if [[ "${1:-}" == "--release" ]]; then
  packages+=("${windows_packages[@]}")
elif [[ "${1:-}" == "--all" ]]; then
  packages+=(
    "${windows_packages[@]}"
    fakeroot                                  # the .deb installed into a throwaway root
    xvfb xdotool zenity fonts-ipafont-gothic   # the open-file dialogs under a virtual display
    locales                                     # a Japanese locale for Wine's code page 932
    libclang-rt-14-dev llvm-14 gcovr            # fuzzing and coverage
    hyperfine time                              # whole-run benchmarks and their peak memory
    imagemagick                                 # the colour-reduction benchmark's yardstick
    chromium                                    # the gallery opened in a real browser
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
