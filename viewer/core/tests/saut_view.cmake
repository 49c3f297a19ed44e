orb_test(viewer_saut_view_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_saut_view.cpp DEPS orb_viewer orb_testing)
