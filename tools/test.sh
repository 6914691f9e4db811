#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Tests that need a real display and a tray host get a private Xvfb with wmdocker.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/build.sh"
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
exec bash "$root/tools/with-tray-display.sh" \
  ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs" --timeout 600
