#!/usr/bin/env bash
# Makes the four pictures of orvik-report's page that the README shows: the top of the page of a
# generated log of 60,000 builds (doc/report-screenshot.png) and, further down the same page, its
# table of each student on each exercise (doc/report-progress.png), its section on the rules
# broken (doc/report-rules.png) and the compiler errors the class hits most
# (doc/report-errors.png), taken by Debian's Chromium, headless.
#
#   tools/report-screenshots.sh [BUILD]   BUILD: a build tree with the benchmarks (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target orvik-report report_log_gen >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-screenshots.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/report_log_gen" 60000 >"$work/usage.log"
"$build/report/orvik-report" --html "$work/page.html" "$work/usage.log" >/dev/null

# shot FILE HEIGHT URL: a picture 1000 pixels wide of the page at URL.
shot() {
  timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --virtual-time-budget=3000 \
    --user-data-dir="$work/profile" --screenshot="$1" --window-size=1000,"$2" "$3" 2>/dev/null
}
shot "$top/doc/report-screenshot.png" 1250 "file://$work/page.html"
# The page scrolled to a part: in a frame, as the screenshot itself always starts at the top.
framed() {  # framed ANCHOR HEIGHT PICTURE
  printf '<!DOCTYPE html><html><body style="margin:0"><iframe src="page.html#%s" width="1000" height="%s" style="border:0"></iframe></body></html>\n' \
    "$1" "$2" >"$work/$1.html"
  shot "$3" "$2" "file://$work/$1.html"
}
framed chart-rules 760 "$top/doc/report-rules.png"
framed progress 700 "$top/doc/report-progress.png"
framed chart-error-kinds 760 "$top/doc/report-errors.png"
echo "doc/report-screenshot.png, doc/report-progress.png, doc/report-rules.png and doc/report-errors.png made from $build"
