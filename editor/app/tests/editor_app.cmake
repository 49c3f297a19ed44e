# Qt tests of orbatlas's windows (offscreen) on an embedded database made by the test.
set(ORB_DATABASE_SQL_DIR ${CMAKE_BINARY_DIR}/ORBBD/SQL)
orb_database_test(editor_app_test
  NO_MAIN QT
  SOURCES test_main_window.cpp test_main_window_data.cpp test_main_window_ui.cpp test_bounded_close.cpp test_edit_stays_current.cpp test_window_commands.cpp test_database_files.cpp
    test_server_wait.cpp test_shared_server_window.cpp test_several_users_window.cpp test_killed_server_window.cpp test_database_failures.cpp editor_app_main.cpp
  DEPS orb_editor_ui orb_testing orb_demo
  TIMEOUT 300)
if(TARGET editor_app_test)
  set_target_properties(editor_app_test PROPERTIES AUTOMOC ON)
endif()
# The outside districts' catalogue (offscreen), on district tables the test writes with pxlib.
if(TARGET PkgConfig::PXLIB)
  orb_database_test(editor_dorvik_app_test
    NO_MAIN QT
    SOURCES test_dorvik_window.cpp editor_app_main.cpp
    DEPS orb_editor_ui orb_testing orb_district_db PkgConfig::PXLIB
    TIMEOUT 300)
  if(TARGET editor_dorvik_app_test)
    set_target_properties(editor_dorvik_app_test PROPERTIES AUTOMOC ON)
  endif()
endif()
