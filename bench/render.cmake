# A program that prints frame-time figures (it does not use Google Benchmark's runner).
citybus_add_bench(bench_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp DEPS citybus_render)
