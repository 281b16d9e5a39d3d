#!/usr/bin/env bash
# Line and branch coverage of the tests, per folder: builds the coverage
# preset (gcov), runs its tests and reports with gcovr. Branches of thrown
# exceptions and the compiler's unreachable branches are not counted.
#   bash scripts/coverage.sh [JOBS]     also writes build/coverage/coverage.html
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
bash scripts/bootstrap.sh gcovr
cmake --preset coverage >/dev/null
cmake --build --preset coverage -j "$jobs"
find build/coverage -name '*.gcda' -delete
ctest --preset coverage -j "$jobs" >build/coverage/tests.txt 2>&1 || { tail -n 30 build/coverage/tests.txt; exit 1; }
gcovr --root . --object-directory build/coverage \
  --exclude 'tests/' --exclude 'bench/' --exclude 'fuzz/' --exclude 'examples/' --exclude 'build/' \
  --exclude-directories 'build/coverage/CMakeFiles' --exclude-throw-branches --exclude-unreachable-branches \
  --json-summary build/coverage/summary.json --html-details build/coverage/coverage.html >/dev/null
python3 - build/coverage/summary.json <<'PY'
import collections, json, sys
folders = collections.defaultdict(lambda: [0, 0, 0, 0])
for f in json.load(open(sys.argv[1]))["files"]:
    parts = f["filename"].split("/")
    folder = "/".join(parts[:2]) if parts[0] in ("include", "tools") and len(parts) > 2 else parts[0]
    for i, key in enumerate(("line_covered", "line_total", "branch_covered", "branch_total")):
        folders[folder][i] += f[key]
def pct(a, b):
    return f"{100.0 * a / b:5.1f}%" if b else "    -"
print(f"{'folder':<22} {'lines':>16} {'branches':>17}")
total = [0, 0, 0, 0]
for name in sorted(folders):
    lc, lt, bc, bt = folders[name]
    total = [t + v for t, v in zip(total, folders[name])]
    print(f"{name:<22} {pct(lc, lt)} {lc:>5}/{lt:<5} {pct(bc, bt)} {bc:>5}/{bt:<5}")
lc, lt, bc, bt = total
print(f"{'all':<22} {pct(lc, lt)} {lc:>5}/{lt:<5} {pct(bc, bt)} {bc:>5}/{bt:<5}")
PY
