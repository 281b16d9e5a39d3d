#!/usr/bin/env bash
# The pendant's soak: starts `orvaform pendant` (Release build) on a copy of
# the examples and sends it a million requests over loopback from an
# editor, an operator and a robot panel, each with its event stream open.
# Prints the server's resident memory over the run and every failed request;
# fails on memory growth in the later thirds of the run, on a failed request
# or on a lost or torn program file. Not part of the test command (a short
# run of it is).
#
#   scripts/pendant-soak.sh [REQUESTS] [SEED]    defaults 1000000 1
set -euo pipefail
cd "$(dirname "$0")/.."
requests=${1:-1000000}
seed=${2:-1}

bash scripts/bootstrap.sh
cmake --preset bench >/dev/null
cmake --build build/bench --target orvaform -j "${ORVAFORM_SOAK_JOBS:-4}"
python3 scripts/pendant_soak.py --orvaform build/bench/tools/orvaform/orvaform --requests "$requests" --seed "$seed"
