orb_test(viewer_forms_test QT NO_MAIN
  SOURCES qt_test_main.cpp test_forms.cpp
  DEPS orb_viewer_ui orb_demo orb_testing)
if(TARGET orb_widgets AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp)
  orb_test(viewer_main_window_test QT NO_MAIN TIMEOUT 180
    SOURCES qt_test_main.cpp test_main_window.cpp
    DEPS orb_viewer_ui orb_testing)
endif()
if(TARGET orb_widgets AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/test_signal_pages_window.cpp)
  orb_test(viewer_signal_pages_window_test QT NO_MAIN TIMEOUT 180
    SOURCES qt_test_main.cpp test_signal_pages_window.cpp
    DEPS orb_viewer_ui orb_loaded_trip orb_testing)
endif()
