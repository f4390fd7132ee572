#!/usr/bin/env bash
# The check and report commands on the shipped file, hand-edited files and broken ones.
set -u
vextrel=$1
data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

# expect NAME STATUS PATTERN COMMAND...: exit status and a pattern in stdout+stderr.
expect() {
  local name=$1 status=$2 pattern=$3
  shift 3
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" -eq "$status" ] && grep -qE -- "$pattern" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: exit $rc (wanted $status), output:"
    echo "$out" | head -5
  fi
}

default=$data/default.txt
expect "check default" 0 "ok, 78 keys" "$vextrel" check "$default"

# Hand-edited: an index outside its table is a warning, not an error.
sed '3s/.*/ 999 /' "$default" >"$tmp/outside.txt"
expect "check outside index" 0 "outside.txt:3: warning: key 1: code index 999" \
  "$vextrel" check "$tmp/outside.txt"
expect "report outside index" 0 "" "$vextrel" report "$tmp/outside.txt" "$tmp/outside-report.txt"
grep -qx $'Key=\r' "$tmp/outside-report.txt" || { failed=$((failed + 1)); echo "FAIL empty name in report"; }

# Bare line feeds and lenient spelling read fine.
sed 's/\r$//; 2s/False/fALSE/' "$default" >"$tmp/lf.txt"
expect "check LF file" 0 "ok, 78 keys" "$vextrel" check "$tmp/lf.txt"

# Broken files name the line and what is wrong; exit 1.
head -n 300 "$default" >"$tmp/short.txt"
expect "check short" 1 "short.txt:300: the file ends after 300 lines" "$vextrel" check "$tmp/short.txt"
sed '8s/.*/maybe/' "$default" >"$tmp/bool.txt"
expect "check bad Boolean" 1 "bool.txt:8: expected True or False" "$vextrel" check "$tmp/bool.txt"
sed '5s/.*/1 2 3/' "$default" >"$tmp/codes.txt"
expect "check bad codes" 1 "codes.txt:5: expected 16 code slots" "$vextrel" check "$tmp/codes.txt"
sed '1s/.*/ 70000 /' "$default" >"$tmp/big.txt"
expect "check 17-bit number" 1 "big.txt:1: .*outside -32768 to 32767" "$vextrel" check "$tmp/big.txt"
expect "check missing" 1 "missing.txt: cannot open" "$vextrel" check "$tmp/missing.txt"
expect "report broken" 1 "short.txt:300" "$vextrel" report "$tmp/short.txt" "$tmp/r.txt"
[ ! -e "$tmp/r.txt" ] || { failed=$((failed + 1)); echo "FAIL report written for a broken file"; }

# The report replaces an old file; a report into a missing folder fails and says so.
echo old >"$tmp/report.txt"
expect "report" 0 "" "$vextrel" report "$default" "$tmp/report.txt"
head -n 1 "$tmp/report.txt" | grep -q "^Key Number:1 (Single Key)" ||
  { failed=$((failed + 1)); echo "FAIL report content"; }
expect "report unwritable" 1 "nofolder/r.txt: cannot create" "$vextrel" report "$default" "$tmp/nofolder/r.txt"

# Numbers however long get the same message; bytes of the file are quoted with
# control bytes escaped, so the terminal never sees them.
sed '1s/.*/ 12345678901234567890123 /' "$default" >"$tmp/huge.txt"
expect "check 23-digit number" 1 "huge.txt:1: key number .*outside -32768 to 32767" \
  "$vextrel" check "$tmp/huge.txt"
{ printf '\033]0;owned\007\033[2J\000x\r\n'; tail -n +2 "$default"; } >"$tmp/escape.txt"
expect "check escaped bytes" 1 'escape.txt:1: expected a key number, found "\\x1B\]0;owned\\x07\\x1B\[2J\\x00x"$' \
  "$vextrel" check "$tmp/escape.txt"
if "$vextrel" check "$tmp/escape.txt" 2>&1 | LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]'; then
  failed=$((failed + 1)); echo "FAIL control bytes reach the terminal"
fi

# Indices naming empty byte entries: warnings with line and position, exit 0.
sed '3s/.*/ 150 /; 4s/.*/ 20 /' "$default" >"$tmp/empty.txt"
expect "check empty entries" 0 "empty.txt:3: warning: key 1: code index 150 names an empty entry in makecodekey.txt; it goes out as 0x00" \
  "$vextrel" check "$tmp/empty.txt"
expect "check empty attribute" 0 "empty.txt:4: warning: key 1: attribute index 20 names an empty entry in attrkey.txt" \
  "$vextrel" check "$tmp/empty.txt"
expect "check warning count" 0 "ok, 78 keys and 6 key-lock positions, 2 warnings" \
  "$vextrel" check "$tmp/empty.txt"

# Only regular files of a sane size are read, and what is not one is refused at
# once: a named pipe without a writer, a device, a sparse 17 MiB file.
mkfifo "$tmp/pipe"
expect "check named pipe" 1 "pipe: is a named pipe, not a regular file" timeout 10 "$vextrel" check "$tmp/pipe"
expect "check device" 1 "/dev/zero: is a device" timeout 10 "$vextrel" check /dev/zero
truncate -s 17M "$tmp/sparse.txt"
expect "check oversized" 1 "sparse.txt: is 17825792 bytes; files larger than 16 MiB are not read" \
  timeout 10 "$vextrel" check "$tmp/sparse.txt"

# The report on standard output, the same as in a file.
"$vextrel" report "$default" "$tmp/file-report.txt"
expect "report to stdout" 0 "^Key Number:1 \(Single Key\)" "$vextrel" report "$default" -
"$vextrel" report "$default" - 2>/dev/null | cmp -s - "$tmp/file-report.txt" ||
  { failed=$((failed + 1)); echo "FAIL report on stdout differs from the file"; }

# The report never replaces its own input, under any of its names.
cp "$default" "$tmp/input.txt"
ln -s input.txt "$tmp/input-link.txt"
ln "$tmp/input.txt" "$tmp/input-hard.txt"
for out in "$tmp/input.txt" "$tmp/input-link.txt" "$tmp/input-hard.txt" "$tmp/./input.txt"; do
  expect "report onto its input as $out" 1 "is the settings file .* itself" \
    "$vextrel" report "$tmp/input.txt" "$out"
done
expect "report onto ./input" 1 "is the settings file" \
  bash -c 'cd "$1" && "$2" report input.txt ./input.txt' _ "$tmp" "$(realpath "$vextrel")"
cmp -s "$default" "$tmp/input.txt" || { failed=$((failed + 1)); echo "FAIL input changed"; }
[ -L "$tmp/input-link.txt" ] || { failed=$((failed + 1)); echo "FAIL link replaced"; }

# A link as the report's name stays a link; its target gets the report.
echo old >"$tmp/target.txt"
ln -s target.txt "$tmp/report-link.txt"
expect "report through a link" 0 "" "$vextrel" report "$default" "$tmp/report-link.txt"
{ [ -L "$tmp/report-link.txt" ] && cmp -s "$tmp/target.txt" "$tmp/file-report.txt"; } ||
  { failed=$((failed + 1)); echo "FAIL report through a link"; }

# A named pipe or a device is written into, never replaced by a file.
mkfifo "$tmp/report-pipe"
timeout 10 cat "$tmp/report-pipe" >"$tmp/piped.txt" &
reader=$!
expect "report into a named pipe" 0 "" timeout 10 "$vextrel" report "$default" "$tmp/report-pipe"
wait "$reader"
{ [ -p "$tmp/report-pipe" ] && cmp -s "$tmp/piped.txt" "$tmp/file-report.txt"; } ||
  { failed=$((failed + 1)); echo "FAIL report into a named pipe"; }
# As root, a node of the null device in the test's folder: a fault here must
# never be able to replace the system's own /dev/null.
null=/dev/null
if [ "$(id -u)" -eq 0 ] && mknod "$tmp/null" c 1 3; then
  null=$tmp/null
fi
expect "report into the null device" 0 "" "$vextrel" report "$default" "$null"
[ -c "$null" ] || { failed=$((failed + 1)); echo "FAIL $null is no longer a device"; }

# Usage errors.
expect "check usage" 2 "usage" "$vextrel" check
expect "report usage" 2 "usage" "$vextrel" report "$default"
expect "unknown command" 2 "unknown command" "$vextrel" frobnicate

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
