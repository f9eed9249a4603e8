#!/usr/bin/env bash
# tools/check-format on planted files: a formatted file passes; a drifted one fails, named with
# the command that fixes it, and that command makes it pass. A folder stands for its files that
# git tracks or would add, a new file not yet added among them.
source "$(dirname "$0")/planted_tree.sh"
check=$root/tools/check-format

# The planted files sit beside a copy of the committed style, as a file in the tree does.
cp "$root/.clang-format" "$work/"
printf 'namespace sample {\n\nint sum(int a, int b) {\n    return a + b;\n}\n\n}  // namespace sample\n' >"$work/Clean.cpp"
sed 's/int sum(int a, int b) {/int  sum( int a,int b ){/' "$work/Clean.cpp" >"$work/Drifted.cpp"

"$check" "$work/Clean.cpp" >"$work/out" 2>&1 || fail "a formatted file is reported: $(cat "$work/out")"
if "$check" "$work/Clean.cpp" "$work/Drifted.cpp" >"$work/out" 2>&1; then
  fail "a drifted file passes"
fi
fix="clang-format -i $work/Drifted.cpp"
grep -qxF "$work/Drifted.cpp is not formatted; to fix it: $fix" "$work/out" || fail "no name and fix: $(cat "$work/out")"
grep -qF "Clean.cpp" "$work/out" && fail "the formatted file is named too: $(cat "$work/out")"
# The command as printed makes the check pass.
$fix
"$check" "$work/Drifted.cpp" >"$work/out" 2>&1 || fail "still drifted after the fix: $(cat "$work/out")"

# A folder stands for the C++ files git tracks in it, at any depth.
mkdir -p "$work/tree/core/deep" "$work/tree/other"
cp "$work/.clang-format" "$work/tree/"
cp "$work/Clean.cpp" "$work/tree/core/Clean.cpp"
sed 's/int sum(int a, int b) {/int  sum( int a,int b ){/' "$work/Clean.cpp" | tee "$work/tree/core/deep/Drifted.h" \
  "$work/tree/other/Drifted.cpp" >/dev/null
git -C "$work/tree" init -q && git -C "$work/tree" add .
(cd "$work/tree" && "$check" core) >"$work/out" 2>&1 && fail "a folder holding a drifted file passes"
grep -qxF "core/deep/Drifted.h is not formatted; to fix it: clang-format -i core/deep/Drifted.h" "$work/out" ||
  fail "the folder's drifted file is not named: $(cat "$work/out")"
grep -qF "other/" "$work/out" && fail "a folder not given is checked: $(cat "$work/out")"

# A new file, not yet added, is checked too; an ignored one is not.
sed 's/int sum(int a, int b) {/int  sum( int a,int b ){/' "$work/Clean.cpp" | tee "$work/tree/core/New.cpp" \
  "$work/tree/core/Ignored.cpp" >/dev/null
printf 'core/Ignored.cpp\n' >"$work/tree/.gitignore"
(cd "$work/tree" && "$check" core) >"$work/out" 2>&1 && fail "a folder holding a drifted new file passes"
grep -qxF "core/New.cpp is not formatted; to fix it: clang-format -i core/New.cpp" "$work/out" ||
  fail "the new drifted file is not named: $(cat "$work/out")"
grep -qF "Ignored.cpp" "$work/out" && fail "an ignored file is checked: $(cat "$work/out")"

finish "format check cases"
