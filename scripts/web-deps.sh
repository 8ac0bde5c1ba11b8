#!/usr/bin/env bash
# Builds the browser build's libraries (SDL2, SDL2_mixer, Bullet, OpenSSL, GoogleTest) from Debian's
# source packages with Emscripten into a prefix outside the source tree, once per machine.
#   scripts/web-deps.sh            prints the prefix on its last line
# The prefix is $CITYBUS_WEB_PREFIX, else ${XDG_CACHE_HOME:-~/.cache}/citybus-web. A library whose
# stamp file is present is not rebuilt, so a second run costs a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

prefix=${CITYBUS_WEB_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/citybus-web}
src=$prefix/src
mkdir -p "$prefix" "$src"
jobs=$(nproc)

packages=(emscripten nodejs chromium dpkg-dev xz-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "web-deps: missing Debian packages. Run as root:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "web-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# shellcheck source=web-env.sh
source "$root/scripts/web-env.sh"

# Source packages need a deb-src entry mirroring the machine's own binary sources.
have_sources() { apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2'; }
if ! have_sources; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "web-deps: Debian source packages are not configured (a deb-src entry is needed; run as root)" >&2
    exit 1
  fi
  list=/etc/apt/sources.list.d/citybus-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$list"
  else
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' > "$list"
  fi
  apt-get update -qq
fi

# fetch PACKAGE [VERSIONS...]: unpacks the source once into $src/PACKAGE; versions are tried newest
# first because the mirror may no longer hold the newest one.
fetch() {
  local pkg=$1; shift
  [ -d "$src/$pkg" ] && return 0
  local tmp; tmp=$(mktemp -d "$src/.fetch-$pkg.XXXXXX")
  local versions=("$@")
  ((${#versions[@]})) || mapfile -t versions < <(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p')
  local ok=
  for v in "${versions[@]}"; do
    if (cd "$tmp" && apt-get source -qq --download-only "$pkg=$v" >/dev/null 2>&1); then ok=$v; break; fi
  done
  [ -n "$ok" ] || { echo "web-deps: could not fetch the source of $pkg" >&2; exit 1; }
  (cd "$tmp" && dpkg-source -x --no-check ./*.dsc unpacked >/dev/null)
  mv "$tmp/unpacked" "$src/$pkg"
  rm -rf "$tmp"
}

stamp() { [ -f "$prefix/.built-$1" ]; }
done_stamp() { touch "$prefix/.built-$1"; echo "web-deps: $1 built"; }

cmake_dep() { # name srcdir args...
  local name=$1 dir=$2; shift 2
  emcmake cmake -S "$dir" -B "$prefix/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$prefix/build/$name" -j "$jobs" >/dev/null
  cmake --install "$prefix/build/$name" >/dev/null
}

if ! stamp sdl2; then
  fetch libsdl2
  cmake_dep sdl2 "$src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF -DSDL_TEST=OFF
  done_stamp sdl2
fi

if ! stamp sdl2-mixer-nocodecs; then
  fetch libsdl2-mixer
  # The game decodes its clips itself (WAV through SDL, Ogg Vorbis through stb_vorbis, as on the
  # desktop) and hands the mixer plain samples: no codec of the mixer's own is needed.
  cmake_dep sdl2-mixer "$src/libsdl2-mixer" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_CMD=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  done_stamp sdl2-mixer-nocodecs
fi

if ! stamp bullet; then
  fetch bullet
  # Single precision, as Debian's own build, so both builds simulate with the same scalar type.
  cmake_dep bullet "$src/bullet" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_DOUBLE_PRECISION=OFF
  done_stamp bullet
fi

if ! stamp openssl; then
  fetch openssl
  b=$prefix/build/openssl
  rm -rf "$b"; cp -a "$src/openssl" "$b"
  (cd "$b" && emconfigure ./Configure linux-generic32 no-asm no-threads no-shared no-dso no-engine \
      no-afalgeng no-ui-console no-sock no-secure-memory no-tests --prefix="$prefix" \
      --libdir=lib --cross-compile-prefix= >/dev/null &&
    emmake make -j "$jobs" build_libs >/dev/null && emmake make install_dev >/dev/null)
  done_stamp openssl
fi

if ! stamp googletest; then
  fetch googletest
  cmake_dep googletest "$src/googletest" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON
  done_stamp googletest
fi

if ! stamp headers-stb; then
  # Header-only libraries come from the machine's own Debian packages, the versions the desktop
  # build uses; stb's Ogg Vorbis decoder, a library on Debian, is compiled from the same header.
  for p in nlohmann-json3-dev libtweeny-dev libstb-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      { echo "web-deps: $p is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
  mkdir -p "$prefix/include"
  cp -a /usr/include/nlohmann /usr/include/tweeny /usr/include/stb "$prefix/include/"
  b=$prefix/build/stb; mkdir -p "$b"
  printf '#include <stb/stb_vorbis.h>\n' > "$b/stb_vorbis.c"
  emcc -O2 -c "$b/stb_vorbis.c" -I"$prefix/include" -o "$b/stb_vorbis.o"
  emar rcs "$prefix/lib/libstb.a" "$b/stb_vorbis.o"
  done_stamp headers-stb
fi

echo "$prefix"
