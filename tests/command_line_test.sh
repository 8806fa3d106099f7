#!/usr/bin/env bash
# The real program's command line, run as a script or a launcher would: no
# terminal on either side, no display. Each case must end by itself.
# Usage: command_line_test.sh PROGRAM VERSION
set -euo pipefail
game=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run ARGS...: the game with standard input, output and error not terminals;
# sets status, out and err. A hang ends in timeout's status 124.
run() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$game" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

check() {
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what" >&2
    echo "--- status $status; standard output:" >&2
    head -c 2000 "$work/out" >&2
    echo "--- standard error:" >&2
    head -c 2000 "$work/err" >&2
    failures=$((failures + 1))
  fi
}
oneLine() { [ "$(wc -l <"$work/err")" = 1 ]; }

run --help
check "--help: status 0, nothing on standard error" test "$status" = 0 -a -z "$err"
check "--help: usage first" grep -q "^Usage: pigment-separation \[--scale N\]" "$work/out"
for part in Options: Keys: "Exit status:" --scale --aspect --full-screen --power-save --help --version; do
  check "--help names $part" grep -qF -- "$part" "$work/out"
done

run --version
check "--version: the name and the project's version" test "$status" = 0 -a "$out" = "pigment-separation $version" -a -z "$err"

# A wrong command line: one line naming what is wrong, status 2, nothing started.
while IFS='|' read -r words named; do
  read -ra args <<<"$words"
  run "${args[@]}"
  check "$words: status 2, nothing on standard output" test "$status" = 2 -a -z "$out"
  check "$words: one line on standard error" oneLine
  check "$words: the line names $named" grep -qF -- "$named" "$work/err"
done <<'CASES'
--bogus|'--bogus'
--full-screen stray|'stray'
--scale 0|'0'
--scale|--scale needs a number
--aspect 16:9|'16:9'
CASES

# No display and no terminal to play in: says why and ends.
run
check "no window, no terminal: status 1, nothing on standard output" test "$status" = 1 -a -z "$out"
check "no window, no terminal: one line on standard error" oneLine
check "no window, no terminal: the line says why" \
  grep -q "^pigment-separation: no window could be opened (SDL: .\+), and standard output is not a terminal" "$work/err"

# No thread to be had: a stack limit of 1 GiB makes every new thread ask for
# that much, which an address-space limit of 512 MiB refuses; the process
# itself fits. Sanitizers reserve far more address space than that.
if [ -n "${PIGMENT_SANITIZE:-}" ]; then
  echo "skipped the thread that cannot start: sanitizers need more address space than the limit leaves"
elif ! (ulimit -s 1048576) 2>/dev/null; then
  echo "skipped the thread that cannot start: the hard stack limit is below 1 GiB"
else
  status=0
  (ulimit -s 1048576 && ulimit -v 524288 && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$game") \
    </dev/null >"$work/out" 2>"$work/err" || status=$?
  err=$(cat "$work/err")
  check "no thread: status 1" test "$status" = 1
  check "no thread: one line on standard error" oneLine
  check "no thread: the line says why" grep -q "^pigment-separation: cannot start the display thread (.\+)$" "$work/err"
fi

[ "$failures" = 0 ] || { echo "$failures checks failed" >&2; exit 1; }
echo "all command line checks passed"
