# The viewer as its user meets it on the junction trip, read from the window
# and compared with orbtrip-dump --points of the same trip (the program is
# made in tools/, after this folder).
if(TARGET orb_widgets AND EXISTS ${CMAKE_SOURCE_DIR}/tools/tripdump/CMakeLists.txt)
  orb_test(viewer_in_use_window_test QT NO_MAIN TIMEOUT 300
    SOURCES qt_test_main.cpp test_in_use_window.cpp
    DEPS orb_viewer_ui orb_loaded_trip orb_testing)
  if(TARGET viewer_in_use_window_test)
    add_dependencies(viewer_in_use_window_test orbtrip-dump)
    target_compile_definitions(viewer_in_use_window_test PRIVATE ORBTRIP_DUMP="$<TARGET_FILE:orbtrip-dump>")
  endif()
endif()
