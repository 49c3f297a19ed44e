# What the main window shows belongs to the place and the unit it claims:
# values read from the window compared with the loaded trip's records.
if(TARGET orb_widgets)
  orb_test(viewer_shown_values_window_test QT NO_MAIN TIMEOUT 300
    SOURCES qt_test_main.cpp test_shown_values_window.cpp shown_values_protocol.cpp
    DEPS orb_viewer_ui orb_loaded_trip orb_testing)
endif()
# The other coil set of the demo trip the terminal engine recorded.
if(TARGET orb_widgets AND TARGET orb_engine_trip)
  orb_test(viewer_coil_set_window_test QT NO_MAIN TIMEOUT 180
    SOURCES qt_test_main.cpp test_coil_set_window.cpp
    DEPS orb_viewer_ui orb_engine_trip orb_demo orb_testing)
  # What orbtrip-dump reads from the same trip (the program is made in tools/).
  if(TARGET viewer_coil_set_window_test)
    add_dependencies(viewer_coil_set_window_test orbtrip-dump)
    target_compile_definitions(viewer_coil_set_window_test PRIVATE ORBTRIP_DUMP="$<TARGET_FILE:orbtrip-dump>")
  endif()
endif()
