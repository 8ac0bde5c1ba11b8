# The browser build's libraries: everything from the prefix that scripts/web-deps.sh builds from
# Debian's source packages, under the same target names the desktop build finds on the system.
if(NOT CITYBUS_WEB_PREFIX)
  message(FATAL_ERROR "CITYBUS_WEB_PREFIX must name the prefix scripts/web-deps.sh built")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${CITYBUS_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${CITYBUS_WEB_PREFIX})

function(citybus_web_target name)
  cmake_parse_arguments(A "" "" "INCLUDE;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(A_INCLUDE)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDE}")
  endif()
  if(A_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${A_LIBS}")
  endif()
  if(A_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${A_OPTIONS}")
  endif()
endfunction()

set(P ${CITYBUS_WEB_PREFIX})
# pkg-config sees the prefix only: a host library must never reach a wasm link.
set(ENV{PKG_CONFIG_LIBDIR} ${P}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
citybus_web_target(nlohmann_json::nlohmann_json INCLUDE ${P}/include)
# SDL2's own include directory goes first: emcc always puts its SDL 1.2 emulation on the path.
citybus_web_target(SDL2::SDL2 INCLUDE ${P}/include/SDL2 LIBS ${P}/lib/libSDL2.a)
# Not a system directory, so that it is searched before emcc's own (system) SDL 1.2 headers.
set_target_properties(SDL2::SDL2 PROPERTIES SYSTEM OFF)
citybus_web_target(SDL2_mixer::SDL2_mixer INCLUDE ${P}/include/SDL2 LIBS "${P}/lib/libSDL2_mixer.a;SDL2::SDL2")
citybus_web_target(OpenSSL::Crypto INCLUDE ${P}/include LIBS ${P}/lib/libcrypto.a)
citybus_web_target(PkgConfig::BULLET INCLUDE ${P}/include/bullet
  LIBS "${P}/lib/libBulletDynamics.a;${P}/lib/libBulletCollision.a;${P}/lib/libLinearMath.a")
# WebGL 2 through Emscripten's own GLES3 headers and library: no loader.
citybus_web_target(PkgConfig::EPOXY OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
set(TWEENY_INCLUDE_DIR ${P}/include)
set(STB_INCLUDE_DIR ${P}/include/stb)
set(CITYBUS_STB_LIBRARY ${P}/lib/libstb.a CACHE FILEPATH "stb's Ogg Vorbis decoder" FORCE)
set(CURL_FOUND FALSE)
if(CITYBUS_TESTS)
  citybus_web_target(GTest::gtest INCLUDE ${P}/include LIBS ${P}/lib/libgtest.a)
  citybus_web_target(GTest::gmock INCLUDE ${P}/include LIBS "${P}/lib/libgmock.a;GTest::gtest")
  include(GoogleTest)
endif()
unset(P)
