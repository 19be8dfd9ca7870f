add_executable(ui_items_tests
  ${CMAKE_CURRENT_LIST_DIR}/batch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_editor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_test_app.cpp
)
target_link_libraries(ui_items_tests PRIVATE zov_ui_items zov_test_support Qt6::Test)
zov_add_gtest(ui_items_tests)
# The editors and the batch run inside the real window.
target_sources(ui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/items_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/items_engine_test.cpp)
