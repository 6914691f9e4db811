#!/usr/bin/env bash
# Runs a command inside a private X display (Xvfb) with wmdocker as the system
# tray host, then tears both down. The command's exit code is returned.
#   tools/with-tray-display.sh <command> [args...]
set -u

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
  n=$((n + 1))
done
display=":$n"

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${tray_pid:-}" ] && kill "$tray_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  sleep 0.1
done
if [ ! -e "/tmp/.X11-unix/X$n" ]; then
  echo "with-tray-display: Xvfb did not start on $display" >&2
  exit 1
fi

DISPLAY="$display" wmdocker >/dev/null 2>&1 &
tray_pid=$!
sleep 0.3

export DISPLAY="$display"
"$@"
