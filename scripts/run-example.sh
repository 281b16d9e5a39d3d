#!/usr/bin/env bash
# Sets up a fresh machine, builds the orvaform tool and shows the texts of a
# shipped inline form (examples/forms/gripper.form).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
# The build's own output goes to a log; it is shown only when the build fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "building the orvaform tool in build/default (a few minutes on a fresh machine) ..."
if ! { cmake --preset default && cmake --build --preset default -j "$(nproc)" --target orvaform; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "run-example: the build failed (the end of its output is above)" >&2
  exit 1
fi
echo
echo "\$ orvaform form examples/forms/gripper.form"
./build/default/tools/orvaform/orvaform form examples/forms/gripper.form
