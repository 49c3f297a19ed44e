# Tests of the editor's behaviour without a database.
orb_test(editor_core_test
  SOURCES
    test_start.cpp
    test_key_events.cpp
    test_main_state.cpp
    test_settings.cpp
    test_texts.cpp
    test_connection.cpp
    test_grid_editor.cpp
    test_group_editor.cpp
    test_tools_dialog.cpp
    test_branch_commands.cpp
    test_route_check.cpp
  DEPS orb_editor orb_testing)
# The outside district database's reader, on Paradox tables the test writes with pxlib.
if(TARGET PkgConfig::PXLIB)
  orb_test(editor_dorvik_test
    SOURCES test_dorvik_import.cpp
    DEPS orb_editor orb_testing orb_district_db PkgConfig::PXLIB)
  # The shipped district database, as the build writes it.
  if(TARGET editor_dorvik_test)
    add_dependencies(editor_dorvik_test orb_district_tables)
    target_compile_definitions(editor_dorvik_test PRIVATE ORB_DISTRICT_DB_DIR="${CMAKE_BINARY_DIR}/DORVIK")
  endif()
endif()
