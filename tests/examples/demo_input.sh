#!/usr/bin/env bash
# The demo program's answers to odd input: for each case, the exit status and a line it must
# print; a refused file gets one line on standard error and nothing on standard output.
# Usage: demo_input.sh path/to/talvor-demo
set -uo pipefail
demo=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS STREAM TEXT ARGS...: the run exits with STATUS and STREAM (out or err)
# holds TEXT as a fixed string.
expect() {
  local name=$1 status=$2 stream=$3 text=$4
  shift 4
  "$demo" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL $name: exit status $got, expected $status"; sed 's/^/  /' "$work/err" | head -5; failures=$((failures + 1))
  elif ! grep -qF -- "$text" "$work/$stream"; then
    echo "FAIL $name: std$stream lacks: $text"; head -c 600 "$work/$stream" | sed 's/^/  /'; failures=$((failures + 1))
  elif [ "$status" = 1 ] && { [ -s "$work/out" ] || [ "$(wc -l <"$work/err")" != 1 ]; }; then
    echo "FAIL $name: a refusal is one line on stderr and nothing on stdout"; head -5 "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
}

expect "--help" 0 out "usage: talvor-demo [FILE]" --help
expect "an unknown option" 1 err "unknown option --verbose" --verbose
expect "two files" 1 err "one document at a time" a.json b.json

for value in '[1,2,3]' '42' 'null' '"text"'; do
  printf '%s' "$value" >"$work/odd.json"
  expect "document $value" 1 err "$work/odd.json is not a planner document" "$work/odd.json"
done
mkdir "$work/folder"
expect "a directory" 1 err "$work/folder is a directory, not a planner document" "$work/folder"
expect "a missing file" 1 err "cannot read $work/missing.json" "$work/missing.json"
printf '{"assignments": [' >"$work/broken.json"
expect "malformed JSON" 1 err "$work/broken.json: JSON parse error at byte 17" "$work/broken.json"
: >"$work/empty.json"
expect "an empty file" 1 err "$work/empty.json is empty" "$work/empty.json"
truncate -s 100M "$work/large.json"
expect "a 100 MB file" 1 err "$work/large.json is over 16 MiB" "$work/large.json"
printf '{"classes": [{"id": "c1", "name": "Biolog\xeda"}]}' >"$work/latin1.json"
expect "a file that is not UTF-8" 1 err "$work/latin1.json is not UTF-8 text" "$work/latin1.json"

# A relative path is read from the folder the demo starts in; the file is shown, not changed.
mkdir "$work/elsewhere"
printf '{"classes": [{"id": "c1", "name": "Own class"}], "grades": {"c1": {"overall": 91}}}' >"$work/own.json"
cp "$work/own.json" "$work/own.before"
cd "$work/elsewhere"
expect "a relative path" 0 out "Classes in ../own.json:" ../own.json
cd - >/dev/null
expect "the file's own grades" 0 out "Report card from the grades in $work/own.json" "$work/own.json"
grep -qF "Own class  91%" "$work/out" || { echo "FAIL own grades: no row for the file's class"; failures=$((failures + 1)); }
cmp -s "$work/own.json" "$work/own.before" || { echo "FAIL the document changed"; failures=$((failures + 1)); }

# Long and odd titles print whole, each assignment on one line of its own.
long=$(printf 'L%.0s' $(seq 1 500))
printf '{"classes":[{"id":"c","name":"Class"}],"assignments":[
  {"id":"a1","title":"%s","classId":"c","dueDate":"2099-01-01T09:00"},
  {"id":"a2","title":"before\\u0000after","classId":"c","dueDate":"2099-01-02T09:00"},
  {"id":"a3","title":"two\\nlines","classId":"c","dueDate":"2099-01-03T09:00"}]}' "$long" >"$work/titles.json"
expect "a 500-byte title" 0 out "  $long " "$work/titles.json"
expect "a title holding NUL" 0 out 'before\u0000after ' "$work/titles.json"
expect "a title holding a newline" 0 out 'two\nlines ' "$work/titles.json"
if [ "$(grep -c 'min estimated' "$work/out")" != 3 ]; then
  echo "FAIL estimates: expected 3 lines, got"; grep 'min estimated' "$work/out" | cut -c1-80; failures=$((failures + 1))
fi

[ "$failures" = 0 ] && echo "all demo input cases passed"
exit $((failures > 0))
