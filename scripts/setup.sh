#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ccache pkg-config
  qt6-base-dev libqt6sql6-sqlite qtkeychain-qt6-dev
  nlohmann-json3-dev libsimdjson-dev libssl-dev libcurl4-openssl-dev zlib1g-dev libgl-dev libbenchmark-dev
  clang libclang-rt-14-dev lld fonts-dejavu-core xvfb xauth poppler-utils dbus-daemon libhpdf-dev python3 python3-h2
  qt6-base-private-dev qt6-qpa-plugins e2fsprogs mount
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
