#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with.
# Quick when everything is already there: only missing packages are fetched.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev
  zlib1g-dev libavahi-client-dev avahi-daemon avahi-utils dbus iproute2
  liblo-dev liblo-tools liboscpack-dev libbenchmark-dev libopencolorio-dev
  clang libclang-rt-14-dev lld
  xvfb xauth fonts-roboto-unhinted
  g++-mingw-w64-x86-64-posix wine wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
