# The live tabs' models and the code evaluation.
orb_test(terminal_tabs_test
  SOURCES
    test_tabs_code_eval.cpp
    test_tabs_als.cpp
    test_tabs_trc.cpp
    test_tabs_saut.cpp
    test_tabs_joints.cpp
    test_tabs_spectrum.cpp
    test_tabs_markers.cpp
    test_tabs_chart.cpp
    test_tabs_live.cpp
  DEPS orb_terminal orb_signals orb_null_sound orb_testing)
