#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds
# (first argument, default 20) on a copy of its seed corpus, as many at a
# time as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {  # target seconds work
  local target=$1 seconds=$2 work=$3
  local name corpus
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  if "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=0 "$corpus" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name ran ${seconds}s clean"
  else
    tail -n 40 "$work/$name.log"
    echo "fuzz: $name FAILED"
    return 1
  fi
}
export -f run_one

targets=$(find build/fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
parallel=$(nproc); (( parallel > 8 )) && parallel=8
echo "$targets" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$work"
