# The dialogs' models.
orb_test(terminal_dialogs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_dialogs_calibration.cpp
  DEPS orb_terminal)
