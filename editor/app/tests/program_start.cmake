# orbatlas itself, started where its settings file cannot be read, and on the
# demo's database (made by orbdemodb).
if(TARGET orbatlas)
  orb_test(editor_program_start_test SOURCES test_program_start.cpp DEPS orb_database orb_platform orb_testing
           TIMEOUT 300)
  if(TARGET editor_program_start_test)
    add_dependencies(editor_program_start_test orbatlas orbdemodb orb_database_sql)
    target_compile_definitions(editor_program_start_test PRIVATE ORBATLAS_PATH="$<TARGET_FILE:orbatlas>"
      ORBDEMODB_PATH="$<TARGET_FILE:orbdemodb>" ORB_SQL_DIR="${CMAKE_BINARY_DIR}/ORBBD/SQL")
    # The outside districts' tables are written with pxlib.
    if(TARGET PkgConfig::PXLIB)
      target_link_libraries(editor_program_start_test PRIVATE orb_editor orb_district_db PkgConfig::PXLIB)
      target_compile_definitions(editor_program_start_test PRIVATE ORB_DORVIK_TABLES)
    endif()
  endif()
endif()
