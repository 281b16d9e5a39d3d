#!/usr/bin/env bash
# Builds the Debian packages (cpack --preset package), installs them with
# apt-get, builds the example package against the installed files, runs it
# and removes the packages again. Installing needs root; without it only the
# packages are built and their contents listed.
#   bash scripts/package-check.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
version=$(sed -nE 's/^project\(OrvaForm VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)

cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
rm -rf build/package/packages
cpack --preset package >/dev/null
debs=(build/package/packages/orvaform*.deb)
echo "packages: ${debs[*]##*/}"
if [ "$(id -u)" -ne 0 ]; then
  for deb in "${debs[@]}"; do dpkg-deb -c "$deb" | awk '{print $6}'; done
  echo "packages: built; installing them needs root, skipped"
  exit 0
fi

# The packages go again whatever happens below, as does the example's build.
work=$(mktemp -d)
remove() {
  flock /tmp/apt.lock apt-get purge -y -qq orvaform orvaform-dev orvaform-data >/dev/null || true
  rm -rf "$work"
}
trap remove EXIT
export DEBIAN_FRONTEND=noninteractive
flock /tmp/apt.lock apt-get install -y -qq --no-install-recommends "${debs[@]/#/./}" >/dev/null

# Every place shows the one version.
test "$(orvaform --version)" = "$version"
test "$(pkg-config --modversion orvaform)" = "$version"
test -f /usr/share/orvaform/pendant/index.html
# find_package takes a version of the same minor only.
minor=${version%.*}
mkdir -p "$work/wanted"
for wanted in "$minor" "${version%%.*}.$((${minor#*.} + 1))"; do
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(Wanted LANGUAGES CXX)\nfind_package(OrvaForm %s REQUIRED)\n' \
    "$wanted" >"$work/wanted/CMakeLists.txt"
  if cmake -S "$work/wanted" -B "$work/wanted/build" >/dev/null 2>&1; then found=yes; else found=no; fi
  rm -rf "$work/wanted/build"
  expected=no
  [ "$wanted" = "$minor" ] && expected=yes
  [ "$found" = "$expected" ] || { echo "packages: find_package(OrvaForm $wanted) found: $found"; exit 1; }
done

# The example package, built against the installed files (no prefix given).
cmake -S examples/gripper -B "$work/gripper" -G Ninja >/dev/null
cmake --build "$work/gripper" -j "$jobs" >/dev/null
for program in gripper gripper_by_hand gripper_builder gripper_answers; do
  (cd "$work" && "$work/gripper/$program" >/dev/null)
done
echo "packages: ${#debs[@]} installed; orvaform $version, its pkg-config file and CMake package agree; the example package built against them and ran; removed again"
