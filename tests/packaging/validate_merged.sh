#!/usr/bin/env bash
# validate_merged.sh DESKTOP METAINFO LANG...: the desktop entry and metainfo of the build tree, with the
# catalogues' translations merged in, pass their validators and carry each language's name and summary.
set -euo pipefail
desktop=$1 metainfo=$2
shift 2
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (tools/setup-debian.sh test installs it)"
    exit 77
  fi
done
desktop-file-validate --no-hints "$desktop"
appstreamcli validate --no-net --no-color "$metainfo"

fail=0
say() { echo "$*"; fail=1; }
# The value of a key of the entry's main group, in a language or none.
entry() { sed -n '/^\[Desktop Entry\]/,/^\[/p' "$desktop" | sed -n "s/^$1=//p" | head -n1; }
# The text of an element of the component's top level, in a language or none.
element() {
  local tag=$1 lang=$2
  if [ -z "$lang" ]; then
    sed -n "s|^  <$tag>\(.*\)</$tag>\$|\1|p" "$metainfo" | head -n1
  else
    sed -n "s|^  <$tag xml:lang=\"$lang\">\(.*\)</$tag>\$|\1|p" "$metainfo" | head -n1
  fi
}
english_comment=$(entry Comment)
english_summary=$(element summary "")
[ -n "$english_comment" ] || say "$desktop: no Comment"
[ -n "$english_summary" ] || say "$metainfo: no summary"
for lang in "$@"; do
  [ -n "$(entry "Name\[$lang\]")" ] || say "$desktop: no Name[$lang]"
  comment=$(entry "Comment\[$lang\]")
  [ -n "$comment" ] && [ "$comment" != "$english_comment" ] || say "$desktop: Comment[$lang] is missing or English: '$comment'"
  [ -n "$(element name "$lang")" ] || say "$metainfo: no name in $lang"
  summary=$(element summary "$lang")
  [ -n "$summary" ] && [ "$summary" != "$english_summary" ] || say "$metainfo: summary in $lang is missing or English: '$summary'"
done
exit $fail
