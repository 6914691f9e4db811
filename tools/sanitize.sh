#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build/sanitize (its own folder, next to
# build/release) and runs the whole suite there. Leaks are looked for in the
# tests of the non-widget parts (see cmake/KsSanitize.cmake); any report fails
# its test. Each test's time limit is its own (set where it is registered;
# ks_add_test gives a sanitized build's tests a longer one), so ctest is given
# none. Prints how long the build and the run took.
#   KS_COMPILER_LAUNCHER=ccache tools/sanitize.sh   compiler launcher (optional)
#   KS_JOBS=4 tools/sanitize.sh                     parallel jobs (default: cores, at most 8)
#   tools/sanitize.sh -R Report                     further arguments go to ctest
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"
build="$root/build/sanitize"

if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  if [ -n "${KS_COMPILER_LAUNCHER:-}" ]; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$KS_COMPILER_LAUNCHER" -DCMAKE_C_COMPILER_LAUNCHER="$KS_COMPILER_LAUNCHER")
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKS_SANITIZE=ON -DKS_BUILD_BENCH=OFF "${launcher[@]}"
fi
jobs="${KS_JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8

start=$SECONDS
cmake --build "$build" -j "$jobs"
built=$SECONDS

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
# Without a session bus, libdbus forks to autolaunch one when the credential
# store is first asked. The sanitizers' allocator is not safe across a fork in
# a process with threads: the child can hang on an allocator lock before it
# execs, and the test with it, waiting for the bus. A bus address that refuses
# at once gives the same outcome as no bus (no store answers), without a fork.
# Every test registered with ks_add_test gets such an address from ctest
# itself; this one is for the rest (the programs' tests) and for the scripts.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"
fi
status=0
bash "$root/tools/with-tray-display.sh" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?
ran=$SECONDS

echo "sanitize: build $(( (built - start) / 60 )) min $(( (built - start) % 60 )) s," \
  "tests $(( (ran - built) / 60 )) min $(( (ran - built) % 60 )) s"
if [ "$status" -eq 0 ]; then
  echo "sanitize: clean (ASan, UBSan, LeakSanitizer for the non-widget tests)"
else
  echo "sanitize: FAILED (see the reports above)" >&2
fi
exit "$status"
