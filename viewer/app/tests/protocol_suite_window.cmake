# The protocol made from the main window on a trip recorded along the demo
# line, written by the installed office suite (one suite per program: one test).
if(TARGET orb_widgets AND TARGET orb_engine_trip AND TARGET orb_office_uno)
  orb_test(viewer_protocol_suite_window_test QT NO_MAIN TIMEOUT 300
    SOURCES qt_test_main.cpp test_protocol_suite_window.cpp
    DEPS orb_viewer_ui orb_engine_trip orb_demo orb_testing)
endif()
