#!/usr/bin/env bash
# The demo program's answers to odd input: for each case, the exit status and a line it must
# print. Usage: demo_input.sh path/to/talvor-demo
set -uo pipefail
demo=$1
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
  fi
}

for value in '[1,2,3]' '42' 'null' '"text"'; do
  printf '%s' "$value" >"$work/odd.json"
  expect "document $value" 1 err "$work/odd.json is not a planner document" "$work/odd.json"
done
mkdir "$work/folder"
expect "a directory" 1 err "$work/folder is a directory, not a planner document" "$work/folder"
expect "a missing file" 1 err "cannot read $work/missing.json" "$work/missing.json"
printf '{"assignments": [' >"$work/broken.json"
expect "malformed JSON" 1 err "" "$work/broken.json"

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
