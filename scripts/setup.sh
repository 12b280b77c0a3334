#!/usr/bin/env bash
# Installs what Zorbex needs to build, run and test, from Debian's packages.
#   bash scripts/setup.sh                  what the build and the test suite need
#   bash scripts/setup.sh --wayland-trial  also a Wayland compositor to try the game on
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libxcb1-dev libxcb-xtest0-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb xauth openbox
  desktop-file-utils appstream lintian man-db
  libcap2-bin iproute2
  avahi-daemon avahi-utils dbus
  libsdl2-dev libxcb-xkb-dev
  libminiupnpc-dev libnatpmp-dev
  miniupnpd-nftables nftables
)
# scripts/wayland_trial.sh: Weston inside Xvfb, Qt's Wayland platform, keys from xdotool.
if [ "${1:-}" = "--wayland-trial" ]; then
  packages+=(weston qt6-wayland xdotool)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
