# Sourced by scripts/setup.sh and scripts/web.sh from the checkout's root: sets `cache_args` to the
# CMake options that send every compile through ccache when it is installed. Its cache lives
# outside the tree (~/.cache/ccache unless CCACHE_DIR says otherwise), so a new clone of the same
# sources rebuilds in a fraction of the time. Paths under the checkout are hashed relative to it and
# the working directory is left out of the hash: a clone at another path hits the objects of the
# last one.
cache_args=()
if command -v ccache >/dev/null; then
  launch="/usr/bin/env;CCACHE_BASEDIR=$(pwd);CCACHE_NOHASHDIR=1;ccache"
  cache_args=("-DCMAKE_C_COMPILER_LAUNCHER=$launch" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launch")
fi
