orb_test(viewer_options_form_test QT NO_MAIN
  SOURCES qt_test_main.cpp test_options_form.cpp
  DEPS orb_viewer_ui orb_testing)
