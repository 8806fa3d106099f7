#!/usr/bin/env bash
# Installs the built game into a scratch prefix and checks what a Debian
# desktop reads there with Debian's own tools; then makes the .deb and checks
# its files, its control fields, that its dependencies cover the program and
# what lintian says of it; and that the install manifest takes it all away.
# Usage: install_test.sh BUILD-DIR SOURCE-DIR VERSION APP-ID [PROGRAM-DIR]
# (PROGRAM-DIR: the tree's PIGMENT_INSTALL_GAMESDIR, when set)
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
version=$3
appId=$4
gamesDir=${5:-}
export LC_ALL=C.UTF-8
. "$(dirname "$0")/checks.sh"
# runLogged LOG COMMAND...: fails the test at once, showing the log, when COMMAND fails.
runLogged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { echo "FAIL: $* (status $?):" >&2; cat "$log" >&2; exit 1; }
}

program=pigment-separation
# Under the prefix: the program (in bin/ under a prefix of one's own, in
# games/ under /usr), its menu entry and icon, metainfo, manual page, licence
# and changelog.
expectedUnder() {
  printf '%s\n' "$1/$program" "share/applications/$program.desktop" \
    "share/icons/hicolor/scalable/apps/$program.svg" "share/metainfo/$appId.metainfo.xml" \
    "share/man/man6/$program.6.gz" "share/doc/$program/copyright" "share/doc/$program/changelog.gz" | sort
}
programDir=${gamesDir:-bin}
expected=$(expectedUnder "$programDir")

echo "== cmake --install into a scratch prefix"
prefix=$work/prefix
runLogged "$work/install.log" cmake --install "$build" --prefix "$prefix"
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ from what was expected:
$(diff <(echo "$expected") <(echo "$installed") || true)"
[ -x "$prefix/$programDir/$program" ] || fail "the program is not executable"

out=$(timeout 20 "$prefix/$programDir/$program" --version </dev/null 2>&1) || fail "--version exited with status $?"
[ "$out" = "$program $version" ] || fail "--version of the installed program says '$out'"

desktop=$prefix/share/applications/$program.desktop
# The one hint expected: the menu entry is meant to be both a Game and Education.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
report=$(grep -v 'hint: value "Game;ArcadeGame;Education;" for key "Categories" .* more than one main category' \
  <<<"$report" || true)
[ -z "$report" ] || fail "desktop-file-validate reports: $report"
grep -qx "Categories=Game;ArcadeGame;Education;" "$desktop" || fail "the menu entry's categories"
grep -qx "Exec=$program" "$desktop" || fail "the menu entry does not start $program"
grep -qx "Icon=$program" "$desktop" || fail "the menu entry's icon is not the installed $program.svg"
file -b "$prefix/share/icons/hicolor/scalable/apps/$program.svg" | grep -q "SVG" || fail "the icon is no SVG"
# A second entry in the menu entry's own menu: the game with --power-save,
# which the program takes.
grep -qx "Actions=power-save;" "$desktop" || fail "the menu entry offers no power-save action"
action=$(sed -n '/^\[Desktop Action power-save\]/,/^\[/s/^Exec=//p' "$desktop")
[ "$action" = "$program --power-save" ] || fail "the power-save action runs '$action'"
out=$(timeout 20 "$prefix/$programDir/$program" --power-save --version </dev/null 2>&1) ||
  fail "the program refuses --power-save: $out"

metainfo=$prefix/share/metainfo/$appId.metainfo.xml
appstreamcli validate --no-net --strict --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -qF "<id>$appId</id>" "$metainfo" || fail "the metainfo's id is not $appId"
grep -qF "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo names no MIT project_license"
grep -qE "<developer_name>[^<]+</developer_name>" "$metainfo" || fail "the metainfo names no developer"
grep -qF "<launchable type=\"desktop-id\">$program.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the installed menu entry"
# Every screenshot is one of the README's pictures, at its own size.
shots=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\)</image>.*|\3 \1 \2|p' "$metainfo")
[ -n "$shots" ] || fail "the metainfo has no screenshot"
while read -r name width height; do
  [ -n "$name" ] || continue
  picture=$source/docs/$name
  if [ ! -f "$picture" ]; then
    fail "screenshot $name is not in docs/"
  elif ! file -b "$picture" | grep -q "PNG image data, $width x $height,"; then
    fail "screenshot $name is not $width x $height: $(file -b "$picture")"
  fi
done <<<"$shots"

page=$prefix/share/man/man6/$program.6.gz
MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.log" || fail "man -l failed: $(cat "$work/man.log")"
[ ! -s "$work/man.log" ] || fail "man -l warns: $(cat "$work/man.log")"
grep -q "^PIGMENT-SEPARATION(6)" "$work/page.txt" || fail "the page's heading is not PIGMENT-SEPARATION(6)"
grep -qF "$program $version" "$work/page.txt" || fail "the page does not give version $version"
# Every option --help lists has an entry of its own under OPTIONS.
sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/page.txt" >"$work/options.txt"
for option in $("$prefix/$programDir/$program" --help </dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qE -- "^ {7}(-[a-z], )?$option( |\$)" "$work/options.txt" || fail "the manual page's OPTIONS has no entry for $option"
done

# EXIT STATUS names every way the program ends: its own statuses, and those a
# shell reports for the signals that end it (Ctrl+C, Ctrl+\, kill, hang-up).
sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$work/page.txt" >"$work/status.txt"
for status in 0 1 2 130 131 143 129; do
  grep -qE "(^ {7}| )$status( |\$)" "$work/status.txt" || fail "the manual page's EXIT STATUS does not name $status"
done

echo "== cpack -G DEB"
runLogged "$work/cpack.log" cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package"
architecture=$(dpkg --print-architecture)
deb=$work/package/${program}_${version}_$architecture.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb"); cpack made: $(ls "$work/package")" >&2; exit 1; }

# Its files: those of the install under /usr, the program in /usr/games,
# owned by root, with Debian's modes.
programDir=${gamesDir:-games}
expected=$(expectedUnder "$programDir")
dpkg-deb -c "$deb" >"$work/contents"
listed=$(awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | sort)
[ "$listed" = "$expected" ] || fail "the .deb's files differ from the install's:
$(diff <(echo "$expected") <(echo "$listed") || true)"
awk -v program="./usr/$programDir/$program" '
  $2 != "root/root" { print "not owned by root: " $6 }
  $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "directory mode " $1 ": " $6 }
  $1 !~ /^d/ && $6 == program && $1 != "-rwxr-xr-x" { print "program mode " $1 }
  $1 !~ /^d/ && $6 != program && $1 != "-rw-r--r--" { print "file mode " $1 ": " $6 }
' "$work/contents" >"$work/modes"
[ ! -s "$work/modes" ] || fail "in the .deb: $(cat "$work/modes")"

field() { dpkg-deb -f "$deb" "$1"; }
for pair in "Package=$program" "Version=$version" "Architecture=$architecture" "Section=games" \
  "Priority=optional"; do
  [ "$(field "${pair%%=*}")" = "${pair#*=}" ] || fail "control field ${pair%%=*} is '$(field "${pair%%=*}")', not '${pair#*=}'"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[[ "$(field Installed-Size)" =~ ^[0-9]+$ ]] || fail "Installed-Size is '$(field Installed-Size)'"
description=$(field Description)
[[ "$description" == "small arcade game about paper chromatography"$'\n'" "* ]] ||
  fail "Description is not a summary line and a long description: $description"

# dpkg-shlibdeps' work: every library the program links to comes from a
# package in Depends; libc6 with the lowest version the program needs.
depends=$(field Depends)
dependsOn() { tr ',' '\n' <<<"$depends" | awk -v want="$1" '$1 == want { found = 1 } END { exit !found }'; }
[[ "$depends" =~ (^|, )"libc6 (>= "[0-9] ]] || fail "Depends has no libc6 with a version: $depends"
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
binary=$work/unpacked/usr/$programDir/$program
file -b "$binary" | grep -q ", stripped" || fail "the packaged program is not stripped: $(file -b "$binary")"
out=$(timeout 20 "$binary" --version </dev/null 2>&1) || fail "the packaged program's --version: status $?"
[ "$out" = "$program $version" ] || fail "the packaged program's --version says '$out'"
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf finds no libraries the program needs"
for library in $needed; do
  path=$(ldd "$binary" | awk -v lib="$library" '$1 == lib { print $3 }')
  owner=
  for candidate in "$path" "$(realpath "$path" 2>/dev/null)" "${path#/usr}" "/usr$path"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  if [ -z "$owner" ]; then
    fail "no package owns $library ($path)"
  elif ! dependsOn "$owner"; then
    fail "Depends lacks $owner, for $library: $depends"
  fi
done

# The licence and the changelog, as Debian reads them.
copyright=$work/unpacked/usr/share/doc/$program/copyright
grep -qx "License: Expat" "$copyright" || fail "the copyright file does not give the MIT (Expat) licence"
grep -qF " Permission is hereby granted, free of charge" "$copyright" || fail "the copyright file lacks the licence's text"
changelog=$(zcat "$work/unpacked/usr/share/doc/$program/changelog.gz")
[[ "$changelog" == "$program ($version) "* ]] || fail "the changelog does not start with version $version: ${changelog%%$'\n'*}"

echo "== lintian"
# Errors fail the test; warnings and the rest are shown.
lintian --display-info "$deb" >"$work/lintian.log" 2>&1 || true
sed 's/^/  /' "$work/lintian.log"
! grep -q "^E: " "$work/lintian.log" || fail "lintian reports errors"

echo "== a tree configured for a prefix of one's own packages the program in /usr/games"
# As cpack installs it: under /usr, into a staging folder. The program is the
# one built; only the compressed pages are made anew.
tree=$work/tree
runLogged "$work/configure.log" cmake -S "$source" -B "$tree" -DCMAKE_INSTALL_PREFIX="$work/home/.local" \
  -DBUILD_TESTING=OFF
cp "$build/$program" "$tree/$program"
runLogged "$work/pages.log" cmake --build "$tree" --target compressedDocs
DESTDIR=$work/staged runLogged "$work/staged.log" cmake --install "$tree" --prefix /usr
[ -x "$work/staged/usr/${gamesDir:-games}/$program" ] ||
  fail "installed under /usr from a tree configured for ~/.local, the program is not in /usr/games:
$(cd "$work/staged" && find . -name "$program")"

echo "== the install manifest takes the install away"
manifest=$build/install_manifest.txt
runLogged "$work/install.log" cmake --install "$build" --prefix "$prefix"
# The README's command, without sudo.
xargs -d '\n' rm -f -- <"$manifest"
left=$(cd "$prefix" && find . ! -type d)
[ -z "$left" ] || fail "files left after removing those in the install manifest: $left"

finishChecks
echo "installed and packaged as expected; Depends: $depends"
