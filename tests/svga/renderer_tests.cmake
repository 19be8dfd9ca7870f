# Tests of the frame renderer, and the reference check that compares every
# frame of the samples with the frames another player drew (run by hand).
add_library(zov_svga_render_samples STATIC ${CMAKE_CURRENT_LIST_DIR}/render_samples.cpp)
target_link_libraries(zov_svga_render_samples PUBLIC zov_svga zov_svga_test_util)

add_executable(svga_reference_check ${CMAKE_CURRENT_LIST_DIR}/svga_reference_check.cpp)
target_link_libraries(svga_reference_check PRIVATE zov_svga_render_samples)

add_executable(svga_render_tests ${CMAKE_CURRENT_LIST_DIR}/svga_drawer_test.cpp)
target_link_libraries(svga_render_tests PRIVATE zov_svga_render_samples zov_test_support)
zov_add_gtest(svga_render_tests)
