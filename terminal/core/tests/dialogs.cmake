# The dialogs' models.
orb_test(terminal_dialogs_test
  SOURCES
    test_dialogs.cpp
    test_dialogs_calibration.cpp
  DEPS orb_terminal)
