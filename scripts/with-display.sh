#!/usr/bin/env bash
# scripts/with-display.sh <command...>: runs the command with an X display,
# starting a virtual one (and stopping it afterwards) when DISPLAY is unset.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
ensure_display
status=0
"$@" || status=$?
exit $status
