# Tests of the editor's behaviour on an embedded database made by the test.
set(ORB_DATABASE_SQL_DIR ${CMAKE_BINARY_DIR}/ORBBD/SQL)
orb_database_test(editor_db_test
  SOURCES test_db_editor.cpp test_param_editor_db.cpp
    test_route_builder_db.cpp test_branch_files_db.cpp
    test_branch_commands_db.cpp test_route_check_db.cpp
  DEPS orb_editor orb_testing
  TIMEOUT 300)

# Two editors on a private Firebird server of the test program.
orb_database_test(editor_shared_server_test
  SOURCES test_shared_server_db.cpp
  DEPS orb_editor orb_testing
  TIMEOUT 300)
