if(TARGET orb_widgets AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/test_window_commands.cpp)
  orb_test(viewer_window_commands_test QT NO_MAIN TIMEOUT 180
    SOURCES qt_test_main.cpp test_window_commands.cpp
    DEPS orb_viewer_ui orb_null_sound orb_testing)
endif()
