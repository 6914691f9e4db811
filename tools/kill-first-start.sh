#!/usr/bin/env bash
# Kills the real program at random moments of its first start, many times over
# (default 120), and checks after each kill that the next start completes
# time.db and logs no error. Runs inside its own X display with a tray host.
#   tools/kill-first-start.sh [rounds] [seed]
# Needs a build (tools/build.sh or cmake --build build/release --target test_program).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${BUILD_DIR:-$root/build/release}"
export KESTROME_KILL_ROUNDS="${1:-120}"
if [ $# -ge 2 ]; then
  export KESTROME_KILL_SEED="$2"
fi
exec "$here/with-tray-display.sh" "$build/tests/app/test_program" \
  --gtest_filter='Program.KillDuringFirstStartLeavesFilesTheNextStartCompletes'
