#!/usr/bin/env bash
# Fails, listing the files, when a C++ source differs from what clang-format makes of it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t sources < <(find base catalogue analysis driver report usage_log tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
unformatted=()
for source in "${sources[@]}"; do
  clang-format --style=file "$source" | cmp -s - "$source" || unformatted+=("$source")
done
if ((${#unformatted[@]} > 0)); then
  printf 'not formatted (run: clang-format -i FILE):\n' >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "${#sources[@]} sources formatted"
