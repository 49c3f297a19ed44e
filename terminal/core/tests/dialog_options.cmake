# The options, current-ordinate and calibration dialogs' models.
orb_test(terminal_dialog_options_test
  SOURCES
    test_dialog_options.cpp
    test_dialog_ordinate.cpp
    test_dialog_calibration_table.cpp
  DEPS orb_terminal orb_testing)
