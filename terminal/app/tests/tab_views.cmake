# The live tab views over the engine, offscreen.
orb_test(terminal_tab_views_test QT NO_MAIN TIMEOUT 180
  SOURCES test_tab_views.cpp
  DEPS orb_terminal_ui orb_widgets_test_main orb_signals orb_testing orb_demo)
