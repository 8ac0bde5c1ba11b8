citybus_add_bench(bench_physics SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp DEPS citybus_vehicle)
# A program printing the bus's handling figures (no Google Benchmark loop).
add_executable(bench_bus_handling ${CMAKE_CURRENT_LIST_DIR}/bus_handling.cpp)
target_link_libraries(bench_bus_handling PRIVATE citybus_vehicle citybus_garage nlohmann_json::nlohmann_json citybus_options)
target_include_directories(bench_bus_handling PRIVATE ${PROJECT_BINARY_DIR}/generated)
