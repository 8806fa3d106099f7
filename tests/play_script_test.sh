#!/usr/bin/env bash
# scripts/play hands its arguments to the game: run in a scratch copy of the
# tree whose package check and build do nothing, with the built program in
# the place of the one scripts/play would build.
# Usage: play_script_test.sh SOURCE-DIR PROGRAM VERSION
set -euo pipefail
source=$(realpath "$1")
game=$(realpath "$2")
version=$3
. "$(dirname "$0")/checks.sh"

mkdir -p "$work/tree/scripts" "$work/tree/build/play" "$work/bin"
cp "$source/scripts/play" "$work/tree/scripts/play"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/tree/scripts/install-deps" "$work/bin/cmake"
ln -s "$game" "$work/tree/build/play/pigment-separation"

# playWith EXPECTED-STATUS EXPECTED-OUTPUT ARGS...
playWith() {
  local want=$1 wantOut=$2 status=0 out
  shift 2
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" timeout 20 "$work/tree/scripts/play" "$@" \
    </dev/null 2>&1) || status=$?
  if [ "$status" != "$want" ] || [[ "$out" != *"$wantOut"* ]]; then
    fail "scripts/play $*: status $status, not $want; said: $out"
  fi
}
playWith 0 "pigment-separation $version" --version
playWith 2 "--scale needs a number from 1 to 16, not '0'" --scale 0
playWith 0 "Usage: pigment-separation [--scale N]" --scale 3 --help

finishChecks
echo "scripts/play passes its arguments on"
