#!/usr/bin/env bash
# Builds the Release configuration and runs every benchmark program (or the
# ones named). Extra benchmark flags may follow a "--".
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$ROOT"
install_missing_packages
cmake --preset release >/dev/null
cmake --build --preset release -j "$(jobs_count)"
names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do names+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ ${#names[@]} -eq 0 ] && mapfile -t names < <(cd build/release/bench && ls bench_* 2>/dev/null)
for b in "${names[@]}"; do
  "build/release/bench/$b" "$@"
done
