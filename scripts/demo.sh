#!/usr/bin/env bash
# The demo: builds Setup and its extraction engine, lays out the download server's
# folder on a static server on loopback, prepares a throwaway Wine-style prefix with
# drive C and a desktop folder, and starts Setup against it. Needs a display (or run it
# under xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

build="$PWD/build/release"
# A value of the build's cache; CMake quotes one that ends in a blank.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | sed "s/^'\(.*\)'\$/\1/"; }
base_url=$(cache_value SETUP_DOWNLOAD_BASE_URL)
port=$(python3 -c "import urllib.parse,sys; print(urllib.parse.urlsplit(sys.argv[1]).port or 80)" "$base_url")
path=$(python3 -c "import urllib.parse,sys; print(urllib.parse.urlsplit(sys.argv[1]).path)" "$base_url")

demo=$(mktemp -d /tmp/korvane-demo.XXXXXX)
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

# What the server offers.
SETUP_ARCHIVE_PASSWORD=$(cache_value SETUP_ARCHIVE_PASSWORD) \
  demo/make-catalogue.sh "$build/engine/DelZip179.dll" "$demo/www$path"
python3 -m http.server --bind 127.0.0.1 --directory "$demo/www" "$port" >"$demo/server.log" 2>&1 &
server_pid=$!

# A prefix with drive C and the user's desktop recorded in the registry.
user=${USER:-$(id -un)}
prefix="$demo/prefix"
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/users/$user/Desktop"
ln -s ../drive_c "$prefix/dosdevices/c:"
cat >"$prefix/user.reg" <<REG
WINE REGISTRY Version 2
;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1700000000
#time=1d9a0000000000
"Desktop"="C:\\\\users\\\\$user\\\\Desktop"
REG

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run the demo under xvfb-run (xvfb-run -a scripts/demo.sh)." >&2
  exit 1
fi
echo "Setup installs from $base_url into the prefix $prefix."
(cd "$prefix/drive_c" && WINEPREFIX="$prefix" "$build/app/Setup")
echo
echo "Installed program folder: $prefix/drive_c/KORVANEMAIN"
echo "Settings file:            $prefix/drive_c/KORVANEMAIN/SETUP.INI"
echo "Desktop shortcut:         $prefix/drive_c/users/$user/Desktop/KORVANE.lnk"
linux_desktop=$(. "${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs" 2>/dev/null || true
                echo "${XDG_DESKTOP_DIR:-$HOME/Desktop}")
echo "Linux desktop launcher:   $linux_desktop/KORVANE.desktop"
echo "(Everything stays in $demo until you remove it.)"
