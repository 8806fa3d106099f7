#!/usr/bin/env bash
# docs/make-pictures.sh in a scratch copy of the tree: it finds a build with
# the replay tool by itself, takes one named, and says what it needs when
# there is none.
# Usage: make_pictures_test.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
source=$(realpath "$1")
build=$(realpath "$2")
. "$(dirname "$0")/checks.sh"

mkdir -p "$work/tree/docs"
cp "$source/docs/make-pictures.sh" "$work/tree/docs/"
script=$work/tree/docs/make-pictures.sh

# No build at all, and a folder that is no build: a line that says what is needed.
status=0
"$script" >"$work/out" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "no build of this tree has the replay tool" "$work/out" ||
  fail "without a build: status $status, said: $(cat "$work/out")"
status=0
"$script" "$work" >"$work/out" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "has no tools/pigment-replay" "$work/out" ||
  fail "with a folder that is no build: status $status, said: $(cat "$work/out")"

# A build under build/ of another name is found.
mkdir "$work/tree/build"
ln -s "$build" "$work/tree/build/mine"
"$script" >"$work/out" 2>&1 || fail "with build/mine: status $?, said: $(cat "$work/out")"
for name in title menu briefing run finish; do
  file -b "$work/tree/docs/$name.png" | grep -q "PNG image data, 960 x 600," || fail "$name.png not made at 960 x 600"
done

finishChecks
echo "make-pictures.sh finds its build or says what it needs"
