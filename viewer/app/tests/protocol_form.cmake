orb_test(viewer_protocol_form_test QT NO_MAIN
  SOURCES qt_test_main.cpp test_protocol_form.cpp
  DEPS orb_viewer_ui orb_reports orb_testing)
