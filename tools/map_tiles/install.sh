#!/usr/bin/env bash
# Installs what the map tile generator needs (development machines only; CI never runs it).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends python3-pil libjpeg-turbo-progs
