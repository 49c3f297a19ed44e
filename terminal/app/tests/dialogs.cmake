# The terminal's dialogs and journal tab, opened offscreen.
if(TARGET orb_terminal_ui AND TARGET orb_widgets_test_main)
  orb_test(terminal_dialogs_qt_test QT NO_MAIN
    SOURCES test_dialogs_qt.cpp
    DEPS orb_terminal_ui orb_widgets_test_main orb_testing)
  set_target_properties(terminal_dialogs_qt_test PROPERTIES AUTOMOC ON)
endif()
