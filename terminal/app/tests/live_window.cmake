# The terminal's window with its live tabs, dialogs and devices, offscreen,
# over the simulator on loopback.
if(TARGET orb_terminal_ui)
  orb_test(terminal_live_window_test QT NO_MAIN TIMEOUT 240
    SOURCES test_live_window.cpp
    DEPS orb_terminal_ui orb_widgets_test_main orb_testing orb_hostsim orb_demo)
endif()
