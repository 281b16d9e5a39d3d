#!/usr/bin/env bash
# Sets up a fresh machine, builds the orvaform tool and shows the texts of a
# shipped inline form (examples/forms/gripper.form).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target orvaform >/dev/null
echo "\$ orvaform form examples/forms/gripper.form"
./build/default/tools/orvaform/orvaform form examples/forms/gripper.form
