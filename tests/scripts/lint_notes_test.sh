#!/usr/bin/env bash
# scripts/lint's check of the stand-in notes over fixture files: a MINIMAL note that names a
# subsystem still to come passes; one that names a landed subsystem or none, says nothing after
# the name, or sits inside a longer comment is refused with its file and line. The subsystems come
# from the hook-table test's list, so the script's list and that one cannot drift apart: a
# subsystem flipped to landed there is refused here.
#   tests/scripts/lint_notes_test.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
lint="$root/scripts/lint"
table="$root/tests/game/hook_tables_test.cpp"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
n=0

fail() {
  echo "FAIL: $1"
  [ -n "${2:-}" ] && echo "$2" | sed 's/^/    /'
  failures=$((failures + 1))
}

# expect pass|refuse LINE: a file holding only the line, checked on its own.
expect() {
  local want=$1 line=$2 file out status=0
  n=$((n + 1))
  file="$dir/case_$n.cpp"
  printf '%s\n' "$line" >"$file"
  out=$("$lint" --notes "$file" 2>&1) || status=$?
  if [ "$want" = pass ]; then
    [ "$status" -eq 0 ] || fail "refused, should pass: $line" "$out"
  elif [ "$status" -eq 0 ] || ! grep -q -F "$file:1:" <<<"$out"; then
    fail "not refused at $file:1: $line" "$out"
  fi
}

mapfile -t later < <(sed -n 's/^ *{"\(the [^"]*\)", false,.*/\1/p' "$table")
mapfile -t landed < <(sed -n 's/^ *{"\(the [^"]*\)", true,.*/\1/p' "$table")
if [ ${#later[@]} -eq 0 ] || [ ${#landed[@]} -eq 0 ]; then
  echo "FAIL: no subsystems read from $table"
  exit 1
fi

# Every subsystem still to come, in a note of its own and in a note after code.
for s in "${later[@]}"; do
  expect pass "// MINIMAL: $s: what is stood in."
  expect pass "  int x = 0;  // MINIMAL: $s: what is stood in"
done
# A gap of a landed subsystem is a missing note, never a MINIMAL one.
for s in "${landed[@]}"; do
  expect refuse "// MINIMAL: $s: a gap of a landed subsystem."
done
cases=(
  "pass|// missing: the flyer's rig; there are no flagged actions to remove."
  "pass|int plain_code = 0;  // MINIMAL in a sentence without its colon is no note."
  "refuse|// MINIMAL: the flyer's rig is not built."
  "refuse|// MINIMAL: the audio subsystem is not built; nothing plays."
  "refuse|// MINIMAL: the Audio subsystem: the name in another case."
  "refuse|// MINIMAL: the audio subsystem:"
  "refuse|// MINIMAL:the audio subsystem: no space after the tag."
  "refuse|// The idle look. MINIMAL: the audio subsystem: a note inside a longer comment."
  "refuse|/* MINIMAL: the audio subsystem: a block comment. */"
)
for c in "${cases[@]}"; do
  expect "${c%%|*}" "${c#*|}"
done

# Several files at once: only the refused line is reported, and the check fails.
printf '// MINIMAL: %s: fine.\n' "${later[0]}" >"$dir/good.h"
printf 'int a;\n// MINIMAL: nothing named.\n' >"$dir/bad.h"
status=0
out=$("$lint" --notes "$dir/good.h" "$dir/bad.h" 2>&1) || status=$?
if [ "$status" -eq 0 ] || ! grep -q -F "$dir/bad.h:2:" <<<"$out" || grep -q -F "$dir/good.h" <<<"$out"; then
  fail "two files: only bad.h:2 should be refused" "$out"
fi

# The tree's own notes pass.
out=$("$lint" --notes 2>&1) || fail "the tree's stand-in notes are refused" "$out"

if [ "$failures" -gt 0 ]; then
  echo "$failures of the checks failed"
  exit 1
fi
echo "lint notes: $n cases and the tree pass"
