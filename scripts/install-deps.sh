#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  dpkg-dev file locales
  qt6-base-dev qt6-base-private-dev libgl-dev
  libboost1.81-dev libzip-dev libssl-dev zlib1g-dev openssl ca-certificates
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gettext zip unzip tinyproxy squid nginx-light nodejs python3 curl time
  liblnk-utils desktop-file-utils lintian man-db fonts-wine xvfb xauth libxtst-dev
  qt6-gtk-platformtheme
  wine wine64 gcc-mingw-w64-x86-64 gcc-mingw-w64-i686 appstream
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev ccache osslsigncode
  dbus-daemon libglib2.0-bin gvfs gvfs-daemons
  wine32:i386
)
# Setup.exe is a 32-bit program: Wine runs it, and its tests, with its 32-bit part from
# Debian's i386 architecture (the package lists are then read anew before installing).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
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
# Names are compared under a Turkish locale too, where the C library's case rules differ.
if ! locale -a 2>/dev/null | grep -qix 'tr_TR\.utf-\?8'; then
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
fi
