orb_test(viewer_trip_preview_test SOURCES test_trip_preview.cpp
  DEPS orb_viewer orb_demo orb_testing)
