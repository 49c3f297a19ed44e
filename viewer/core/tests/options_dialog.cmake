orb_test(viewer_options_dialog_test SOURCES test_options_dialog.cpp
  DEPS orb_viewer orb_testing)
