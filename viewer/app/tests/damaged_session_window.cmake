# The main window on a trip whose session file is empty or damaged, its
# session's copy and results whole.
if(TARGET orb_widgets)
  orb_test(viewer_damaged_session_window_test QT NO_MAIN TIMEOUT 180
    SOURCES qt_test_main.cpp test_damaged_session_window.cpp
    DEPS orb_viewer_ui orb_loaded_trip orb_testing)
endif()
