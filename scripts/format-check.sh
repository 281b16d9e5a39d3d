#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format says (Debian's
# clang-format 14): lists every file that clang-format would change and the
# number of lines, and fails when there is one.
#   bash scripts/format-check.sh [FILE...]      default: every tracked .h and .cpp
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "format-check: clang-format not found (apt-get install clang-format)"; exit 2; }
if (($#)); then files=("$@"); else mapfile -t files < <(git ls-files '*.h' '*.cpp'); fi
changed=0 lines=0
for file in "${files[@]}"; do
  n=$("$format" --style=file "$file" | diff "$file" - | grep -c '^<' || true)
  if ((n)); then
    echo "format-check: $file: $n lines differ"
    changed=$((changed + 1)) lines=$((lines + n))
  fi
done
if ((changed)); then
  echo "format-check: $changed of ${#files[@]} files, $lines lines, are not laid out as .clang-format says ($format -i FILE)"
  exit 1
fi
echo "format-check: ${#files[@]} files laid out as .clang-format says"
