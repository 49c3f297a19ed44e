# The main window's pages, trip chart, tool bar and trip-open form as an
# analyst meets them at both screen sizes: marks, labels, frames, colours,
# the wheel and the texts of Qt's own dialogs.
if(TARGET orb_widgets)
  orb_test(viewer_parts_window_test QT NO_MAIN TIMEOUT 300
    SOURCES qt_test_main.cpp test_parts_window.cpp
    DEPS orb_viewer_ui orb_loaded_trip orb_testing)
endif()
