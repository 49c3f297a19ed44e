# What an analyst reads in the main window on a trip along a route whose
# ordinates rise, jump and fall: ordinates, notation, coil sets, the
# rail-circuit and SAUT pages.
if(TARGET orb_widgets)
  orb_test(viewer_analyst_window_test QT NO_MAIN TIMEOUT 180
    SOURCES qt_test_main.cpp test_analyst_window.cpp
    DEPS orb_viewer_ui orb_loaded_trip orb_testing)
endif()
