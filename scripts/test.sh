#!/usr/bin/env bash
# Everything a change must pass: the test suite, the same suite under the
# sanitizers, the thread tests under ThreadSanitizer, the Windows build with
# its tests under Wine, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
bash scripts/bootstrap.sh g++-mingw-w64-x86-64-posix wine64 dpkg-dev
bash scripts/bootstrap.sh doxygen graphviz python3 clang-format
# The sources are laid out as .clang-format says.
bash scripts/format-check.sh
# The browser for the check of the form preview; without it that check skips.
bash scripts/bootstrap.sh chromium || echo "test: chromium could not be installed; the preview's browser check will skip"
# The pendant's browser test drives that Chromium through playwright-core,
# installed from its lock file; it never downloads a browser of its own.
command -v npm >/dev/null || bash scripts/bootstrap.sh nodejs npm || true
(cd tests/pendant/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) ||
  echo "test: playwright-core could not be installed; the pendant's browser test will skip"
jobs=$(nproc)
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

run_suite() {  # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs" 2>&1 | tee "$log/$1.txt"
  return "${PIPESTATUS[0]}"
}

run_suite default
# The API reference, every warning (an undocumented declaration) an error.
cmake --preset default -DORVAFORM_DOCS_WARN_AS_ERROR=ON >/dev/null
cmake --build --preset default --target docs

# The example technology package, built against the installed library.
example=$(mktemp -d)
cmake --install build/default --prefix "$example/prefix" >/dev/null
cmake -S examples/gripper -B "$example/build" -G Ninja -DCMAKE_PREFIX_PATH="$example/prefix" >/dev/null
cmake --build "$example/build"
"$example/build/gripper" >/dev/null
"$example/build/gripper_by_hand" >/dev/null
"$example/build/gripper_builder" >/dev/null
"$example/build/gripper_answers" >/dev/null
echo "example gripper: built against the installed package and ran"
# The C++ gripper package as its own project: built against the installed
# library and its recorded session replayed by its own CTest.
cmake -S examples/plugins/gripper -B "$example/plugin" -G Ninja -DCMAKE_PREFIX_PATH="$example/prefix" >/dev/null
cmake --build "$example/plugin"
ctest --test-dir "$example/plugin" --output-on-failure
echo "example gripper package: built against the installed package, its session replayed"
rm -rf "$example"
# The Debian packages: installed, the example built against them, removed.
bash scripts/package-check.sh "$jobs"

# The Windows build and its tests under Wine run beside the sanitizer suite:
# Wine spends much of its time starting programs, not computing.
run_windows() {
  bash scripts/windows-deps.sh build/windows
  # The Wine prefix is made before the build and the tests wait for it.
  bash scripts/wine-run.sh build/windows/wine
  run_suite windows
  # The example package, built for Windows against the installed library.
  local example=build/windows/example
  rm -rf "$example"
  cmake --install build/windows --prefix "$example/prefix" >/dev/null
  cmake -S examples/gripper -B "$example/build" -G Ninja --toolchain "$PWD/cmake/mingw-w64.cmake" \
    -DORVAFORM_WINDOWS_DEPS="$PWD/build/windows/deps/prefix;$PWD/$example/prefix" >/dev/null
  cmake --build "$example/build"
  for program in gripper gripper_by_hand gripper_answers; do
    scripts/wine-run.sh build/windows/wine "$example/build/$program.exe" >/dev/null
  done
  echo "example gripper: built for Windows against the installed package and ran under Wine"
  cpack --preset windows >/dev/null && echo "windows: $(ls build/windows/packages/*.zip)"
}
run_windows >"$log/windows.out" 2>&1 &
windows_pid=$!
run_suite asan
# Only the tests that use threads, and only what they need, under ThreadSanitizer.
run_suite tsan
windows_status=0
wait "$windows_pid" || windows_status=$?
cat "$log/windows.out"
if ((windows_status)); then
  echo "test: the Windows build or its tests under Wine failed"
  exit "$windows_status"
fi
bash scripts/fuzz.sh "${ORVAFORM_FUZZ_SECONDS:-20}"

# One closing line over both suites.
passed=0 failed=0
for f in "$log"/*.txt; do
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$f" | tail -n 1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
echo "tests: $passed passed, $failed failed"
