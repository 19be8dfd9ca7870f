# The dynamic-item editors and the batch run: their rules, their widgets, and
# both inside the real window, with fakes and with the real engine.
target_sources(ui_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/batch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_editor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/items_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/items_window_test.cpp
)
