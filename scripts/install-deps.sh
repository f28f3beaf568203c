#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  dpkg-dev file
  qt6-base-dev qt6-base-private-dev libgl-dev
  libboost1.81-dev libzip-dev libssl-dev zlib1g-dev openssl ca-certificates
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gettext zip unzip tinyproxy nginx-light python3 curl time
  liblnk-utils desktop-file-utils fonts-wine xvfb xauth
  wine wine64 gcc-mingw-w64-x86-64
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
