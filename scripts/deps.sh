#!/usr/bin/env bash
# Installs every Debian package the project needs; does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake clang clang-format libclang-rt-14-dev pkg-config dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libglfw3-dev libglew-dev libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev
  libopencv-calib3d-dev libopencv-core-dev
  libpugixml-dev libstb-dev libspng-dev
  xvfb xauth x11-utils x11-xserver-utils
  xserver-xorg-core xserver-xorg-video-dummy
  libpipewire-0.3-dev pipewire-bin
  gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
  wireplumber dbus
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
