# The route parts of the terminal's main window over a database route of the
# demo line: the catalogue's combo boxes, the scheme, its scale and the
# drawer settings.
set(ORB_DATABASE_SQL_DIR ${CMAKE_BINARY_DIR}/ORBBD/SQL)
if(TARGET orb_terminal_ui AND TARGET orb_widgets_test_main)
  orb_database_test(terminal_route_window_test QT NO_MAIN
    SOURCES test_route_window.cpp
    DEPS orb_terminal_ui orb_widgets_test_main orb_testing orb_hostsim orb_demo)
  if(TARGET terminal_route_window_test)
    set_target_properties(terminal_route_window_test PROPERTIES AUTOMOC ON)
  endif()
endif()

# A trip along the demo line's database route recorded in the window against
# the simulator on loopback.
if(TARGET orb_terminal_ui AND TARGET orb_widgets_test_main)
  orb_database_test(terminal_route_trip_window_test QT NO_MAIN TIMEOUT 240
    SOURCES test_route_trip_window.cpp
    DEPS orb_terminal_ui orb_widgets_test_main orb_testing orb_hostsim orb_demo)
endif()
