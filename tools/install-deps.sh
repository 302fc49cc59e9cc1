#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing braxen. Idempotent.
# Usage: tools/install-deps.sh [example|linux|windows|fuzz|bench|all]
# "example" is what building the libraries and running the example takes, and no more: the
# compiler, CMake, Ninja and nlohmann-json, which is header-only (the message catalogue's loader
# reads JSON with it on every platform). Every other leg adds the test tools; the bench leg
# adds the status libraries it is compared with and the plotting; "all" is the test command's.
set -euo pipefail

what=${1:-linux}
packages=(cmake ninja-build g++ nlohmann-json3-dev)
if [ "$what" != example ]; then
  packages+=(python3 python3-pytest python3-venv libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format clang
    pkgconf git doxygen)
fi
case "$what" in
  example | linux) ;;
  windows) packages+=(g++-mingw-w64-x86-64-posix wine64) ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  bench) packages+=(libprotobuf-dev protobuf-compiler libabsl-dev python3-matplotlib python3-protobuf) ;;
  all) packages+=(g++-mingw-w64-x86-64-posix wine64 clang libclang-rt-14-dev valgrind) ;;
  *) echo "usage: $0 [example|linux|windows|fuzz|bench|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
