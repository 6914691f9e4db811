#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestrome need.
# Does nothing slow when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config mold
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6svg6
  libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libjpeg62-turbo-dev libturbojpeg0-dev
  libsqlite3-dev libssl-dev libcurl4-openssl-dev libzip-dev nlohmann-json3-dev
  libzint-dev qtkeychain-qt6-dev libicu-dev libcairo2-dev libharfbuzz-dev libharfbuzz-subset0
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth wmdocker xdotool
  fonts-liberation2 fonts-dejavu-core fonts-noto-cjk poppler-utils qpdf tzdata python3-aiosmtpd openssl
  clang libclang-rt-14-dev lua5.4 liblua5.4-dev zbar-tools
  libpipewire-0.3-dev libpipewire-0.3-modules pipewire dbus-daemon
  sway swaybg grim wireplumber xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk procps
  python3-reportlab
  libhunspell-dev hunspell-en-us
  libplist-dev qt6-wayland openbox x11-utils strace
  chromium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
