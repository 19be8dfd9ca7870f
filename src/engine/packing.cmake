list(APPEND ZOV_ENGINE_SOURCES
  bilinear_scaler.cpp
  common_arg_tool.cpp
  frame_packer.cpp
  get_mask_frame.cpp
  parallel_for.cpp
  png_cache.cpp
  png_resizer.cpp
)
