#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game use.
# Quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libtsl-ordered-map-dev libspdlog-dev libfmt-dev
  qt6-base-dev qt6-multimedia-dev libqt6svg6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev libxcb1-dev
  fonts-noto-cjk fonts-noto-color-emoji fonts-material-design-icons-iconfont
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  dbus-daemon xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
