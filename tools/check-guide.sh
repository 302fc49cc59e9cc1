#!/usr/bin/env bash
# The guide as a reader uses it: takes the C++ blocks of docs/guide.md, in order, as one
# guide.cpp, builds it with the guide's own CMake project (examples/guide/consumer) against an
# installed braxen (the prefix only, never a build tree) with -Wall -Wextra -Wpedantic -Werror,
# runs it, and compares what it prints with the output the guide shows. Before that it checks
# that every block of the guide is, verbatim, the part of the file it names.
#
# Usage: tools/check-guide.sh [--prefix PREFIX] [build-folder]
#   --prefix PREFIX   build against this installed braxen
#   otherwise the default preset is built in build-folder (default build/guide) without its
#   tests and installed into a temporary prefix.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fail() {
  printf 'check-guide: FAILED: %s\n' "$*" >&2
  exit 1
}

prefix=
if [ "${1:-}" = --prefix ]; then
  [ $# -ge 2 ] || fail "--prefix needs a folder"
  prefix=$(realpath "$2")
  shift 2
fi
build=${1:-$root/build/guide}

work=$(mktemp -d "${TMPDIR:-/tmp}/braxen-guide.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 examples/guide/checkGuide.py --root "$root" docs/guide.md

if [ -z "$prefix" ]; then
  prefix=$work/prefix
  printf '\n== build the default preset in %s and install it into %s\n' "$build" "$prefix"
  cmake --preset default -B "$build" -DBRAXEN_BUILD_TESTS=OFF >"$work/configure.log" ||
    { cat "$work/configure.log"; fail "configure"; }
  cmake --build "$build"
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi

printf '\n== the guide'"'"'s C++ blocks as one program, built against %s\n' "$prefix"
# The program stands at the path it has in the tree, and the compiler records it from there:
# its statuses carry their file name, so the offsets the guide shows depend on its length.
program=$work/examples/guide
mkdir -p "$program"
cp examples/guide/consumer/CMakeLists.txt "$program/"
python3 examples/guide/checkGuide.py --source examples/guide/guide.cpp --program "$program/guide.cpp" docs/guide.md
echo "$(wc -l <"$program/guide.cpp") lines of C++ from docs/guide.md"
cmake -S "$program" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$work/=" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
  >"$work/guide-configure.log" || { cat "$work/guide-configure.log"; fail "configure the guide's program"; }
packageDir=$(sed -n 's/^braxen_DIR:PATH=//p' "$work/build/CMakeCache.txt")
case "$packageDir" in
  "$prefix"/*) ;;
  *) fail "find_package took braxen from $packageDir, not from the prefix" ;;
esac
cmake --build "$work/build" || fail "the guide's program does not build as the guide shows it"

printf '\n== run it\n'
python3 examples/guide/checkGuide.py --source examples/guide/guide.cpp --run docs/guide.md -- "$work/build/guide" ||
  fail "the guide's program"
printf '\ncheck-guide: the guide builds and runs as it stands\n'
