#!/usr/bin/env bash
# Runs a command inside a private X display (Xvfb) with wmdocker as the system
# tray host, then tears both down. The command's exit code is returned.
#   tools/with-tray-display.sh <command> [args...]
# Xvfb picks a free display number itself (-displayfd), so wrappers started
# together never share one. wmdocker is started again whenever it exits (it
# has been seen to abort under load), for as long as the command runs, and the
# command starts only once the tray selection has an owner.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/with-tray-display.XXXXXX")" || exit 1
xvfb_pid=""
tray_pid=""
cmd_pid=""

cleanup() {
  trap - EXIT INT TERM HUP
  [ -n "$cmd_pid" ] && kill -TERM "$cmd_pid" 2>/dev/null
  [ -n "$tray_pid" ] && kill -TERM "$tray_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A signal to the wrapper ends the command (as SIGTERM: a command started in
# the background of a script ignores SIGINT); the wrapper ends with it.
forward() {
  if [ -n "$cmd_pid" ]; then
    kill -TERM "$cmd_pid" 2>/dev/null
  else
    exit $((128 + $1))
  fi
}
trap 'forward 15' TERM
trap 'forward 2' INT
trap 'forward 1' HUP

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!

n=""
for _ in $(seq 1 100); do
  # Xvfb writes the number with a line end once it accepts connections.
  if grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; then
    n="$(head -n 1 "$work/display")"
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$n" ]; then
  echo "with-tray-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$n"

# Exit code 0 when the tray selection of screen 0 has an owner.
tray_owned() {
  python3 "$here/tray-owner.py" >/dev/null 2>&1
}

# The tray host, started again each time it exits, until the wrapper stops it.
(
  trap 'kill -TERM $(jobs -p) 2>/dev/null; wait 2>/dev/null; exit 0' TERM
  while kill -0 "$xvfb_pid" 2>/dev/null; do
    wmdocker >/dev/null 2>&1 &
    { wait "$!"; } 2>/dev/null
    echo "with-tray-display: wmdocker ended (status $?), starting it again" >&2
    sleep 0.2
  done
) &
tray_pid=$!

owned=""
for _ in $(seq 1 100); do
  if tray_owned; then
    owned=1
    break
  fi
  sleep 0.1
done
if [ -z "$owned" ]; then
  echo "with-tray-display: no tray host on $DISPLAY (is wmdocker installed?)" >&2
  exit 1
fi

# In the background with the wrapper's own standard input, so that a signal
# to the wrapper is handled while the command runs.
"$@" 0<&0 &
cmd_pid=$!
while :; do
  wait "$cmd_pid"
  status=$?
  # A trapped signal ends wait early; the command's own status comes after.
  if ! kill -0 "$cmd_pid" 2>/dev/null; then
    wait "$cmd_pid" 2>/dev/null
    again=$?
    [ "$again" -ne 127 ] && status=$again
    break
  fi
done
cmd_pid=""
exit "$status"
