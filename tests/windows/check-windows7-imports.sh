#!/usr/bin/env bash
# Checks that Windows 7 SP1's loader starts a Windows image of the build: a subsystem
# version of 6.1 or lower in its header, load-time imports only of DLLs that Windows 7
# has, and no imported function that Windows 7 lacks. Such a function is one that
# MinGW-w64's own headers declare only for a _WIN32_WINNT above 0x0601 (each imported
# name is compiled against the headers for Windows 10 and for Windows 7), or one of those
# that came with an update or with Windows 8 and that the headers give Windows 7 anyway.
# Usage: check-windows7-imports.sh <gcc> <objdump> <image>...
set -euo pipefail
cc=$1 objdump=$2
shift 2
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
later_than_windows7='^(SetDefaultDllDirectories|AddDllDirectory|RemoveDllDirectory|GetSystemTimePreciseAsFileTime)$'
windows7_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|shlwapi|ws2_32|msvcrt|rpcrt4|sechost|imm32|psapi|nsi|setupapi|wldap32|imagehlp|normaliz|msctf|clbcatq|difxapi|usp10|lpk|bcrypt|ntdll)\.dll$'
status=0

# Names that the headers for _WIN32_WINNT=$1 do not declare, one a line.
undeclared() {
  {
    printf '#define WINVER %s\n#define _WIN32_WINNT %s\n#define NTDDI_VERSION %s\n' "$1" "$1" "$2"
    printf '#define SECURITY_WIN32\n'
    for header in winsock2.h ws2tcpip.h mswsock.h windows.h winternl.h bcrypt.h wincrypt.h \
                  security.h schannel.h objbase.h shlobj.h shellapi.h shlwapi.h commctrl.h \
                  commdlg.h shellscalingapi.h restartmanager.h psapi.h uxtheme.h dwmapi.h; do
      printf '#include <%s>\n' "$header"
    done
    sed 's/.*/void *probe_&(void) { return (void *)\&&; }/' "$work/names"
  } >"$work/probe.c"
  { "$cc" -fsyntax-only -fmax-errors=0 -w "$work/probe.c" 2>&1 || true; } |
    sed -n "s/.*error: '\\([A-Za-z0-9_]*\\)' undeclared.*/\\1/p" | sort -u
}

for image in "$@"; do
  name=$(basename "$image")
  headers=$("$objdump" -p "$image")
  major=$(sed -n 's/^MajorSubsystemVersion[[:space:]]*//p' <<<"$headers")
  minor=$(sed -n 's/^MinorSubsystemVersion[[:space:]]*//p' <<<"$headers")
  if ((major > 6 || (major == 6 && minor > 1))); then
    echo "$name: subsystem version $major.$minor; Windows 7 starts 6.1 or lower"
    status=1
  fi
  # "DLL Name: X" starts a DLL's list; its functions follow as "<vma> <hint> <name>".
  awk '/^\tDLL Name: / { dll = $3; next }
       /^\tvma:/ { next }
       /^$/ { dll = "" }
       dll != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print dll, $3 }' <<<"$headers" >"$work/imports"
  for dll in $(cut -d' ' -f1 "$work/imports" | sort -u); do
    grep -qiE "$windows7_dlls" <<<"$dll" || { echo "$name imports $dll, which Windows 7 lacks"; status=1; }
  done
  cut -d' ' -f2 "$work/imports" | sort -u >"$work/names"
  echo "$name: $(wc -l <"$work/names") imported functions, subsystem version $major.$minor"
  # Two names of known standing go along, so that headers that did not compile cannot
  # pass for headers that declare everything: one of Windows 10, one of every version.
  printf 'GetDpiForWindow\nCreateFileW\n' >>"$work/names"
  while read -r function; do
    echo "$name imports $function, which came after Windows 7"
    status=1
  done < <(grep -E "$later_than_windows7" "$work/names" || true)
  undeclared 0x0A00 0x0A000000 >"$work/unknown"
  undeclared 0x0601 0x06010000 >"$work/not-in-7"
  if ! grep -qx GetDpiForWindow "$work/not-in-7" || grep -qx GetDpiForWindow "$work/unknown" ||
     grep -qx CreateFileW "$work/not-in-7"; then
    echo "the headers of $cc do not tell Windows 7's functions from later ones:"
    "$cc" -fsyntax-only -w "$work/probe.c" 2>&1 | head -20
    exit 1
  fi
  while read -r function; do
    [ "$function" = GetDpiForWindow ] && ! grep -qx GetDpiForWindow <(cut -d' ' -f2 "$work/imports") &&
      continue
    echo "$name imports $function, which the headers declare only after Windows 7"
    status=1
  done < <(comm -23 "$work/not-in-7" "$work/unknown")
done
exit $status
