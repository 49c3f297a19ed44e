# The terminal engine's own records and its frame loop: settings, journal,
# calibration files, versions, capture.
file(GLOB orb_terminal_engine_tests CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/test_term_*.cpp ${CMAKE_CURRENT_LIST_DIR}/test_engine_*.cpp)
if(orb_terminal_engine_tests)
  orb_test(terminal_engine_test SOURCES ${orb_terminal_engine_tests}
    DEPS orb_terminal orb_testing orb_hostsim orb_demo $<TARGET_NAME_IF_EXISTS:orb_signals>)
endif()
if(TARGET terminal_engine_test)
  # The route tests make their databases with the database layer's scripts.
  target_compile_definitions(terminal_engine_test PRIVATE ORB_DATABASE_SQL_DIR="${CMAKE_BINARY_DIR}/ORBBD/SQL")
  add_dependencies(terminal_engine_test orb_database_sql)
endif()
