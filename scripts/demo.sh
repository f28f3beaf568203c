#!/usr/bin/env bash
# The demo: builds Setup, its extraction engine and the demo's Windows program, lays out
# the download server's folder on a static server on loopback, makes a throwaway Wine
# prefix with wineboot (drive C, the desktop folder in its own user.reg) and a home of
# its own, starts Setup against it, and prints the command that starts the installed
# program under Wine. Setup needs a display: see the README for watching it under Xvfb
# or through VNC; the program does not.
#   scripts/demo.sh --32-bit   offers the 32-bit build of the program, as a vendor's may be.
#   scripts/demo.sh --windows  makes the Windows build's package instead, unpacks it as a
#                              Windows user would, and runs its Setup.exe under Wine.
set -euo pipefail
programs_folder=content
windows=
case "${1:-}" in
  --32-bit) programs_folder=content-i386 ;;
  --windows) windows=1 ;;
  "") ;;
  *) echo "usage: scripts/demo.sh [--32-bit | --windows]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ -n "$windows" ]; then
  preset=windows
else
  preset=release
fi
cmake --preset $preset >/dev/null
cmake --build --preset $preset

build="$PWD/build/$preset"
# A value of the build's cache; CMake quotes one that ends in a blank.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | sed "s/^'\(.*\)'\$/\1/"; }
base_url=$(cache_value SETUP_DOWNLOAD_BASE_URL)
port=$(python3 -c "import urllib.parse,sys; print(urllib.parse.urlsplit(sys.argv[1]).port or 80)" "$base_url")
path=$(python3 -c "import urllib.parse,sys; print(urllib.parse.urlsplit(sys.argv[1]).path)" "$base_url")

demo=$(mktemp -d /tmp/korvane-demo.XXXXXX)
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

# What the server offers, encrypted with the password the build holds: from its file when
# the build names one ($(<file) drops only the final line break, never the blank). The
# engine is the one this build makes, the module for its platform.
password_file=$(cache_value SETUP_ARCHIVE_PASSWORD_FILE)
if [ -n "$password_file" ]; then
  password=$(<"$password_file")
  password=${password%$'\r'}
else
  password=$(cache_value SETUP_ARCHIVE_PASSWORD)
fi
SETUP_ARCHIVE_PASSWORD=$password \
  demo/make-catalogue.sh "$build/engine/DelZip179.dll" "$demo/www$path" "$build/demo/$programs_folder"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display. Run the demo on a virtual one and watch it there, as the README's" >&2
  echo "demo section shows (Xvfb with x11vnc, or screenshots with xwd)." >&2
  exit 1
fi

# On Windows a user unpacks the package and starts Setup.exe: so does the demo.
if [ -n "$windows" ]; then
  (cd "$build" && cpack >/dev/null)
  package=$(ls "$build"/Setup-*-win32.zip)
  mkdir "$demo/unpacked"
  (cd "$demo/unpacked" && unzip -q "$package")
  setup_exe=$(find "$demo/unpacked" -name Setup.exe | head -n 1)
  echo "The package $package is unpacked in $(dirname "$setup_exe")."
fi

# The server must be the demo's own: a port held by something else would have Setup
# download from it.
. demo/server.sh
start_demo_server "$demo/www" "$port" "${path}DelZip179.dll" "$build/engine/DelZip179.dll" \
  "$demo/server.log" || exit 1
echo "The demo's server offers $base_url (log: $demo/server.log)."

# A real prefix, made without a display, whose desktop folder leads to the demo's own
# home: the shortcut and the Linux launcher land there, not on your desktop.
home="$demo/home"
prefix="$demo/prefix"
mkdir -p "$home/Desktop"
echo "Making a Wine prefix in $prefix ..."
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" WINEPREFIX="$prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >"$demo/wineboot.log" 2>&1
HOME="$home" WINEPREFIX="$prefix" wineserver -w
user=$(basename "$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public | head -n 1)")

echo "Setup installs from $base_url into the prefix $prefix."
if [ -n "$windows" ]; then
  HOME="$home" WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wine "$setup_exe" >"$demo/setup-exe.log" 2>&1
  HOME="$home" WINEPREFIX="$prefix" wineserver -w
else
  (cd "$prefix/drive_c" && HOME="$home" WINEPREFIX="$prefix" "$build/app/Setup")
fi
echo
echo "Installed program folder: $prefix/drive_c/KORVANEMAIN"
echo "Settings file:            $prefix/drive_c/KORVANEMAIN/SETUP.INI"
echo "Desktop shortcut:         $prefix/drive_c/users/$user/Desktop/KORVANE.lnk (in $home/Desktop)"
if [ -z "$windows" ]; then
  echo "Linux desktop launcher:   $home/Desktop/KORVANE.desktop"
fi
echo
echo "Start the installed program (installed on drive C) as the shortcut does; it tells"
echo "where it runs and what SETUP.INI says, and writes the same to KORVANEMAIN.LOG:"
printf '  cd %q && env WINEPREFIX=%q wine %q\n' "$prefix/drive_c/KORVANEMAIN" "$prefix" \
  'C:\KORVANEMAIN\KORVANEMAIN.EXE'
echo "(Everything stays in $demo until you remove it.)"
