# The SAUT page and the trip-open form's archive commands, offscreen.
orb_test(viewer_analysis_forms_test QT NO_MAIN
  SOURCES qt_test_main.cpp test_analysis_forms.cpp
  DEPS orb_viewer_ui orb_trip_recording orb_testing)
