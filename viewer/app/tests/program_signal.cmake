# orbview itself, ended by a signal while its settings file cannot be written.
if(TARGET orbview)
  orb_test(viewer_program_signal_test SOURCES test_program_signal.cpp DEPS orb_platform orb_media orb_testing)
  if(TARGET viewer_program_signal_test)
    add_dependencies(viewer_program_signal_test orbview)
    target_compile_definitions(viewer_program_signal_test PRIVATE ORBVIEW_PATH="$<TARGET_FILE:orbview>")
  endif()
endif()
