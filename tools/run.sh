#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without a desktop
# (no DISPLAY) it runs inside a private Xvfb display with a tray host.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec bash "$root/tools/with-tray-display.sh" "$root/build/release/kestrome" "$@"
fi
exec "$root/build/release/kestrome" "$@"
