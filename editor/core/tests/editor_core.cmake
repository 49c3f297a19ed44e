# Tests of the editor's behaviour without a database.
orb_test(editor_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_key_events.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_main_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_texts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_grid_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_group_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tools_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_branch_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_route_check.cpp
  DEPS orb_editor orb_testing)
# The outside district database's reader, on Paradox tables the test writes with pxlib.
if(TARGET PkgConfig::PXLIB)
  orb_test(editor_dorvik_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dorvik_import.cpp
    DEPS orb_editor orb_testing PkgConfig::PXLIB)
endif()
