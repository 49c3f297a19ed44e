# The options and current-ordinate dialogs' models.
orb_test(terminal_dialog_options_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_dialog_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_dialog_ordinate.cpp
  DEPS orb_terminal)
