# The live tabs' models and the code evaluation.
orb_test(terminal_tabs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_code_eval.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_als.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_trc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_saut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_joints.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_spectrum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_markers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_chart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tabs_live.cpp
  DEPS orb_terminal orb_signals orb_testing)
