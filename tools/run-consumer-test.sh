#!/usr/bin/env bash
# Packaging test, from the current tree. Builds the default preset into a folder of its own,
# installs it into a temporary prefix and checks what is there: headers under names of their
# own only, the license, every library's file name and SONAME from the project version. Then
# builds the outside project tests/consumer (which has a tokenizer.h of its own; it raises a
# status, streams it and formats it) and runs it, four ways:
#   - find_package(braxen COMPONENTS format) on the installed prefix (never the build tree);
#   - pkg-config --cflags --libs braxen-format;
#   - add_subdirectory of this tree;
#   - FetchContent of a repository holding this tree as it is, with FIND_PACKAGE_ARGS: once
#     with the installed prefix to find, which it takes, once without, which clones and builds,
#     and once more with BRAXEN_INSTALL=ON, whose install of the component "runtime" gives a
#     prefix where the installed consumer runs with braxen's libraries beside it.
# The source-tree ways are configured with GoogleTest hidden, build nothing of braxen but its
# libraries, and their install installs the consumer only. Finally the installed
# libbraxenu.so exports exactly what the build's does.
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
  for file in bin/braxenu.dll bin/braxenformat.dll bin/keel.dll bin/velkan.dll bin/dravik.dll \
    lib/libbraxenu.dll.a lib/libbraxenformat.dll.a lib/libkeel.dll.a lib/libvelkan.dll.a \
    lib/libdravik.dll.a lib/cmake/braxen/braxenConfig.cmake \
    lib/cmake/braxen/braxenConfigVersion.cmake lib/cmake/braxen/braxenTargets.cmake \
    lib/pkgconfig/braxen.pc lib/pkgconfig/braxen-format.pc \
    include/braxen/tGenericStatusDescription.h include/braxen-testing/keel/keelTesting.h \
    include/braxen/versionRecord.h share/doc/braxen/LICENSE bin/braxen-inspect.exe; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  cmp "$build/bin/braxenu.dll" "$prefix/bin/braxenu.dll" ||
    fail "the installed braxenu.dll differs from the build's"
  echo "DLLs, import libraries and package files are there; braxenu.dll is the build's"

  step "consumer through find_package(braxen 1.11 REQUIRED COMPONENTS format), under wine"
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

# The project's version, which every file name, SONAME and package file must carry.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
major=${version%%.*}
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

step "installed headers, license and libraries of braxen $version"
# A header that declares exports is one a consumer includes.
for header in source/include/braxen/*.h; do
  if [ ! -f "$prefix/include/braxen/${header#source/include/braxen/}" ]; then
    fail "$header is public but is not installed (cmake/BraxenInstall.cmake)"
  fi
done
# The include root holds folders of braxen's own names only, so that no installed header is
# reached by a bare name such as <tokenizer.h>.
for entry in "$prefix"/include/*; do
  case "$(basename "$entry")" in
    braxen | braxen-testing | keel | velkan | dravik) [ -d "$entry" ] || fail "$entry is not a folder" ;;
    *) fail "include/$(basename "$entry") is installed at the include root" ;;
  esac
done
echo "$(find "$prefix/include" -name '*.h' | wc -l) headers in $(cd "$prefix/include" && echo *)," \
  "every public one of source/include/braxen among them"
cmp LICENSE "$prefix/share/doc/braxen/LICENSE" || fail "LICENSE is not installed in share/doc/braxen"
[ -x "$prefix/bin/braxen-inspect" ] || fail "braxen-inspect is not installed"
for library in braxenu keel velkan dravik; do
  [ -e "$prefix/lib/lib$library.so" ] || fail "lib$library.so is not installed"
done
# Every installed library, braxen's and the stand-ins'.
for link in "$prefix"/lib/lib*.so; do
  library=$(basename "$link" .so)
  library=${library#lib}
  file=$(basename "$(realpath "$link")")
  [ "$file" = "lib$library.so.$version" ] || fail "lib$library.so is $file, not lib$library.so.$version"
  soname=$(readelf -d "$prefix/lib/$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$library.so.$major" ] || fail "SONAME of $file is '$soname', not lib$library.so.$major"
  [ -L "$prefix/lib/$soname" ] || fail "no $soname link in $prefix/lib"
  echo "lib$library.so -> $file, SONAME $soname"
done
packageVersion=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/lib/cmake/braxen/braxenConfigVersion.cmake")
[ "$packageVersion" = "$version" ] || fail "braxenConfigVersion.cmake says '$packageVersion'"
pcVersion=$(sed -n 's/^Version: //p' "$prefix/lib/pkgconfig/braxen.pc")
[ "$pcVersion" = "$version" ] || fail "braxen.pc says '$pcVersion'"
grep -q "^#define BRAXEN_VERSION_TEXT \"${version}[a-z]" "$prefix/include/braxen/versionRecord.h" ||
  fail "include/braxen/versionRecord.h is not of version $version"
echo "braxenConfigVersion.cmake, braxen.pc and braxen/versionRecord.h say $version"

# configureConsumer <folder> <cmake arguments...>: configures tests/consumer into <folder>,
# with the package registries off, since they could point at a build tree.
configureConsumer() {
  local folder=$1
  shift
  cmake -S tests/consumer -B "$folder" -G Ninja \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
    "$@" >"$folder.log" 2>&1 || { cat "$folder.log"; fail "consumer configure in $folder"; }
  grep -- '-- braxen ' "$folder.log"
}

# runsWith <program> <folder>: checks that <program> runs with libbraxenu.so and
# libbraxenformat.so from <folder>.
runsWith() {
  local library linked
  for library in libbraxenu libbraxenformat; do
    linked=$(ldd "$1" | awk -v name="$library" 'index($1, name ".so") == 1 { print $3 }')
    case "$(realpath "$linked" 2>/dev/null)" in
      "$(realpath "$2")"/*) echo "runs with $linked" ;;
      *) fail "$1 runs with '$linked', not a $library.so from $2" ;;
    esac
  done
}

# fromSourceTree <folder>: checks a consumer build that took braxen from its sources. braxen's
# settings stayed on braxen's targets: the consumer compiles without braxen's visibility and
# file-name options, braxen without -Werror. It built no braxen test, example or tool: its
# only program is the consumer, in the consumer's own folder. Its install installs the
# consumer only.
fromSourceTree() {
  local folder=$1 programs commands
  commands=$(ninja -C "$folder" -t commands consumer)
  if grep -- '-o CMakeFiles/consumer.dir/' <<<"$commands" | grep -E -- '-fvisibility|-ffile-prefix-map'; then
    fail "braxen's compile options reach the consumer's target"
  fi
  if grep -- '/tokenizer.cpp' <<<"$commands" | grep -E -- '-Werror'; then
    fail "braxen is built with -Werror as a subproject"
  fi
  programs=$(find "$folder" -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print |
    while read -r file; do
      if readelf -lW "$file" 2>/dev/null | grep -q 'program interpreter'; then
        echo "${file#"$folder"/}"
      fi
    done)
  [ "$programs" = consumer ] || fail "the build in $folder made other programs: $programs"
  echo "programs built: $programs; libraries built:" \
    "$(find "$folder" -name 'lib*.so.*.*' -printf '%f\n' | sort | tr '\n' ' ')"
  cmake --install "$folder" --prefix "$folder-install" >/dev/null
  local installed
  installed=$(cd "$folder-install" && find . -type f -o -type l | sort)
  [ "$installed" = ./bin/consumer ] || fail "the consumer's install installed: $installed"
  echo "the consumer's install installs bin/consumer only"
}

step "consumer through find_package(braxen 1.11 REQUIRED COMPONENTS format)"
configureConsumer "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix"
packageDir=$(sed -n 's/^braxen_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")
case "$packageDir" in
  "$prefix"/*) echo "braxen_DIR=$packageDir" ;;
  *) fail "find_package took braxen from $packageDir, not from the prefix" ;;
esac
cmake --build "$work/cmake"
"$work/cmake/consumer" || fail "consumer built with find_package"
runsWith "$work/cmake/consumer" "$prefix"

step "consumer through pkg-config --cflags --libs braxen-format"
pcDir=$(find "$prefix" -name braxen.pc -printf '%h\n' | head -n 1)
[ -n "$pcDir" ] || fail "no braxen.pc in the prefix"
[ -f "$pcDir/braxen-format.pc" ] || fail "no braxen-format.pc beside braxen.pc"
export PKG_CONFIG_PATH=$pcDir
libdir=$(pkg-config --variable=libdir braxen)
echo "pkg-config --cflags --libs braxen-format: $(pkg-config --cflags --libs braxen-format)"
mkdir "$work/pc"
cp tests/consumer/consumer.cpp "$work/pc/main.cpp"
# The flags from pkg-config are meant to split into words. The consumer's own headers are
# searched after every -I folder, braxen's included.
# shellcheck disable=SC2046
(
  cd "$work/pc"
  export CPLUS_INCLUDE_PATH=$root/tests/consumer/include
  # [guide:pkg-config]
  c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror main.cpp -o main \
    $(pkg-config --cflags --libs braxen-format) -Wl,-rpath,"$(pkg-config --variable=libdir braxen)"
  # [guide:end]
) || fail "consumer build with pkg-config"
"$work/pc/main" "$(pkg-config --modversion braxen)" || fail "consumer built with pkg-config"
runsWith "$work/pc/main" "$libdir"

step "consumer through add_subdirectory(braxen), GoogleTest hidden"
configureConsumer "$work/sub" -DBRAXEN_CONSUMER_WAY=subdirectory -DBRAXEN_SOURCE="$root" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
cmake --build "$work/sub"
"$work/sub/consumer" || fail "consumer built with add_subdirectory"
runsWith "$work/sub/consumer" "$work/sub"
fromSourceTree "$work/sub"

step "consumer through FetchContent with FIND_PACKAGE_ARGS, from a repository of this tree"
# The repository holds the tree as it is, committed or not, without what git ignores.
mkdir "$work/repository"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$work/repository"
git -C "$work/repository" init --quiet
git -C "$work/repository" add --all
git -C "$work/repository" -c user.name=consumer -c user.email=consumer@localhost \
  commit --quiet -m "the tree under test"
tag=$(git -C "$work/repository" rev-parse HEAD)

echo "-- with the installed prefix: find_package takes it"
configureConsumer "$work/found" -DBRAXEN_CONSUMER_WAY=fetch \
  -DBRAXEN_REPOSITORY="file://$work/repository" -DBRAXEN_TAG="$tag" -DCMAKE_PREFIX_PATH="$prefix"
[ ! -e "$work/found/_deps/braxen-src" ] || fail "FetchContent cloned although the package is installed"
cmake --build "$work/found"
"$work/found/consumer" || fail "consumer built with FetchContent, package found"
runsWith "$work/found/consumer" "$prefix"

echo "-- without: FetchContent clones and builds it, GoogleTest hidden"
configureConsumer "$work/fetch" -DBRAXEN_CONSUMER_WAY=fetch \
  -DBRAXEN_REPOSITORY="file://$work/repository" -DBRAXEN_TAG="$tag" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
[ -f "$work/fetch/_deps/braxen-src/CMakeLists.txt" ] || fail "FetchContent did not clone braxen"
cmake --build "$work/fetch"
"$work/fetch/consumer" || fail "consumer built with FetchContent"
runsWith "$work/fetch/consumer" "$work/fetch"
fromSourceTree "$work/fetch"

echo "-- with BRAXEN_INSTALL=ON: its install of the component runtime holds braxen's libraries"
configureConsumer "$work/fetch-install" -DBRAXEN_CONSUMER_WAY=fetch \
  -DBRAXEN_REPOSITORY="file://$work/repository" -DBRAXEN_TAG="$tag" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DBRAXEN_INSTALL=ON
cmake --build "$work/fetch-install"
cmake --install "$work/fetch-install" --prefix "$work/fetch-prefix" --component runtime
installed=$(cd "$work/fetch-prefix" && find . -type f | sort | tr '\n' ' ')
echo "installed: $installed"
for library in braxenu braxenformat keel velkan dravik; do
  if [ ! -f "$work/fetch-prefix/lib/lib$library.so.$version" ] ||
    [ ! -L "$work/fetch-prefix/lib/lib$library.so.$major" ]; then
    fail "the runtime install has no lib$library.so.$version with its link lib$library.so.$major"
  fi
done
[ ! -e "$work/fetch-prefix/include" ] || fail "the runtime install holds headers"
rm -rf "$work/fetch-install"
"$work/fetch-prefix/bin/consumer" || fail "the installed consumer built with FetchContent"
runsWith "$work/fetch-prefix/bin/consumer" "$work/fetch-prefix/lib"

step "installed library against the build's"
installed=$libdir/libbraxenu.so
built=$build/bin/libbraxenu.so
nm -D --defined-only "$built" >"$work/nm-build.txt"
nm -D --defined-only "$installed" >"$work/nm-installed.txt"
if ! diff -u "$work/nm-build.txt" "$work/nm-installed.txt"; then
  fail "nm -D of the installed libbraxenu.so differs from the build's"
fi
echo "nm -D --defined-only: $(wc -l <"$work/nm-build.txt") symbols, identical"

printf '\nrun-consumer-test: all checks passed, four ways\n'
