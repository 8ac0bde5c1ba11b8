# One options target carries warnings and sanitizers; every citybus target links it privately.
add_library(citybus_options INTERFACE)
target_compile_options(citybus_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(EMSCRIPTEN)
  # The engine catches what escapes a component; a routine's resume needs it too (see web-notes).
  target_compile_options(citybus_options INTERFACE -fexceptions -Wno-deprecated-experimental-coroutine)
  target_link_options(citybus_options INTERFACE -fexceptions)
endif()
if(CITYBUS_SANITIZE)
  # A sanitized Debug build compiles at -O1, not -O0: the game's own code runs some five times
  # faster under the checks (the sanitized suite plays whole levels), the checks stay, and frame
  # pointers keep the reports' stacks whole.
  target_compile_options(citybus_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                         $<$<CONFIG:Debug>:-O1>)
  target_link_options(citybus_options INTERFACE -fsanitize=address,undefined)
endif()

# The source and build paths for tests and benchmarks, as a header in the build tree.
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_paths.h.in ${PROJECT_BINARY_DIR}/generated/build_paths.h @ONLY)

# citybus_add_library(name SOURCES ... DEPS ... [PRIVATE_DEPS ...])
function(citybus_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE citybus_options ${A_PRIVATE_DEPS})
endfunction()

# citybus_add_test(name SOURCES ... DEPS ... [GL]): one GoogleTest program, its cases discovered by
# CTest. GL marks programs that open a real OpenGL context: Mesa's driver is loaded and unloaded
# with dlopen and leaves allocations that LeakSanitizer can neither attribute nor suppress, so leak
# detection is off for them (address and undefined-behaviour checks stay on).
function(citybus_add_test name)
  cmake_parse_arguments(A "GL" "" "SOURCES;DEPS" ${ARGN})
  # Under node (the browser build's tests) there is no window: programs that need GL are defined
  # (so that their CMake lines still apply) but neither built nor run.
  if(EMSCRIPTEN AND A_GL)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} citybus_testing GTest::gtest GTest::gmock citybus_options)
  target_include_directories(${name} PRIVATE ${PROJECT_BINARY_DIR}/generated)
  if(A_GL)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/no_leak_check.cpp)
  endif()
  if(EMSCRIPTEN)
    # node with the real file system, so the tests read the source tree's assets as they do natively.
    # Linked at -O1: the objects are the optimised ones the game links, but the whole-program
    # passes emcc runs at -O3 (wasm-opt, the JS optimiser) cost some forty seconds per program
    # and buy a test nothing; the game's own page is still linked at -O3.
    target_link_options(${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                        -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=67108864 -O1)
  endif()
  # scripts/test.sh exports the SDL drivers for every test; this keeps a bare ctest run silent too.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endfunction()

# citybus_add_bench(name SOURCES ... DEPS ...)
function(citybus_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark citybus_options)
  target_include_directories(${name} PRIVATE ${PROJECT_BINARY_DIR}/generated)
endfunction()
