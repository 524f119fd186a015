#!/usr/bin/env bash
# Renews the recorded matches that the regression tests play again
# (tests/game/match/recordings): each is played anew by the computer's
# brains on the project's own resource tree, checked to play the same on its
# keys alone, and written over the committed one. Run it when a change to
# how the game plays is meant, and say in the commit that the recordings
# were renewed and why.
#
#   scripts/renew-recordings.sh            build test_match_tree, renew, report
#   scripts/renew-recordings.sh --check    renew into a scratch folder only and
#                                          fail when that differs from the committed
#   --binary PATH                          the test program to use (no build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$ROOT"

check=0
binary=""
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --binary) binary="$2"; shift ;;
    *) echo "renew-recordings: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

committed="$ROOT/tests/game/match/recordings"
if [ -z "$binary" ]; then
  cmake --preset test >/dev/null
  cmake --build --preset test --target test_match_tree -j "$(jobs_count)" >/dev/null
  binary="$ROOT/build/test/tests/game/match/test_match_tree"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! COURTSIDE_RENEW_RECORDINGS="$scratch" "$binary" --gtest_filter='Matches/RecordedMatch.*' >"$scratch/log" 2>&1; then
  cat "$scratch/log" >&2
  echo "renew-recordings: the matches could not be recorded" >&2
  exit 1
fi

changed=()
for f in "$scratch"/*.rec; do
  name=$(basename "$f")
  cmp -s "$f" "$committed/$name" || changed+=("$name")
done

if [ "$check" -eq 1 ]; then
  if [ ${#changed[@]} -gt 0 ]; then
    echo "renew-recordings: the brains now play ${changed[*]} otherwise than recorded." >&2
    echo "If the change of play is meant, run scripts/renew-recordings.sh and say so in the commit." >&2
    exit 1
  fi
  echo "renew-recordings: the recorded matches are current"
  exit 0
fi

if [ ${#changed[@]} -eq 0 ]; then
  echo "renew-recordings: the recorded matches are current; nothing renewed"
  exit 0
fi
mkdir -p "$committed"
for name in "${changed[@]}"; do cp "$scratch/$name" "$committed/$name"; done
echo "renew-recordings: renewed ${changed[*]} in tests/game/match/recordings."
echo "Commit them saying that the recorded matches were renewed, and why the play changed."
