#!/usr/bin/env bash
# Checks the desktop files, the manual page and the fleet playbook with the
# tools their formats come with.
#
#   dist/validate.sh [CHECK...]
#
#   CHECK     desktop   the desktop entry (desktop-file-validate)
#             metainfo  the AppStream metainfo (appstreamcli validate, pedantic)
#             tree      the files as installed: metainfo, desktop entry and icon
#                       together (appstreamcli validate-tree)
#             names     the id, file names, icon name and program name agree
#             icon      the icon is well-formed SVG and renders (xmllint, rsvg-convert)
#             man       the manual page: groff with every warning, mandoc's lint,
#                       lexgrog's NAME section
#             fleet     the playbook in docs/fleet.md (ansible-playbook
#                       --syntax-check, else Python's yaml)
#             usage     every command and option of `vextrel --help` is in the
#                       manual page; needs VEXTREL_PROGRAM=path/to/vextrel
#             default: all of them
#
# A check whose tool is missing is skipped with a message naming the Debian
# package. Exit status: 0 when nothing failed and something was checked, 1 when
# a check failed, 77 when every check asked for was skipped (ctest's
# SKIP_RETURN_CODE). VEXTREL_VALIDATE_STRICT=1 turns a skip into a failure.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
id=org.vextrel.vextrel
desktop=$here/$id.desktop
metainfo=$here/$id.metainfo.xml
icon=$here/icons/$id.svg
manpage=$here/vextrel.1
fleet=$root/docs/fleet.md

all_checks=(desktop metainfo tree names icon man fleet usage)
checks=("$@")
((${#checks[@]})) || checks=("${all_checks[@]}")
for check in "${checks[@]}"; do
  if [[ " ${all_checks[*]} " != *" $check "* ]]; then
    echo "validate.sh: unknown check '$check' (use ${all_checks[*]})" >&2
    exit 2
  fi
done

passed=0
failed=0
skipped=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

pass() {
  echo "ok: $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAILED: $1"
  failed=$((failed + 1))
}
skip() {
  if [ "${VEXTREL_VALIDATE_STRICT:-0}" = 1 ]; then
    fail "$1 (VEXTREL_VALIDATE_STRICT=1)"
  else
    echo "skipped: $1"
    skipped=$((skipped + 1))
  fi
}
have() {
  command -v "$1" >/dev/null 2>&1
}

# Runs a validator; passes when it succeeds and prints nothing. Its output is
# shown either way.
quiet_ok() {
  local what=$1
  shift
  local out status
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] && [ -z "$out" ]; then
    pass "$what"
  else
    fail "$what"
  fi
  [ -z "$out" ] || printf '%s\n' "$out" | sed 's/^/    /'
}

check_desktop() {
  if ! have desktop-file-validate; then
    skip "desktop: desktop-file-validate not found (Debian package desktop-file-utils)"
    return
  fi
  quiet_ok "desktop: desktop-file-validate $(basename "$desktop")" \
    desktop-file-validate "$desktop"
}

# appstreamcli prints a success line; anything else (errors, warnings, infos,
# pedantic hints) fails the check.
appstream_ok() {
  local what=$1
  shift
  local out status
  out=$(appstreamcli "$@" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] && ! printf '%s\n' "$out" | grep -qE '^ *[EWIP]: '; then
    pass "$what"
  else
    fail "$what"
  fi
  printf '%s\n' "$out" | sed 's/^/    /'
}

check_metainfo() {
  if ! have appstreamcli; then
    skip "metainfo: appstreamcli not found (Debian package appstream)"
    return
  fi
  appstream_ok "metainfo: appstreamcli validate --pedantic $(basename "$metainfo")" \
    validate --no-net --pedantic --explain "$metainfo"
}

check_tree() {
  if ! have appstreamcli; then
    skip "tree: appstreamcli not found (Debian package appstream)"
    return
  fi
  local prefix=$tmp/tree/usr
  mkdir -p "$prefix/share/applications" "$prefix/share/metainfo" \
    "$prefix/share/icons/hicolor/scalable/apps"
  cp "$desktop" "$prefix/share/applications/"
  cp "$metainfo" "$prefix/share/metainfo/"
  cp "$icon" "$prefix/share/icons/hicolor/scalable/apps/"
  appstream_ok "tree: appstreamcli validate-tree (desktop entry, metainfo, icon installed)" \
    validate-tree --no-net --pedantic --explain "$tmp/tree"
}

# The value of KEY in the desktop entry's main group.
desktop_value() {
  sed -n "s/^$1=//p" "$desktop" | head -n 1
}

check_names() {
  local problems=()
  local exec_value icon_value
  exec_value=$(desktop_value Exec)
  icon_value=$(desktop_value Icon)
  grep -q "<id>$id</id>" "$metainfo" || problems+=("metainfo id is not $id")
  grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    problems+=("metainfo launchable is not $(basename "$desktop")")
  [ "$icon_value" = "$id" ] || problems+=("desktop Icon=$icon_value, expected $id")
  [ -f "$here/icons/$icon_value.svg" ] || problems+=("no icon file icons/$icon_value.svg")
  grep -q "<icon type=\"stock\">$icon_value</icon>" "$metainfo" ||
    problems+=("metainfo stock icon differs from the desktop entry's $icon_value")
  [ "${exec_value%% *}" = vextrel ] || problems+=("desktop Exec=$exec_value")
  grep -q "<binary>vextrel</binary>" "$metainfo" || problems+=("metainfo provides no binary vextrel")
  grep -q '^\.TH VEXTREL 1 ' "$manpage" || problems+=("manual page is not VEXTREL(1)")
  if ((${#problems[@]})); then
    fail "names: id, file names, icon and program agree"
    printf '    %s\n' "${problems[@]}"
  else
    pass "names: id, file names, icon and program agree"
  fi
}

check_icon() {
  local ran=0
  if have xmllint; then
    ran=1
    quiet_ok "icon: xmllint $(basename "$icon")" xmllint --noout "$icon"
  fi
  if have rsvg-convert; then
    ran=1
    local size
    for size in 16 256; do
      quiet_ok "icon: rsvg-convert renders it at $size px" \
        rsvg-convert -w "$size" -h "$size" -o "$tmp/icon-$size.png" "$icon"
    done
  fi
  ((ran)) || skip "icon: neither xmllint (libxml2-utils) nor rsvg-convert (librsvg2-bin) found"
}

check_man() {
  local ran=0
  if have groff; then
    ran=1
    quiet_ok "man: groff -ww -man -Tutf8" groff -ww -z -man -Tutf8 "$manpage"
  fi
  if have mandoc; then
    ran=1
    quiet_ok "man: mandoc -T lint -W style" mandoc -T lint -W style "$manpage"
  fi
  if have lexgrog; then
    ran=1
    local out
    if out=$(lexgrog "$manpage" 2>&1) && [[ $out == *'"vextrel - '* ]]; then
      pass "man: lexgrog reads the NAME section ($out)"
    else
      fail "man: lexgrog reads the NAME section"
      printf '    %s\n' "$out"
    fi
  fi
  ((ran)) || skip "man: none of groff, mandoc (mandoc), lexgrog (man-db) found"
}

check_fleet() {
  local playbook=$tmp/program-keyboards.yml
  # The first yaml block of the page is the playbook.
  awk '/^```yaml/ { inside = 1; blocks++; next } /^```/ { inside = 0 } inside && blocks == 1' \
    "$fleet" >"$playbook"
  if [ ! -s "$playbook" ]; then
    fail "fleet: no yaml block in docs/fleet.md"
    return
  fi
  if have ansible-playbook; then
    local out
    if out=$(cd "$tmp" && ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_INVENTORY_UNPARSED_WARNING=false \
      ansible-playbook --syntax-check "$playbook" 2>&1); then
      pass "fleet: ansible-playbook --syntax-check"
    else
      fail "fleet: ansible-playbook --syntax-check"
      printf '%s\n' "$out" | sed 's/^/    /'
    fi
  elif have python3 && python3 -c 'import yaml' 2>/dev/null; then
    quiet_ok "fleet: the playbook is YAML (ansible-core not installed)" \
      python3 -c 'import sys, yaml
plays = yaml.safe_load(open(sys.argv[1]))
assert isinstance(plays, list) and all("hosts" in p and "tasks" in p for p in plays), "not a list of plays"' \
      "$playbook"
  else
    skip "fleet: neither ansible-playbook (ansible-core) nor Python's yaml (python3-yaml) found"
  fi
}

check_usage() {
  local program=${VEXTREL_PROGRAM:-}
  if [ -z "$program" ]; then
    skip "usage: set VEXTREL_PROGRAM to the program to compare its --help with the manual page"
    return
  fi
  local help synopsis problems=() word
  if ! help=$("$program" --help 2>&1); then
    fail "usage: $program --help"
    printf '    %s\n' "$help"
    return
  fi
  # The manual page as text, hyphens plain.
  synopsis=$(sed -e 's/\\-/-/g' "$manpage")
  for word in $(printf '%s\n' "$help" | sed -n 's/^ *vextrel \([a-z][a-z]*\).*/\1/p'); do
    grep -qE "^\.SY \"vextrel $word\"" "$manpage" || problems+=("command '$word' has no SYNOPSIS line")
  done
  for word in $(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    [[ $synopsis == *"$word"* ]] || problems+=("option '$word' is not in the manual page")
  done
  if ((${#problems[@]})); then
    fail "usage: the manual page covers $program --help"
    printf '    %s\n' "${problems[@]}"
  else
    pass "usage: the manual page covers $program --help"
  fi
}

for check in "${checks[@]}"; do
  case $check in
    desktop) check_desktop ;;
    metainfo) check_metainfo ;;
    tree) check_tree ;;
    names) check_names ;;
    icon) check_icon ;;
    man) check_man ;;
    fleet) check_fleet ;;
    usage) check_usage ;;
  esac
done

echo "validate: passed $passed, failed $failed, skipped $skipped"
if ((failed)); then
  exit 1
elif ((passed == 0)); then
  exit 77
fi
exit 0
