orb_test(viewer_help_test SOURCES test_help_launcher.cpp DEPS orb_viewer orb_testing)
