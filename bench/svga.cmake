# Frame rendering throughput of SVGA movies (not a test: run it by hand).
add_executable(svga_bench ${CMAKE_CURRENT_LIST_DIR}/svga_bench.cpp)
target_link_libraries(svga_bench PRIVATE zov_svga_render_samples)
target_compile_definitions(svga_bench PRIVATE ZOV_SVGA_SAMPLES="${PROJECT_SOURCE_DIR}/tests/fixtures/svga")
