#!/usr/bin/env bash
# Makes the README's pictures with the replay tool: title, menu, briefing, a
# run in progress and a finished run, three times the screen's size.
# Usage: docs/make-pictures.sh [BUILD-FOLDER]   (default build/normal)
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$docs/../build/normal}" && pwd)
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
