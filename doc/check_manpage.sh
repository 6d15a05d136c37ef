#!/bin/sh
# Renders a manual page as man does and fails on any warning of groff, and when
# the page's header names another program or version than its own.
# Usage: check_manpage.sh <page> <version>
page=$1
version=$2

if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed (tools/install-deps.sh test installs it)" >&2
  exit 1
fi

# groff exits with 0 even when it warns, so its standard error decides.
warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
  printf 'groff -man -Tutf8 -ww %s (status %s):\n%s\n' "$page" "$status" "$warnings" >&2
  exit 1
fi

version_re=$(printf '%s' "$version" | sed 's/\./\\./g')
title=$(basename "$page" .1 | tr '[:lower:]' '[:upper:]')
if ! grep -q "^\.TH $title 1 [^ ]* \"orvik $version_re\" " "$page"; then
  echo "$page: the .TH line does not name orvik $version:" >&2
  grep '^\.TH' "$page" >&2
  exit 1
fi
echo "$page renders without warnings"
