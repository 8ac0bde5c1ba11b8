#!/usr/bin/env bash
# Installs what the build needs (Debian 12), then configures and builds citybus into build/.
# Idempotent: packages already present are skipped; as non-root it prints the apt-get line instead.
#   scripts/setup.sh [--sanitize]   (--sanitize builds into build-asan/ with ASan+UBSan)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libepoxy-dev libegl-dev libgl-dev libopengl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libbullet-dev libtweeny-dev libssl-dev openssl libcurl4-openssl-dev nlohmann-json3-dev libstb-dev
  fonts-dejavu-core ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3-aiosmtpd
  clang libclang-rt-14-dev
  ccache lld
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    "${cmd[@]}"
  else
    echo "setup: missing Debian packages. Run as root:" >&2
    echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
    exit 1
  fi
fi

build=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  extra=(-DCITYBUS_SANITIZE=ON -DCITYBUS_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
# Compiles go through ccache.
# shellcheck source=compile-cache.sh
source scripts/compile-cache.sh
toolargs=("${cache_args[@]}")
# lld links the test programs with their debug info some five times faster than the default
# linker; most of a rebuild from a warm cache is linking.
if command -v ld.lld >/dev/null; then
  toolargs+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi
jobs=$(nproc)
cmake -S . -B "$build" "${extra[@]}" "${toolargs[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
