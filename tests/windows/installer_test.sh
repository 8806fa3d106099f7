#!/usr/bin/env bash
# The Windows program's packages under wine: the program imports system DLLs
# only; the 64-bit installer, made here from the build tree, installs
# silently (the program, its Start-menu entries, its Uninstall key) and the
# installed program runs; its uninstaller takes it all away again, silently.
# Usage: installer_test.sh BUILD-DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
. "$(dirname "$0")/../checks.sh"

dlls=$(x86_64-w64-mingw32-objdump -p "$build/pigment-separation.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
for dll in $dlls; do
  case $dll in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | WINMM.DLL | MSVCRT.DLL) ;;
    *) fail "the program imports $dll, which Windows does not have" ;;
  esac
done

(cd "$build" && cpack -G NSIS -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
installer=$work/package/pigment-separation-$version-win64.exe
[ -f "$installer" ] || { ls "$work/package" >&2; echo "FAIL: no installer made" >&2; exit 1; }

prefix=${WINEPREFIX:-$HOME/.wine}
folder="ULTIMATE PAPER PIGMENT SEPARATION"
installed="$prefix/drive_c/Program Files/$folder"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$folder"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\pigment-separation'

wine "$installer" /S || fail "the installer ended with status $?"
for file in "$installed/pigment-separation.exe" "$installed/LICENSE.txt" "$installed/Uninstall.exe" "$menu/$folder.lnk" \
  "$menu/Uninstall.lnk"; do
  [ -f "$file" ] || fail "not installed: ${file#"$prefix/"}"
done
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r' || true)
grep -q "DisplayName    REG_SZ    $folder\$" <<<"$entry" || fail "no Uninstall entry named $folder: $entry"
grep -q "DisplayVersion    REG_SZ    $version\$" <<<"$entry" || fail "the Uninstall entry's version: $entry"
said=$(wine "C:\\Program Files\\$folder\\pigment-separation.exe" --version | tr -d '\r')
[ "$said" = "pigment-separation $version" ] || fail "the installed program says: $said"

# The uninstaller copies itself away and returns before it has finished.
wine "C:\\Program Files\\$folder\\Uninstall.exe" /S || fail "the uninstaller ended with status $?"
for _ in $(seq 300); do
  [ -e "$installed" ] || [ -e "$menu" ] || break
  sleep 0.1
done
[ ! -e "$installed" ] || fail "left behind: $(ls "$installed")"
[ ! -e "$menu" ] || fail "Start-menu entries left behind: $(ls "$menu")"
wine reg query "$key" >/dev/null 2>&1 && fail "the Uninstall key is still there"

finishChecks
echo "installed, ran and uninstalled"
