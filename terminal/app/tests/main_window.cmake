# The terminal's main window, offscreen, over the engine and the
# measuring-computer simulator on loopback.
if(TARGET orb_terminal_ui)
  orb_test(terminal_main_window_test QT NO_MAIN TIMEOUT 180
    SOURCES test_main_window.cpp
    DEPS orb_terminal_ui orb_testing orb_hostsim orb_demo)
  # The second-start test runs the program itself.
  if(TARGET terminal_main_window_test)
    add_dependencies(terminal_main_window_test orbrecorder)
    target_compile_definitions(terminal_main_window_test PRIVATE ORBRECORDER_PATH="$<TARGET_FILE:orbrecorder>")
  endif()
endif()
# What the operator does during a trip, through the whole window offscreen.
if(TARGET orb_terminal_ui)
  orb_test(terminal_operator_window_test QT NO_MAIN TIMEOUT 300
    SOURCES test_operator_main_window.cpp test_operator_tabs.cpp test_operator_dialogs.cpp
            test_operator_trip_params.cpp
    DEPS orb_terminal_ui orb_widgets_test_main orb_testing orb_hostsim orb_demo)
endif()
