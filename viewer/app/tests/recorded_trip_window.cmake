# The main window on a trip the terminal engine recorded (needs the widgets).
if(TARGET orb_widgets AND TARGET orb_engine_trip)
  orb_test(viewer_recorded_trip_test QT NO_MAIN TIMEOUT 180
    SOURCES qt_test_main.cpp test_recorded_trip_window.cpp
    DEPS orb_viewer_ui orb_engine_trip orb_demo orb_testing)
endif()
