#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (Debug with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test, under a
# virtual X server when there is no display. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$ROOT"

install_missing_packages
cmake --preset test >/dev/null
cmake --build --preset test -j "$(jobs_count)"
ensure_display

log=$(mktemp)
status=0
ctest --preset test -j "$(jobs_count)" "$@" 2>&1 | tee "$log" || status=$?
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
summary=$(grep -E 'tests passed|tests failed|No tests were found' "$log" | tail -n 1 || true)
rm -f "$log"
echo
echo "${summary:-ctest gave no summary}"
exit $status
