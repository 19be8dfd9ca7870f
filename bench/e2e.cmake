add_executable(e2e_bench e2e_bench.cpp)
target_link_libraries(e2e_bench PRIVATE zov_common)
target_compile_definitions(e2e_bench PRIVATE ZOV_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(e2e_bench zovtool)
