#!/usr/bin/env bash
# The soak: a million operations (variable commands, operator messages and
# dialogs, watches, touch-ups) through the channel and the virtual cell, in
# a Release build, with control faults on demand. Prints the resident memory
# after the warm-up, after each third and at the end, and what is left in
# the channel's job and message tables; fails when they are not empty, when
# the end is above either third by more than 1 percent of the warm-up
# figure, or when the memory grew by more than 10 percent. What control faults leave behind on purpose (lost
# acknowledgements, messages shown under a handle the library never got) is
# counted apart and cleared every 1000 operations. Not part of the test command.
#
#   scripts/soak.sh [OPERATIONS] [FAULT_PERCENT] [SEED]    defaults 1000000 0 1
set -euo pipefail
cd "$(dirname "$0")/.."
operations=${1:-1000000}
faults=${2:-0}
seed=${3:-1}

bash scripts/bootstrap.sh
cmake --preset bench >/dev/null
cmake --build build/bench --target orvaform_soak -j "${ORVAFORM_SOAK_JOBS:-4}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/programs "$work/programs"   # the touch-ups rewrite its data file
mkdir -p "$work/install"
cat >"$work/settings.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Orvatek\\Version]
"InstallationDir"="$work/install"

[HKEY_CURRENT_USER\\Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode]
"ActUserMode"=dword:0000000a
REG
start=$(date +%s)
ORVAFORM_REGISTRY="$work/settings.reg" build/bench/bench/orvaform_soak \
  --operations "$operations" --faults "$faults" --seed "$seed" --programs "$work/programs"
echo "soak: $(( $(date +%s) - start )) s"
