#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing braxen. Idempotent.
# Usage: tools/install-deps.sh [linux|windows|fuzz|bench|all]
# nlohmann-json is header-only: the message catalogue's loader reads JSON with it on every
# platform. The bench leg adds the status libraries it is compared with and the plotting.
set -euo pipefail

what=${1:-linux}
packages=(cmake ninja-build g++ python3 libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev clang-format clang)
case "$what" in
  linux) ;;
  windows) packages+=(g++-mingw-w64-x86-64-posix wine64) ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  bench) packages+=(libprotobuf-dev protobuf-compiler libabsl-dev python3-matplotlib) ;;
  all) packages+=(g++-mingw-w64-x86-64-posix wine64 clang libclang-rt-14-dev valgrind) ;;
  *) echo "usage: $0 [linux|windows|fuzz|bench|all]" >&2; exit 2 ;;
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
