#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#
#   scripts/fuzz.sh [SECONDS]          short run (the test command's): each
#                                      target SECONDS (default 20) on a copy
#                                      of its corpus fuzz/corpus/TARGET, which
#                                      stays as it is
#   scripts/fuzz.sh --long [SECONDS]   long run: each target SECONDS (default
#                                      1800), then what it found is merged
#                                      into fuzz/corpus/TARGET, minimised
#                                      (libFuzzer -merge=1: the smallest set
#                                      of inputs that keeps the coverage);
#                                      commit the corpora it changed
#
# ORVAFORM_FUZZ_JOBS: targets run at a time (default: the cores, at most 8).
# ORVAFORM_FUZZ_TARGETS: names of the targets to run ("fuzz_frame ..."),
# default all. An input that makes a target fail is kept in
# fuzz/findings/TARGET/ (long run) and shown; once fixed, it belongs in the
# target's corpus and in a test of its subsystem.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=short
if [ "${1:-}" = "--long" ]; then
  mode=long
  shift
fi
seconds=${1:-$([ "$mode" = long ] && echo 1800 || echo 20)}
jobs=${ORVAFORM_FUZZ_JOBS:-$(nproc)}
(( jobs > 8 )) && jobs=8

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {  # mode target seconds work
  local mode=$1 target=$2 seconds=$3 work=$4
  local name corpus log
  name=$(basename "$target")
  corpus="$work/$name"
  log="$work/$name.log"
  mkdir -p "$corpus" "$work/$name.artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  if ! "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/$name.artifacts/" "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    if [ "$mode" = long ]; then
      mkdir -p "fuzz/findings/$name"
      cp "$work/$name.artifacts/"* "fuzz/findings/$name/" 2>/dev/null || true
      echo "fuzz: $name FAILED; the input is in fuzz/findings/$name/"
    else
      echo "fuzz: $name FAILED"
    fi
    return 1
  fi
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$mode" = short ]; then
    echo "fuzz: $name ran ${seconds}s clean, ${execs:-?} executions"
    return 0
  fi
  # Minimise: the repository's corpus and this run's finds, merged into an
  # empty directory that then takes the corpus's place.
  local merged="$work/$name.merged" before after
  mkdir -p "$merged" "fuzz/corpus/$name"
  before=$(find "fuzz/corpus/$name" -type f | wc -l)
  "$target" -merge=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$merged" "fuzz/corpus/$name" "$corpus" \
    >"$work/$name.merge.log" 2>&1 || { tail -n 20 "$work/$name.merge.log"; echo "fuzz: $name merge FAILED"; return 1; }
  rm -rf "fuzz/corpus/$name"
  mv "$merged" "fuzz/corpus/$name"
  after=$(find "fuzz/corpus/$name" -type f | wc -l)
  echo "fuzz: $name ran ${seconds}s clean, ${execs:-?} executions; corpus $before -> $after inputs," \
       "$(du -sk "fuzz/corpus/$name" | cut -f1) KB"
}
export -f run_one

targets=$(find build/fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
if [ -n "${ORVAFORM_FUZZ_TARGETS:-}" ]; then
  targets=$(for t in $ORVAFORM_FUZZ_TARGETS; do echo "build/fuzz/fuzz/$t"; done)
fi
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
echo "$targets" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ "$mode" {} "$seconds" "$work"
if [ "$mode" = long ]; then
  echo "fuzz: corpora $(du -sh fuzz/corpus | cut -f1) in all"
fi
