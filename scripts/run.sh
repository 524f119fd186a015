#!/usr/bin/env bash
# scripts/run.sh [courtside|servicemenu] [args...]
# Installs what is missing, builds the Release configuration and starts a
# program on the emulated cabinet, in the user's X session or a virtual one.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$ROOT"

program=${1:-courtside}
[ $# -gt 0 ] && shift
case "$program" in
  courtside|servicemenu) ;;
  *) echo "usage: scripts/run.sh [courtside|servicemenu] [args...]" >&2; exit 2 ;;
esac

install_missing_packages
cmake --preset release >/dev/null
cmake --build --preset release -j "$(jobs_count)"

exe=$(find "$ROOT/build/release" -type f -name "$program" -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$exe" ]; then
  echo "$program is not built yet: the engine is still under construction."
  echo "When it is, this command starts it with CABINET_EMU=$ROOT/build/cabinet and KIV_DIR=$ROOT/data/kiv."
  exit 0
fi

ensure_display
export CABINET_EMU="${CABINET_EMU:-$ROOT/build/cabinet}"
export KIV_DIR="${KIV_DIR:-$ROOT/data/kiv}"
mkdir -p "$CABINET_EMU"
CABINET_EMU=$(realpath -m "$CABINET_EMU")
if [ "$program" = courtside ] && [ ! -d "$ROOT/resource" ]; then
  # No tree of one's own: the game runs in the state directory, over the
  # project's own tree, written there on first use (and again when the tool
  # that writes it is newer).
  game_dir="$CABINET_EMU/game"
  maker=$(find "$ROOT/build/release" -type f -name make_resources -perm -u+x | head -n 1)
  if [ ! -f "$game_dir/resource/.made" ] || [ "$maker" -nt "$game_dir/resource/.made" ]; then
    echo "No ./resource: writing the project's own resource tree to $game_dir/resource"
    rm -rf "$game_dir/resource"
    "$maker" "$game_dir" >/dev/null
    touch "$game_dir/resource/.made"
  fi
  cd "$game_dir"
fi
if [ "$program" = servicemenu ]; then
  # The boot loader leaves its folder; the service menu re-makes its marker
  # there when it ends by EXIT, so that the game starts next.
  mkdir -p "$CABINET_EMU/tmp/vornboot"
fi
"$exe" "$@"
