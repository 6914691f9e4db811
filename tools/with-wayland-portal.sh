#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop with its desktop
# portals, the way Kestrome meets a wlroots desktop on a machine without a
# GPU, then tears it all down. The command's exit code is returned.
#
#   tools/with-wayland-portal.sh <command> [args...]
#
# What runs, each of it private to this call (its own session bus and
# XDG_RUNTIME_DIR, nothing of the machine's desktop is touched):
#   - a session bus (dbus-daemon);
#   - sway with the headless back end and the pixman renderer
#     (WLR_RENDERER=pixman, no GPU needed), one 1280x720 output HEADLESS-1
#     filled with the colour KS_REAL_PORTAL_COLOUR (RRGGBB, default 3366cc);
#   - PipeWire with WirePlumber, for the screen-cast streams;
#   - xdg-desktop-portal with its wlroots back end (ScreenCast and
#     Screenshot, the latter through grim) and the GTK back end.
# The command sees WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR,
# KS_REAL_PORTAL=1, KS_REAL_PORTAL_COLOUR and KS_REAL_PORTAL_SWAYSOCK (sway's
# control socket); DISPLAY is unset.
#
# Exit codes of its own: 77 when a program it needs is not installed (the
# packages are in tools/install-deps.sh), 70 when the desktop did not come up;
# either way it says why on standard error. On a failure the logs of the
# desktop's parts follow.
#
# sway does not run as root: as root, sway alone runs as the user nobody; the
# command and the other parts keep the caller's user.
set -uo pipefail

COLOUR="${KS_REAL_PORTAL_COLOUR:-3366cc}"
PORTAL=/usr/libexec/xdg-desktop-portal
PORTAL_WLR=/usr/libexec/xdg-desktop-portal-wlr
PORTAL_GTK=/usr/libexec/xdg-desktop-portal-gtk

say() { echo "with-wayland-portal: $*" >&2; }

[ "$#" -gt 0 ] || { say "usage: with-wayland-portal.sh <command> [args...]"; exit 2; }
for exe in sway swaybg grim pipewire wireplumber dbus-daemon dbus-send; do
  command -v "$exe" >/dev/null || { say "cannot run: $exe is not installed (tools/install-deps.sh installs it)"; exit 77; }
done
for exe in "$PORTAL" "$PORTAL_WLR" "$PORTAL_GTK"; do
  [ -x "$exe" ] || { say "cannot run: $exe is not installed (tools/install-deps.sh installs it)"; exit 77; }
done
AS_SWAY=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { say "cannot run: setpriv is missing, and sway does not run as root"; exit 77; }
  id nobody >/dev/null 2>&1 || { say "cannot run: there is no user nobody to run sway as"; exit 77; }
  AS_SWAY=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi

# The wlroots portal saves every screenshot as /tmp/out.png, whoever asks:
# one of these desktops at a time on the machine, and no stale picture of
# another user in the way.
LOCK=/tmp/kestrome-wayland-portal.lock
if (: >>"$LOCK") 2>/dev/null; then
  exec 9>>"$LOCK"
  chmod 666 "$LOCK" 2>/dev/null
  if ! flock -n 9; then
    say "waiting for another headless desktop of this script to end ($LOCK)"
    flock -w 120 9 || { say "another headless desktop of this script has held $LOCK for 2 minutes"; exit 70; }
  fi
fi
if [ -e /tmp/out.png ] && ! rm -f /tmp/out.png 2>/dev/null; then
  say "cannot run: /tmp/out.png, where xdg-desktop-portal-wlr saves its screenshots, belongs to another user"
  exit 77
fi

TMP="$(mktemp -d /tmp/ks-wayland.XXXXXX)"
PIDS=()
cleanup() {
  local pid
  # What the bus started on demand (the permission store, the document
  # portal) goes with it.
  if [ -n "${BUS_PID:-}" ]; then
    for pid in $(pgrep -P "$BUS_PID" 2>/dev/null); do PIDS+=("$pid"); done
  fi
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[$i]}" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$TMP"
  if [ -O /tmp/out.png ]; then rm -f /tmp/out.png; fi
}
trap cleanup EXIT
trap 'say "stopped from outside"; show_logs; exit 143' TERM INT

show_logs() {
  local log
  for log in bus sway pipewire wireplumber portal-wlr portal-gtk portal; do
    [ -s "$TMP/$log.log" ] || continue
    echo "---- $log" >&2
    tail -n 40 "$TMP/$log.log" >&2
  done
}
fault() {
  say "$*"
  show_logs
  exit 70
}
# wait_for <tenths of a second> <command...>: true once the command succeeds.
wait_for() {
  local n="$1"
  shift
  for _ in $(seq "$n"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
# The colour at the middle of the output, as grim sees it.
shows_colour() {
  [ "$(grim -g "640,360 1x1" -t ppm - 2>/dev/null | tail -c 3 | od -An -tx1 | tr -d ' \n')" = "$COLOUR" ]
}

chmod 711 "$TMP"
export XDG_RUNTIME_DIR="$TMP/run" XDG_CONFIG_HOME="$TMP/config" XDG_DATA_HOME="$TMP/data"
export XDG_CACHE_HOME="$TMP/cache" HOME="$TMP/home"
# sway has a runtime folder of its own (it may run as another user); its
# clients reach its socket by the socket's full path.
SWAY_RUN="$TMP/sway-run"
mkdir -p "$XDG_RUNTIME_DIR" "$SWAY_RUN" "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR" "$SWAY_RUN"
if [ "${#AS_SWAY[@]}" -gt 0 ]; then chown nobody "$SWAY_RUN"; fi
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SWAYSOCK
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway XDG_SESSION_DESKTOP=sway
export KS_REAL_PORTAL=1 KS_REAL_PORTAL_COLOUR="$COLOUR"

# The compositor: one headless output of one colour, drawn without a GPU.
cat >"$TMP/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x720 position 0 0 bg #$COLOUR solid_color
CONF
chmod 644 "$TMP/sway.conf"
XDG_RUNTIME_DIR="$SWAY_RUN" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${AS_SWAY[@]}" sway -c "$TMP/sway.conf" >"$TMP/sway.log" 2>&1 &
PIDS+=($!)
sway_socket() { ls -1 "$SWAY_RUN" 2>/dev/null | grep -E '^wayland-[0-9]+$' | head -n1 | grep -q .; }
wait_for 100 sway_socket || fault "sway did not open its Wayland socket within 10 s"
WAYLAND_DISPLAY="$SWAY_RUN/$(ls -1 "$SWAY_RUN" | grep -E '^wayland-[0-9]+$' | head -n1)"
export WAYLAND_DISPLAY
wait_for 100 shows_colour || fault "sway did not show the colour #$COLOUR within 10 s"
# sway's control socket, for a command that changes what the desktop shows
# (swaymsg -s "$KS_REAL_PORTAL_SWAYSOCK" output HEADLESS-1 bg '#RRGGBB' solid_color).
KS_REAL_PORTAL_SWAYSOCK="$(ls -1 "$SWAY_RUN"/sway-ipc.*.sock 2>/dev/null | head -n1)"
export KS_REAL_PORTAL_SWAYSOCK

# The session bus; what it starts on demand sees the desktop.
dbus-daemon --session --nofork --print-address=3 3>"$TMP/bus" >"$TMP/bus.log" 2>&1 &
BUS_PID=$!
PIDS+=("$BUS_PID")
wait_for 50 test -s "$TMP/bus" || fault "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$TMP/bus")"
export DBUS_SESSION_BUS_ADDRESS
dbus-update-activation-environment WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME HOME \
  XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP >/dev/null 2>&1 || true

# PipeWire and its session manager, which link a screen cast's stream to its reader.
pipewire >"$TMP/pipewire.log" 2>&1 &
PIDS+=($!)
wait_for 50 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fault "PipeWire did not open its socket within 5 s"
wireplumber >"$TMP/wireplumber.log" 2>&1 &
PIDS+=($!)

# The portals: the wlroots one records the headless output without asking.
printf '[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n' >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config"
"$PORTAL_WLR" -l DEBUG >"$TMP/portal-wlr.log" 2>&1 &
PIDS+=($!)
GDK_BACKEND=wayland "$PORTAL_GTK" >"$TMP/portal-gtk.log" 2>&1 &
PIDS+=($!)
wait_for 100 on_bus org.freedesktop.impl.portal.desktop.wlr || fault "xdg-desktop-portal-wlr did not come up within 10 s"
wait_for 100 on_bus org.freedesktop.impl.portal.desktop.gtk || fault "xdg-desktop-portal-gtk did not come up within 10 s"
"$PORTAL" -r -v >"$TMP/portal.log" 2>&1 &
PIDS+=($!)
wait_for 150 on_bus org.freedesktop.portal.Desktop || fault "xdg-desktop-portal did not come up within 15 s"

# In the background, so that a TERM (a test that gives up) ends it and the
# desktop at once.
"$@" &
CMD_PID=$!
PIDS+=("$CMD_PID")
wait "$CMD_PID"
status=$?
[ "$status" -eq 0 ] || show_logs
exit "$status"
