# Sourced by the web scripts: the environment Debian's Emscripten needs on these machines.
# Debian ships Emscripten's library cache frozen and read-only; a private copy lets emcc add the
# system libraries it builds on first use. Set EM_FROZEN_CACHE to empty: "0" would read as true.
web_prefix=${CITYBUS_WEB_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/citybus-web}
if [ ! -d "$web_prefix/em-cache" ]; then
  mkdir -p "$web_prefix"
  cp -a /usr/share/emscripten/cache "$web_prefix/em-cache.tmp"
  mv "$web_prefix/em-cache.tmp" "$web_prefix/em-cache"
fi
export EM_CACHE=$web_prefix/em-cache
export EM_FROZEN_CACHE=
# emcc's optimiser loads acorn from Debian's node modules, not from this machine's own Node.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
