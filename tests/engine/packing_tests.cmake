list(APPEND ZOV_ENGINE_TEST_SOURCES
  bilinear_scaler_test.cpp
  common_arg_tool_test.cpp
  frame_packer_test.cpp
  get_mask_frame_test.cpp
  image_util_test.cpp
  packing_test_util.cpp
  png_cache_test.cpp
  png_resizer_test.cpp
)
