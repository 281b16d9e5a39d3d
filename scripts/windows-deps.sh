#!/usr/bin/env bash
# Builds the libraries the Windows build links (pugixml, utf8proc,
# googletest) for 64-bit Windows from Debian's source packages, and copies
# the header-only Eigen, CLI11 and nlohmann-json beside them, into one prefix:
#   bash scripts/windows-deps.sh [BUILD_DIR]     (default build/windows)
# gives BUILD_DIR/deps/prefix. A library already in the prefix is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -m "${1:-build/windows}")
deps=$build/deps
prefix=$deps/prefix
jobs=${ORVAFORM_JOBS:-$(nproc)}

bash scripts/bootstrap.sh g++-mingw-w64-x86-64-posix dpkg-dev libeigen3-dev libcli11-dev nlohmann-json3-dev

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt-get source needs a deb-src entry; add one for the mirror already in use.
ensure_source_entries() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  local uri
  uri=$(grep -rhsE '^URIs:' /etc/apt/sources.list.d/*.sources | grep -v security | head -n 1 | awk '{print $2}')
  [ -n "$uri" ] || uri=$(grep -hsE '^deb +(\[[^]]*\] +)?(https?|file)' /etc/apt/sources.list | grep -v security |
                         head -n 1 | sed -E 's/^deb +(\[[^]]*\] +)?([^ ]+).*/\2/')
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  echo "windows-deps: adding Debian source entries for $uri" >&2
  "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/orvaform-deb-src.sources >/dev/null <<SRC
Types: deb-src
URIs: $uri
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  "${sudo_cmd[@]}" apt-get update -qq
}

# Unpacks a source package into deps/src once; prints its directory.
unpack() {  # package
  local dir
  dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" 2>/dev/null | head -n 1)
  if [ -z "$dir" ]; then
    ensure_source_entries
    mkdir -p "$deps/src"
    (cd "$deps/src" && apt-get source -qq "$1" >/dev/null)
    dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1)
  fi
  echo "$dir"
}

cross_build() {  # package marker cmake-options...
  local package=$1 marker=$2
  shift 2
  [ -e "$prefix/$marker" ] && return
  local src
  src=$(unpack "$package")
  echo "windows-deps: building $package for Windows" >&2
  cmake -S "$src" -B "$deps/build/$package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DORVAFORM_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF --no-warn-unused-cli "$@" >/dev/null
  cmake --build "$deps/build/$package" -j "$jobs" >/dev/null
  cmake --install "$deps/build/$package" >/dev/null
}

cross_build pugixml lib/cmake/pugixml/pugixml-config.cmake
cross_build utf8proc lib/pkgconfig/libutf8proc.pc -DUTF8PROC_INSTALL=ON
cross_build googletest lib/cmake/GTest/GTestConfig.cmake -Dgtest_disable_pthreads=OFF

# Header-only libraries: the host package's headers and relocatable CMake
# files serve any target.
copy_headers() {  # from to
  [ -e "$prefix/$2" ] && return
  mkdir -p "$(dirname "$prefix/$2")"
  cp -r "$1" "$prefix/$2"
}
copy_headers /usr/include/eigen3 include/eigen3
copy_headers /usr/share/eigen3/cmake share/eigen3/cmake
copy_headers /usr/include/CLI include/CLI
copy_headers /usr/share/cmake/CLI11 share/cmake/CLI11
copy_headers /usr/include/nlohmann include/nlohmann
copy_headers /usr/share/cmake/nlohmann_json share/cmake/nlohmann_json
copy_headers /usr/include/nlohmann include/nlohmann
copy_headers /usr/share/cmake/nlohmann_json share/cmake/nlohmann_json
echo "windows-deps: prefix ready in $prefix"
