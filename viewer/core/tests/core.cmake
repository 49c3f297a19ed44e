orb_test(viewer_core_test
  SOURCES
    test_axis_helpers.cpp
    test_display_filter.cpp
    test_display_spectrum.cpp
    test_small_forms.cpp
    test_spectrum_page.cpp
  DEPS orb_viewer orb_testing)
orb_test(viewer_page_rules_test
  SOURCES
    test_page_rules.cpp
    test_captured_images.cpp
  DEPS orb_viewer orb_testing)
orb_test(viewer_maintenance_test
  SOURCES
    test_trip_maintenance.cpp
    test_marker_panel.cpp
  DEPS orb_viewer orb_null_sound orb_testing)
orb_test(viewer_navigation_test SOURCES test_navigation.cpp DEPS orb_viewer orb_testing)
orb_test(viewer_trip_chart_test SOURCES test_trip_chart.cpp DEPS orb_viewer orb_testing)
orb_test(viewer_main_forms_test SOURCES test_main_forms.cpp DEPS orb_viewer orb_testing)
orb_test(viewer_trip_loader_test SOURCES test_trip_loader.cpp
  DEPS orb_viewer orb_trip_recording orb_testing)
orb_test(viewer_pages_test TIMEOUT 120
  SOURCES test_signal_pages.cpp
  DEPS orb_viewer orb_loaded_trip orb_testing)
