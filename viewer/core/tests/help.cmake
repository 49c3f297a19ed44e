orb_test(viewer_help_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_help_launcher.cpp DEPS orb_viewer orb_testing)
