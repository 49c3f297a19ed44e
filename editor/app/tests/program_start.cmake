# orbatlas itself, started where its settings file cannot be read.
if(TARGET orbatlas)
  orb_test(editor_program_start_test SOURCES test_program_start.cpp DEPS orb_platform orb_testing)
  if(TARGET editor_program_start_test)
    add_dependencies(editor_program_start_test orbatlas)
    target_compile_definitions(editor_program_start_test PRIVATE ORBATLAS_PATH="$<TARGET_FILE:orbatlas>")
  endif()
endif()
