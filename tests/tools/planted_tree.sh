# Sourced by the tools' tests: the repository's root, a scratch folder gone at exit, and a count
# of failed cases that `fail` adds to and `finish` turns into the exit status.
set -uo pipefail
root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# finish <what passed>: says so when every case passed, and exits 1 when one did not.
finish() {
    [ "$failures" = 0 ] && echo "$1 passed"
    exit $((failures > 0))
}
