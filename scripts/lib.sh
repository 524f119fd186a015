# Shared by the project's scripts: package installation and a virtual display.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building, testing, the benchmarks and running need, all from Debian's
# packages: compilers and build tools; the libraries' headers; the virtual X
# server, xdpyinfo (x11-utils) and xwd (x11-apps); Mesa's GLX and drivers;
# clang 19 and its runtimes (libFuzzer) for the fuzz preset, the first clang
# in Debian 12 with -fcheck-new; Eigen for the benchmarks' comparisons;
# ImageMagick, the independent DDS encoder of the texture tests.
PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  libgl-dev libopengl-dev libx11-dev libxext-dev libxxf86vm-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libeigen3-dev
  xserver-xorg-core xserver-xorg-video-dummy x11-utils x11-apps
  libglx-mesa0 libgl1-mesa-dri clang-19 libclang-rt-19-dev imagemagick
  libsdl2-dev libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev
  libfreetype-dev fonts-dejavu-core espeak-ng
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

XORG_PID=""

stop_virtual_display() {
  if [ -n "$XORG_PID" ]; then
    kill "$XORG_PID" 2>/dev/null || true
    wait "$XORG_PID" 2>/dev/null || true
    XORG_PID=""
  fi
}

# Starts Xorg with the dummy driver on a free display unless DISPLAY is set.
ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  local log="${TMPDIR:-/tmp}/courtside-xorg-$n.log"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # Started directly (not through a function) so that $! is the server itself.
  "${sudo[@]}" Xorg ":$n" -config "$ROOT/scripts/xorg-dummy.conf" -noreset -nolisten tcp \
    -logfile "$log" >/dev/null 2>&1 &
  XORG_PID=$!
  trap stop_virtual_display EXIT
  local i
  for i in $(seq 1 100); do
    if [ -S "/tmp/.X11-unix/X$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    if ! kill -0 "$XORG_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "The virtual X server did not start; see $log" >&2
  return 1
}

# COURTSIDE_JOBS caps the parallel jobs (several builds sharing one machine).
jobs_count() {
  local n
  n=${COURTSIDE_JOBS:-$(nproc 2>/dev/null || echo 2)}
  echo "$n"
}
