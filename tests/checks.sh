# Sourced by the shell tests: a scratch folder removed at exit, fail to
# count a check that failed, and finishChecks to end with the verdict.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finishChecks() {
  [ "$failures" = 0 ] || { echo "$failures checks failed" >&2; exit 1; }
}
