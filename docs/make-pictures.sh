#!/usr/bin/env bash
# Makes the README's pictures with the replay tool: title, menu, briefing, a
# run in progress and a finished run, three times the screen's size.
# Usage: docs/make-pictures.sh [BUILD-FOLDER]
# Without a folder it takes the first build of this tree that has the replay
# tool: build/normal (scripts/test's), build/play (scripts/play's), then any
# other under build/.
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$docs")
hasTools() { [ -x "$1/tools/pigment-replay" ] && [ -x "$1/tools/pigment-scale" ]; }

if [ $# -gt 0 ]; then
  build=$1
  hasTools "$build" || {
    echo "$0: $build has no tools/pigment-replay and tools/pigment-scale: name a build folder of this tree" >&2
    exit 1
  }
else
  build=
  for candidate in "$root/build/normal" "$root/build/play" "$root"/build/*; do
    if hasTools "$candidate"; then
      build=$candidate
      break
    fi
  done
  [ -n "$build" ] || {
    echo "$0: no build of this tree has the replay tool; make one first (scripts/test or scripts/play" \
      "does, or: cmake -S . -B build/normal && cmake --build build/normal), or name its folder" >&2
    exit 1
  }
fi
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/script.txt" <<'SCRIPT'
at 0.5 shot title.png
at 1 key x
at 1.5 shot menu.png
at 2 key 6
at 2.5 shot briefing.png
at 3 key space
at 200 shot run.png
at 2000 shot finish.png
at 2001 stop
SCRIPT
(cd "$work" && "$build/tools/pigment-replay" script.txt)
for name in title menu briefing run finish; do
  "$build/tools/pigment-scale" "$work/$name.png" "$docs/$name.png" 3
done
echo "made the pictures in $docs with $build"
