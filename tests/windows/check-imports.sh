#!/usr/bin/env bash
# Checks what a Windows program of the build is: a PE image for the build's processor
# (SETUP_WINDOWS_MACHINE: i386, a PE32 image, or x86-64, PE32+) whose load-time imports
# are only DLLs that Windows itself ships as known DLLs (loaded from System32 whatever
# lies beside the program). Other system DLLs are loaded at run time, from System32 only.
# The extraction engine module (kind "engine") may import two more: bcrypt.dll, as its
# loader loads it with LOAD_LIBRARY_SEARCH_SYSTEM32, so that its dependencies come from
# System32 only; and ntdll.dll, which every process has mapped before any DLL loads.
# Usage: check-imports.sh <objdump> <program.exe|module.dll> [gui|engine]
set -euo pipefail
objdump=$1 image=$2 kind=${3:-}
headers=$("$objdump" -p "$image")
machine=${SETUP_WINDOWS_MACHINE:-i386}
if [ "$machine" = i386 ]; then
  grep -q '^Magic.*010b' <<<"$headers" || { echo "$image is no PE32 image"; exit 1; }
  "$objdump" -f "$image" | grep -q 'architecture: i386,' || { echo "$image is not i386"; exit 1; }
  # The whole 4 GiB that 64-bit Windows gives a 32-bit process.
  grep -q 'large address aware' <<<"$headers" || { echo "$image is not large-address aware"; exit 1; }
else
  grep -q '^Magic.*020b' <<<"$headers" || { echo "$image is no PE32+ image"; exit 1; }
  "$objdump" -f "$image" | grep -q 'architecture: i386:x86-64' || { echo "$image is not x86-64"; exit 1; }
fi
# Address space layout randomisation and data execution prevention.
grep -qE '^DllCharacteristics.*' <<<"$headers" &&
  (( (0x$(sed -n 's/^DllCharacteristics[[:space:]]*//p' <<<"$headers") & 0x140) == 0x140 )) ||
  { echo "$image lacks dynamic base or NX compatibility"; exit 1; }
if [ "$kind" = gui ]; then
  grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "$image is no GUI program"; exit 1; }
fi
known='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|shlwapi|ws2_32|msvcrt|rpcrt4|combase|sechost|imm32|psapi|nsi|setupapi|wldap32|imagehlp|normaliz|msctf|clbcatq|difxapi|gdiplus|coml2)\.dll$'
if [ "$kind" = engine ]; then
  grep -q '^	*DLL$' <<<"$headers" || { echo "$image is no DLL"; exit 1; }
  known="${known%)*}|bcrypt|ntdll)\\.dll\$"
fi
status=0
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers")
echo "Imports of $(basename "$image"):"
while read -r dll; do
  [ -n "$dll" ] || continue
  if grep -qiE "$known" <<<"$dll"; then
    echo "  $dll"
  else
    echo "  $dll  <- not one of Windows' known DLLs"
    status=1
  fi
done <<<"$imports"
exit $status
