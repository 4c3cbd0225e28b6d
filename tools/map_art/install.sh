#!/usr/bin/env bash
# Installs what the picture generators of this folder need (development machines only; CI never runs them).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends \
  gmt gmt-gshhg-high python3-numpy python3-pil python3-cairo fonts-arphic-ukai imagemagick
