orb_test(viewer_saut_view_test SOURCES test_saut_view.cpp DEPS orb_viewer orb_testing)
