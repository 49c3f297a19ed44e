# The terminal's small helper routines.
orb_test(terminal_helpers_test
  SOURCES test_terminal_helpers.cpp
  DEPS orb_terminal orb_testing)
