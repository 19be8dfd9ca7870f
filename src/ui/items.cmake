# The dynamic-item editors and the batch rules: kept in a library of their own
# so their tests link them without the whole window.
add_library(zov_ui_items STATIC
  ${CMAKE_CURRENT_LIST_DIR}/batch_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dynamic_item_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dynamic_item_source.cpp
)
target_include_directories(zov_ui_items PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zov_ui_items PUBLIC zov_common Qt6::Widgets)
