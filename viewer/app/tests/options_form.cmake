orb_test(viewer_options_form_test QT NO_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_test_main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_options_form.cpp
  DEPS orb_viewer_ui orb_testing)
