#!/usr/bin/env bash
# Packaging test, from the current tree: builds the default preset into a folder of its own,
# installs it into a temporary prefix, then builds the outside project tests/consumer against
# the installed prefix (never the build tree), once through find_package and once through
# pkg-config, and runs both. Finally checks that the installed libbraxenu.so carries the
# version and SONAME and exports exactly what the build's does.
#
# With --windows it does the same for the windows preset: the installed DLLs, import libraries
# and package files, the consumer cross-built through find_package and run under wine with
# the installed DLLs, and the installed braxenu.dll identical to the build's.
#
# Usage: tools/run-consumer-test.sh [--windows] [build-folder]
#        (default build folder build/pack, or build/pack-windows)
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
fi
if $windows; then
  build=${1:-$root/build/pack-windows}
else
  build=${1:-$root/build/pack}
fi

step() { printf '\n== %s\n' "$*"; }
fail() {
  printf 'run-consumer-test: FAILED: %s\n' "$*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/braxen-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if $windows; then
  step "build the windows preset in $build and install it into $prefix"
  cmake --preset windows -B "$build" -DBRAXEN_BUILD_TESTS=OFF
  cmake --build "$build"
  cmake --install "$build" --prefix "$prefix"

  step "installed files"
  for file in bin/braxenu.dll bin/keel.dll bin/velkan.dll bin/dravik.dll \
    lib/libbraxenu.dll.a lib/libkeel.dll.a lib/libvelkan.dll.a lib/libdravik.dll.a \
    lib/cmake/braxen/braxenConfig.cmake lib/cmake/braxen/braxenConfigVersion.cmake \
    lib/cmake/braxen/braxenTargets.cmake lib/pkgconfig/braxen.pc \
    include/braxen/tGenericStatusDescription.h include/braxen-testing/keel/keelTesting.h; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  cmp "$build/bin/braxenu.dll" "$prefix/bin/braxenu.dll" ||
    fail "the installed braxenu.dll differs from the build's"
  echo "DLLs, import libraries and package files are there; braxenu.dll is the build's"

  step "consumer through find_package(braxen 1.11 REQUIRED), under wine"
  # The toolchain confines package searches to the mingw root, so the package is named.
  cmake -S tests/consumer -B "$work/cmake" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64-posix.cmake" \
    -Dbraxen_DIR="$prefix/lib/cmake/braxen" >"$work/consumer-configure.log" ||
    { cat "$work/consumer-configure.log"; fail "consumer configure"; }
  cmake --build "$work/cmake"
  wineprefix=$build/wineprefix
  cmake/wine/wine-server.sh start "$wineprefix"
  trap 'cmake/wine/wine-server.sh stop "$wineprefix"; rm -rf "$work"' EXIT
  # The consumer's folder holds no DLL: wine finds the installed ones.
  BRAXEN_WINEPATH=$prefix/bin cmake/wine/wine-run.sh "$wineprefix" "$work/cmake/consumer.exe" ||
    fail "consumer built with find_package"

  printf '\nrun-consumer-test --windows: all checks passed\n'
  exit 0
fi

step "build the default preset in $build and install it into $prefix"
# [guide:install]
cmake --preset default -B "$build" -DBRAXEN_BUILD_TESTS=OFF
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"
# [guide:end]

step "installed headers"
# A header that declares exports is one a consumer includes.
for header in source/include/braxen/*.h; do
  if [ ! -f "$prefix/include/braxen/${header#source/include/braxen/}" ]; then
    fail "$header is public but is not installed (cmake/BraxenInstall.cmake)"
  fi
done
echo "$(find "$prefix/include" -name '*.h' | wc -l) headers, every public one of source/include/braxen among them"

step "consumer through find_package(braxen 1.11 REQUIRED)"
# The package registries could point at a build tree; only the prefix may be searched.
cmake -S tests/consumer -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
  >"$work/consumer-configure.log" || { cat "$work/consumer-configure.log"; fail "consumer configure"; }
packageDir=$(sed -n 's/^braxen_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")
case "$packageDir" in
  "$prefix"/*) echo "braxen_DIR=$packageDir" ;;
  *) fail "find_package took braxen from $packageDir, not from the prefix" ;;
esac
cmake --build "$work/cmake"
"$work/cmake/consumer" || fail "consumer built with find_package"
linked=$(ldd "$work/cmake/consumer" | awk '$1 ~ /^libbraxenu/ { print $3 }')
case "$linked" in
  "$prefix"/*) echo "runs with $linked" ;;
  *) fail "the find_package consumer runs with '$linked', not the installed library" ;;
esac

step "consumer through pkg-config --cflags --libs braxen"
pcDir=$(find "$prefix" -name braxen.pc -printf '%h\n' | head -n 1)
[ -n "$pcDir" ] || fail "no braxen.pc in the prefix"
export PKG_CONFIG_PATH=$pcDir
libdir=$(pkg-config --variable=libdir braxen)
echo "pkg-config --cflags --libs braxen: $(pkg-config --cflags --libs braxen)"
mkdir "$work/pc"
cp tests/consumer/consumer.cpp "$work/pc/main.cpp"
# The flags from pkg-config are meant to split into words.
# shellcheck disable=SC2046
(
  cd "$work/pc"
  # [guide:pkg-config]
  c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror main.cpp -o main \
    $(pkg-config --cflags --libs braxen) -Wl,-rpath,"$(pkg-config --variable=libdir braxen)"
  # [guide:end]
) || fail "consumer build with pkg-config"
"$work/pc/main" "$(pkg-config --modversion braxen)" || fail "consumer built with pkg-config"
linked=$(ldd "$work/pc/main" | awk '$1 ~ /^libbraxenu/ { print $3 }')
case "$(realpath "$linked")" in
  "$(realpath "$libdir")"/*) echo "runs with $linked" ;;
  *) fail "the pkg-config consumer runs with '$linked', not the installed library" ;;
esac

step "installed library against the build's"
installed=$libdir/libbraxenu.so
built=$build/bin/libbraxenu.so
[ "$(basename "$(realpath "$installed")")" = libbraxenu.so.1.11.0 ] ||
  fail "installed library is $(realpath "$installed"), not libbraxenu.so.1.11.0"
soname=$(readelf -d "$installed" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libbraxenu.so.1 ] || fail "SONAME is '$soname', not libbraxenu.so.1"
[ -L "$libdir/libbraxenu.so.1" ] || fail "no libbraxenu.so.1 link in $libdir"
echo "libbraxenu.so -> $(basename "$(realpath "$installed")"), SONAME $soname"
nm -D --defined-only "$built" >"$work/nm-build.txt"
nm -D --defined-only "$installed" >"$work/nm-installed.txt"
if ! diff -u "$work/nm-build.txt" "$work/nm-installed.txt"; then
  fail "nm -D of the installed libbraxenu.so differs from the build's"
fi
echo "nm -D --defined-only: $(wc -l <"$work/nm-build.txt") symbols, identical"

printf '\nrun-consumer-test: all checks passed\n'
