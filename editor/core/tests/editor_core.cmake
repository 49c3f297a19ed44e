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
    DEPS orb_editor orb_testing PkgConfig::PXLIB)
endif()
