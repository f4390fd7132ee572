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

# Usage errors.
expect "check usage" 2 "usage" "$vextrel" check
expect "report usage" 2 "usage" "$vextrel" report "$default"
expect "unknown command" 2 "unknown command" "$vextrel" frobnicate

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
