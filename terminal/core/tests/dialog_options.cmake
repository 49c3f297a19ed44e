# The options, current-ordinate and calibration dialogs' models.
orb_test(terminal_dialog_options_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_dialog_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_dialog_ordinate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_dialog_calibration_table.cpp
  DEPS orb_terminal orb_testing)
