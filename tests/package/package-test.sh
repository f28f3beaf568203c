#!/usr/bin/env bash
# package-test.sh <build folder> <probe module>
# Makes the packages of a build with cpack, checks what the .deb declares and holds
# (lintian finds no error; menu entry, icon and manual page are there and valid),
# unpacks it into a scratch folder with dpkg-deb -x and starts the unpacked Setup
# offscreen against a scratch prefix; the probe picks French, and the window must then
# show the French texts of the packaged catalogue, and the setup log of the run must
# say the catalogue was found.
set -euo pipefail
build=$(cd "$1" && pwd)
probe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/setup-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G "DEB;TGZ" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb)
tgz=$(ls "$scratch"/out/*.tar.gz)

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6core6 libssl3 libzip4 qt6-qpa-plugins libc6; do
  grep -q "\b$needed\b" <<<"$depends" || fail "the package does not depend on $needed"
done
[ "$(dpkg-deb -f "$deb" Package)" = korvane-setup ] || fail "wrong package name"
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for wanted in wine fonts-wine qt6-wayland; do
  grep -q "\b$wanted\b" <<<"$recommends" || fail "the package does not recommend $wanted"
done
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no extended description"

# What a distribution checks. Lintian's tags: E: errors, W: warnings, I: hints, P:
# pedantic notes. The program is built hardened, so no hardening hint either.
lint_status=0
lintian --pedantic --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || lint_status=$?
sed 's/^/lintian: /' "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then fail "lintian reports errors"; fi
if grep -q '^W: ' "$scratch/lintian.log"; then fail "lintian reports warnings"; fi
if grep -q ' hardening-' "$scratch/lintian.log"; then fail "lintian finds the program not hardened"; fi
if [ "$lint_status" != 0 ]; then fail "lintian ended with status $lint_status"; fi

contents=$(dpkg -c "$deb")
for file in ./usr/share/man/man1/korvane-setup.1.gz ./usr/share/applications/korvane-setup.desktop \
  ./usr/share/metainfo/korvane-setup.metainfo.xml \
  ./usr/share/doc/korvane-setup/copyright ./usr/share/doc/korvane-setup/changelog.gz \
  ./usr/share/icons/hicolor/scalable/apps/korvane-setup.svg \
  ./usr/share/icons/hicolor/48x48/apps/korvane-setup.png \
  ./usr/share/icons/hicolor/256x256/apps/korvane-setup.png; do
  grep -q " $file\$" <<<"$contents" || fail "dpkg -c does not list $file"
done

dpkg-deb -x "$deb" "$scratch/root"
program="$scratch/root/usr/lib/korvane-setup/Setup"
[ -x "$program" ] || fail "no executable $program"
[ -f "$scratch/root/usr/lib/korvane-setup/locale/fr/LC_MESSAGES/default.mo" ] || fail "no French catalogue"
[ "$(readlink -f "$scratch/root/usr/bin/korvane-setup")" = "$(readlink -f "$program")" ] ||
  fail "usr/bin/korvane-setup does not lead to the program"
desktop="$scratch/root/usr/share/applications/korvane-setup.desktop"
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
# The entry starts the packaged command and names the packaged icon.
grep -qx 'Exec=korvane-setup' "$desktop" || fail "the menu entry does not start korvane-setup"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$scratch/root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no icon $icon in the package"
[ "$(file -b --mime-type "$scratch/root/usr/share/icons/hicolor/48x48/apps/$icon.png")" = image/png ] ||
  fail "the 48x48 icon is not a PNG"
# Software centres read the metainfo; it names the menu entry that starts the program.
metainfo="$scratch/root/usr/share/metainfo/korvane-setup.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli finds the metainfo invalid"; }
sed 's/^/appstream: /' "$scratch/appstream.log"
if grep -q '^[EW]: ' "$scratch/appstream.log"; then fail "appstreamcli reports errors or warnings"; fi
grep -q '<launchable type="desktop-id">korvane-setup.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not name the menu entry"
man -l "$scratch/root/usr/share/man/man1/korvane-setup.1.gz" 2>/dev/null | grep -q "korvane-setup" ||
  fail "the manual page does not read"
listing=$(tar tzf "$tgz")
for file in lib/korvane-setup/Setup lib/korvane-setup/locale/fr/LC_MESSAGES/default.mo bin/korvane-setup; do
  grep -q "/$file\$" <<<"$listing" || fail "$file missing from $(basename "$tgz")"
done

# A prefix with drive C only, so the run touches nothing of the machine's own.
prefix="$scratch/prefix"
mkdir -p "$prefix/dosdevices" "$prefix/drive_c"
ln -s ../drive_c "$prefix/dosdevices/c:"
status=0
(cd "$prefix/drive_c" && env QT_QPA_PLATFORM=offscreen WINEPREFIX="$prefix" HOME="$scratch" \
  SETUP_PROBE_OUT="$scratch/shown.txt" LD_PRELOAD="$probe" \
  timeout 60 "$scratch/root/usr/bin/korvane-setup" >"$scratch/run.log" 2>&1) || status=$?
[ "$status" = 0 ] || { cat "$scratch/run.log" >&2; fail "Setup ended with status $status"; }
shown=$(cat "$scratch/shown.txt")
echo "Shown after picking French: $(tr '\n' '|' <<<"$shown")"
[ "$shown" = "$(printf 'Installation du programme\nSuivant >')" ] || fail "the window is not in French"

log=$(find "$prefix/drive_c/users" -name 'Setup Log *.txt' | head -n 1)
[ -n "$log" ] || fail "no setup log in the prefix's temporary folder"
grep -q "language fr (catalogue found)" "$log" || { cat "$log" >&2; fail "the log does not show the French catalogue"; }
echo "Package test passed: $(basename "$deb"), $(basename "$tgz")"
