# The terminal's window while its database server does not answer: a private
# Firebird server on loopback, stopped under the start and a route choice.
set(ORB_DATABASE_SQL_DIR ${CMAKE_BINARY_DIR}/ORBBD/SQL)
if(TARGET orb_terminal_ui AND TARGET orb_widgets_test_main)
  orb_database_test(terminal_server_wait_window_test QT NO_MAIN TIMEOUT 180
    SOURCES test_server_wait_window.cpp
    DEPS orb_terminal_ui orb_widgets_test_main orb_testing orb_hostsim orb_demo)
endif()
