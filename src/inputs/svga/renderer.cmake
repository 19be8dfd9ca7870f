# The frame renderer: frames and dynamic-item mask frames drawn with QPainter.
target_sources(zov_svga PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scale_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprite_drawer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svga_drawer.cpp
)
