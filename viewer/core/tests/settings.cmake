orb_test(viewer_settings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_viewer_settings.cpp DEPS orb_viewer orb_testing)
