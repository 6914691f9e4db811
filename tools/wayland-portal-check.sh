#!/usr/bin/env bash
# Captures a headless Wayland desktop through the desktop portal, the way
# Kestrome does on GNOME, KDE or sway: a private session bus, sway with its
# headless back end showing one colour, PipeWire with WirePlumber, and
# xdg-desktop-portal with its wlroots portal. Runs the portal test that is
# skipped elsewhere (RealPortal.*) against it.
#
#   bash tools/wayland-portal-check.sh [build folder]
#
# Needs (Debian): sway swaybg pipewire wireplumber xdg-desktop-portal
# xdg-desktop-portal-wlr dbus-daemon; install them with
#   apt-get install -y --no-install-recommends sway swaybg pipewire wireplumber \
#     xdg-desktop-portal xdg-desktop-portal-wlr dbus-daemon
set -euo pipefail

# sway does not run as root: as root, the check runs as the user nobody.
if [ "$(id -u)" -eq 0 ]; then
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- \
    env PATH="$PATH" bash "$(readlink -f "$0")" "$(readlink -f "${1:-build/release}")"
fi

BUILD="${1:-build/release}"
TEST="$BUILD/tests/platform/screen/test_screen_portal"
COLOUR="3366cc"
[ -x "$TEST" ] || { echo "wayland-portal-check: build $TEST first" >&2; exit 1; }
for exe in sway swaybg pipewire wireplumber dbus-daemon; do
  command -v "$exe" >/dev/null || { echo "wayland-portal-check: $exe is not installed" >&2; exit 1; }
done
PORTAL=/usr/libexec/xdg-desktop-portal
PORTAL_WLR=/usr/libexec/xdg-desktop-portal-wlr
[ -x "$PORTAL" ] && [ -x "$PORTAL_WLR" ] || { echo "wayland-portal-check: xdg-desktop-portal(-wlr) is not installed" >&2; exit 1; }

TMP="$(mktemp -d /tmp/ks-wayland.XXXXXX)"
PIDS=()
cleanup() {
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$TMP/run" XDG_CONFIG_HOME="$TMP/config" XDG_DATA_HOME="$TMP/data" HOME="$TMP/home"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr" "$XDG_DATA_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SWAYSOCK
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway

# The session bus.
dbus-daemon --session --nofork --print-address=3 3>"$TMP/bus" &
PIDS+=($!)
for _ in $(seq 50); do [ -s "$TMP/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$TMP/bus")"

# The compositor: one headless output of one colour.
cat >"$TMP/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x720 position 0 0 bg #$COLOUR solid_color
CONF
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER="${WLR_RENDERER:-pixman}" sway -c "$TMP/sway.conf" >"$TMP/sway.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1 && break; sleep 0.1; done
WAYLAND_DISPLAY="$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v '\.lock$' | head -n1)")"
export WAYLAND_DISPLAY
sleep 1 # the background is drawn

# PipeWire and its session manager, which links the portal's stream to ours.
pipewire >"$TMP/pipewire.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
wireplumber >"$TMP/wireplumber.log" 2>&1 &
PIDS+=($!)

# The portals: the wlroots one records the headless output without asking.
printf '[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n' >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config"
"$PORTAL_WLR" -l DEBUG >"$TMP/portal-wlr.log" 2>&1 &
PIDS+=($!)
sleep 0.5
"$PORTAL" -r -v >"$TMP/portal.log" 2>&1 &
PIDS+=($!)
sleep 1

status=0
KS_REAL_PORTAL=1 KS_REAL_PORTAL_COLOUR="$COLOUR" KS_REAL_PORTAL_OUT="$TMP/capture.png" QT_QPA_PLATFORM=offscreen \
  "$TEST" --gtest_filter='RealPortal.*' || status=$?
if [ "$status" -ne 0 ]; then
  for log in sway pipewire wireplumber portal-wlr portal; do
    echo "---- $log"; tail -n 40 "$TMP/$log.log" || true
  done
fi
exit "$status"
