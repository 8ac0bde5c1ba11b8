citybus_add_bench(bench_prefs_util SOURCES ${CMAKE_CURRENT_LIST_DIR}/prefs_util_bench.cpp DEPS citybus_progress citybus_core)
