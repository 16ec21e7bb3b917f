#!/usr/bin/env bash
# Renders a manual page as man does and fails on any warning of the formatter, so that a page
# that reads badly in a sysop's terminal never ships.
set -euo pipefail
page=$1
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT

rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$warnings")
# groff's own checks, every warning on, for what man's default set lets through.
LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>>"$warnings"
if [ -s "$warnings" ]; then
  echo "$page has warnings:"
  cat "$warnings"
  exit 1
fi
# Every page has these sections, with text in them.
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
  if ! grep -A1 "^$section\$" <<<"$rendered" | grep -q '^ \+[^ ]'; then
    echo "$page has no $section section"
    exit 1
  fi
done
