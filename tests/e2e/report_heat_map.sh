# The heat map of orvik-report's page on a large log: on the page of a generated log of a million
# lines, no count written in a cell of the heat map is wider than its cell, neither as the program
# estimates a text's width when it writes the page nor as Debian's Chromium, headless, draws it;
# and the page makes a picture. Skipped (status 77) when Chromium is not installed (tools/install-deps.sh
# test installs it) or when the build has no benchmarks, whose log generator makes the log.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"
find_chromium
if [ -z "${ORVIK_REPORT_LOG_GEN:-}" ]; then
  echo 'no log generator: the build has no benchmarks (ORVIK_BENCH=OFF): skipped'
  rm -rf "$e2e_root"
  exit 77
fi

k_lines=1000000

# browse OUT-OPTION PAGE: Chromium, headless, on PAGE with a profile of its own and nothing
# fetched or started besides; OUT-OPTION says what to make of it (--dump-dom, --screenshot=FILE).
browse() {
  headless_chromium --hide-scrollbars --window-size=1200,2400 "$1" "file://$2" 2>>"$case_dir/browser.err"
}

# The script put into a copy of the page: for each count written in a cell of the heat map, the
# width the browser draws it at against its cell's, in the chart's units; what it finds is written
# into the page as an element, which the dumped DOM then holds.
read -r -d '' measure <<'EOF'
<script>
(() => {
  const cells = document.querySelectorAll('#chart-hours rect');
  const texts = document.querySelectorAll('#chart-hours text.cell');
  const wide = [];
  for (const text of texts) {
    const cell = text.previousElementSibling;
    if (!cell || cell.tagName !== 'rect') {
      wide.push(text.textContent + ' has no cell before it');
      continue;
    }
    const width = text.getBBox().width, room = cell.width.baseVal.value;
    if (!(width > 0) || width > room) wide.push(text.textContent + ' is ' + width.toFixed(2) + ' wide in ' + room);
  }
  const out = document.createElement('pre');
  out.id = 'heat-map-check';
  out.textContent = 'cells ' + cells.length + ' texts ' + texts.length + ' too wide ' + wide.length +
    (wide.length ? ': ' + wide.join('; ') : '');
  document.body.appendChild(out);
})();
</script>
EOF

begin_case "a log of $k_lines lines: every count fits its cell of the heat map, estimated and drawn"
"$ORVIK_REPORT_LOG_GEN" "$k_lines" | head -n "$k_lines" >"$case_dir/usage.log"
lines=$(wc -l <"$case_dir/usage.log")
[ "$lines" -eq "$k_lines" ] || fail "the generated log has $lines lines"
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --html page.html usage.log
expect_status 0
page=$(cd "$case_dir" && pwd -P)/page.html
grep -q '<figure class="chart" id="chart-hours">' "$page" || fail 'the page has no heat map'

# As written: each count's width as the program estimates it (report/svg_chart.cpp, text_width:
# 0.6 of the font size per character, none for a UTF-8 continuation byte, 4 for a control byte,
# which the page shows as \NNN), at the font size the page's style sheet gives a cell's text
# (k_cell_font_size), against the width of the cell's rectangle, which comes just before it.
font_size=$(grep -o 'svg \.cell{font-size:[0-9.]*px}' "$page" | sed 's/.*font-size:\([0-9.]*\)px}/\1/')
[ -n "$font_size" ] || fail "the page's style sheet gives no font size to a cell's text"
estimate=$(LC_ALL=C awk -v size="${font_size:-0}" '
  function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&#39;/, "\047", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  function chars(s,   i, c, n) {
    n = 0
    for (i = 1; i <= length(s); i++) {
      c = substr(s, i, 1)
      if (c >= "\200" && c <= "\277") continue
      n += (c < " " || c == "\177") ? 4 : 1
    }
    return n
  }
  /id="chart-hours"/ {
    s = $0
    while (match(s, /<rect [^>]*><title>[^<]*<\/title><\/rect>(<text [^>]*class="cell[^"]*"[^>]*>[^<]*<\/text>)?/)) {
      m = substr(s, RSTART, RLENGTH)
      s = substr(s, RSTART + RLENGTH)
      cells++
      if (!match(m, /width="[0-9.]+"/)) { bad++; print "a cell without a width: " m; continue }
      room = substr(m, RSTART + 7, RLENGTH - 8) + 0
      if (!match(m, /class="cell[^"]*"[^>]*>[^<]*<\/text>/)) continue
      t = substr(m, RSTART, RLENGTH)
      sub(/^[^>]*>/, "", t)
      sub(/<\/text>$/, "", t)
      texts++
      width = chars(unescape(t)) * size * 0.6
      if (width > room + 1e-9) { bad++; print t " is estimated " width " wide in " room }
    }
  }
  END { printf "cells %d texts %d too wide %d\n", cells, texts, bad }' "$page")
printf 'as written: %s\n' "$(tail -n 1 <<<"$estimate")"
read -r _ cells _ texts _ _ too_wide < <(tail -n 1 <<<"$estimate")
[ "$cells" -eq 168 ] || fail "$cells cells in the heat map as written, expected 7 days of 24 hours"
[ "$texts" -gt 0 ] || fail 'no count written in a cell of the heat map as written'
written_texts=$texts
[ "$too_wide" -eq 0 ] || fail "counts wider than their cells as estimated: $(head -n 5 <<<"$estimate")"

# As drawn: a copy of the page, without the policy that forbids scripts, measured by the browser.
{
  grep -v 'http-equiv="Content-Security-Policy"' "$page" | sed '/<\/body>/d'
  printf '%s\n</body></html>\n' "$measure"
} >"$case_dir/measured.html"
grep -q 'Content-Security-Policy' "$case_dir/measured.html" && fail 'the copy still forbids scripts'
browse --dump-dom "$case_dir/measured.html" >"$case_dir/dom.html"
[ -s "$case_dir/dom.html" ] || fail "the browser gave no DOM: $(tail -n 5 "$case_dir/browser.err")"
drawn=$(grep -o '<pre id="heat-map-check">[^<]*</pre>' "$case_dir/dom.html" | sed 's/<[^>]*>//g')
printf 'as drawn: %s\n' "$drawn"
read -r _ cells _ texts _ _ too_wide _ <<<"$drawn"
[ "${cells:-0}" -eq 168 ] || fail "${cells:-no} cells in the heat map as drawn: $drawn"
[ "${texts:-0}" -eq "$written_texts" ] || fail "${texts:-no} counts drawn in the heat map, $written_texts written"
[ "${too_wide:-1}" = 0 ] || fail "counts wider than their cells as drawn: $drawn"

# A picture of the page as it is, policy included.
browse --screenshot="$case_dir/page.png" "$page" >/dev/null
[ -s "$case_dir/page.png" ] || fail "no picture of the page: $(tail -n 5 "$case_dir/browser.err")"
[ "$(head -c 8 "$case_dir/page.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail 'the picture of the page is not a PNG file'
end_case

finish_tests
