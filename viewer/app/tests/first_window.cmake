# The main window's first show: the trip-open form alone, the signal pages
# made when first needed and then shown as if made with the window.
if(TARGET orb_widgets)
  orb_test(viewer_first_window_test QT NO_MAIN TIMEOUT 120
    SOURCES qt_test_main.cpp test_first_window.cpp
    DEPS orb_viewer_ui orb_testing)
endif()
