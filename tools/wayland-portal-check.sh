#!/usr/bin/env bash
# Captures a headless Wayland desktop through the desktop portal, the way
# Kestrome does on a wlroots desktop of a machine without a GPU: sway with
# the pixman renderer showing one known colour, PipeWire with WirePlumber,
# xdg-desktop-portal with its wlroots and GTK back ends (see
# tools/with-wayland-portal.sh). There the screen cast is offered but cannot
# start ("unable to receive a valid format from wlr_screencopy"), and the
# screenshot portal takes the pictures. Runs the portal test RealPortal.*
# against it, says which way the pictures came and keeps the capture.
#
#   bash tools/wayland-portal-check.sh [build folder] [picture file]
#
# The picture goes to <build folder>/wayland-portal-capture.png unless a file
# is named. Installs what it needs through tools/install-deps.sh (as root).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(readlink -f "${1:-$root/build/release}")"
OUT="$(readlink -f "${2:-$BUILD/wayland-portal-capture.png}")"
TEST="$BUILD/tests/platform/screen/test_screen_portal"
COLOUR="3366cc"

bash "$root/tools/install-deps.sh"
[ -x "$TEST" ] || { echo "wayland-portal-check: build $TEST first (ninja -C $BUILD test_screen_portal)" >&2; exit 1; }

rm -f "$OUT"
status=0
KS_REAL_PORTAL_COLOUR="$COLOUR" KS_REAL_PORTAL_OUT="$OUT" QT_QPA_PLATFORM=offscreen \
  bash "$root/tools/with-wayland-portal.sh" "$TEST" --gtest_filter='RealPortal.*' || status=$?
if [ "$status" -eq 0 ] && [ -s "$OUT" ]; then
  echo "wayland-portal-check: captured #$COLOUR through the portal; the picture is $OUT"
else
  echo "wayland-portal-check: FAILED (exit $status)" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
