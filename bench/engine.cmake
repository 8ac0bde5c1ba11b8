citybus_add_bench(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp DEPS citybus_core)
