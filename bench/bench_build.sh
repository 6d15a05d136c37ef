#!/usr/bin/env bash
# What orvik itself adds to a build. With a gnatmake that exits at once, times N whole orvik runs
# on the example program (start-up, scan, catalogue, log, the shell and the compile command)
# against N runs of the bare compile command through sh -c, with the same environment and the
# command line orvik printed. Prints wall and CPU time per run and their ratios; asserts nothing.
#
#   bench/bench_build.sh ORVIK [RUNS]        (or: cmake --build BUILD --target bench_build)
set -euo pipefail

orvik=$(realpath "${1:?usage: bench_build.sh ORVIK [RUNS]}")
runs=${2:-300}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-bench-build.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin" "$work/home"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/gnatmake"
chmod +x "$work/bin/gnatmake"
cp "$top/examples/mission1/mission1.adb" "$work/"
path="$work/bin:/usr/local/bin:/usr/bin:/bin"

run_orvik() {
  env -i PATH="$path" HOME="$work/home" USER=bench ORVIK_SOURCE=mission1.adb ORVIK_VERIFS=1 "$orvik"
}

# The bare command: the one orvik shows, with the search path it exports.
cd "$work"
shown=$(run_orvik 2>/dev/null) || true
command=$(printf '%s\n' "$shown" | sed -n 's/^\[orvik\] \(gnatmake .*\)$/\1/p')
search_path=$(printf '%s\n' "$shown" | sed -n 's/^\[orvik\] ADA_INCLUDE_PATH = //p')
if [ -z "$command" ]; then
  echo "orvik showed no compile command:" >&2
  printf '%s\n' "$shown" >&2
  exit 1
fi
run_bare() {
  env -i PATH="$path" HOME="$work/home" USER=bench ADA_INCLUDE_PATH="$search_path" \
    ADA_OBJECTS_PATH="$search_path" sh -c "$command"
}

# measure FUNCTION: wall, user and system seconds of RUNS calls, children included.
measure() {
  local i
  for i in $(seq 20); do "$1" >/dev/null 2>&1 || true; done
  local TIMEFORMAT='%R %U %S'
  { time (for i in $(seq "$runs"); do "$1" >/dev/null 2>&1 || true; done); } 2>&1
}

# The floor of any extra program in the chain: starting one that does nothing.
run_empty() { env -i /bin/true; }

read -r o_wall o_user o_sys < <(measure run_orvik)
read -r b_wall b_user b_sys < <(measure run_bare)
read -r e_wall e_user e_sys < <(measure run_empty)

awk -v n="$runs" -v ow="$o_wall" -v ou="$o_user" -v os="$o_sys" -v bw="$b_wall" -v bu="$b_user" -v bs="$b_sys" \
  -v ew="$e_wall" -v eu="$e_user" -v es="$e_sys" -v cmd="$command" 'BEGIN {
  ocpu = ou + os; bcpu = bu + bs; ecpu = eu + es
  printf "compile command: %s\n", cmd
  printf "%d runs each, per run (ms):      wall    cpu (user+sys)\n", n
  printf "  orvik, whole build          %7.3f  %7.3f\n", 1000 * ow / n, 1000 * ocpu / n
  printf "  sh -c, bare command         %7.3f  %7.3f\n", 1000 * bw / n, 1000 * bcpu / n
  printf "  orvik own cost              %7.3f  %7.3f\n", 1000 * (ow - bw) / n, 1000 * (ocpu - bcpu) / n
  printf "  (env -i true, for scale     %7.3f  %7.3f)\n", 1000 * ew / n, 1000 * ecpu / n
  printf "ratio orvik / bare:            %7.2f  %7.2f\n", (bw > 0 ? ow / bw : 0), (bcpu > 0 ? ocpu / bcpu : 0)
}'
