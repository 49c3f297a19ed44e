orb_test(viewer_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_axis_helpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_display_filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_display_spectrum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_small_forms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_spectrum_page.cpp
  DEPS orb_viewer orb_testing)
orb_test(viewer_page_rules_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_page_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_captured_images.cpp
  DEPS orb_viewer orb_testing)
orb_test(viewer_maintenance_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_trip_maintenance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_marker_panel.cpp
  DEPS orb_viewer orb_testing)
orb_test(viewer_navigation_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_navigation.cpp DEPS orb_viewer orb_testing)
orb_test(viewer_trip_chart_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_trip_chart.cpp DEPS orb_viewer orb_testing)
orb_test(viewer_main_forms_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_forms.cpp DEPS orb_viewer orb_testing)
orb_test(viewer_trip_loader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_trip_loader.cpp
  DEPS orb_viewer orb_trip_recording orb_testing)
orb_test(viewer_pages_test TIMEOUT 120
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signal_pages.cpp
  DEPS orb_viewer orb_loaded_trip orb_testing)
