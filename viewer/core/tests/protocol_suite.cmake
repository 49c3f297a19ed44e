# The protocol of a trip recorded along the demo line, written by the installed office suite: one
# suite per program, so the program runs as one test, labelled "office".
if(TARGET orb_office_uno AND ORB_BUILD_TESTS)
  add_executable(viewer_protocol_suite_test ${CMAKE_CURRENT_LIST_DIR}/test_protocol_suite.cpp)
  target_link_libraries(viewer_protocol_suite_test PRIVATE orb_viewer orb_office_uno orb_engine_trip orb_demo orb_testing
                        GTest::gtest GTest::gtest_main)
  target_include_directories(viewer_protocol_suite_test PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME viewer_protocol_suite_test COMMAND viewer_protocol_suite_test)
  set_tests_properties(viewer_protocol_suite_test PROPERTIES LABELS office TIMEOUT 400
                       ENVIRONMENT "ORB_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  # The demo's way to the protocol, orbview-summary, also told to end while its suite runs.
  add_dependencies(viewer_protocol_suite_test orbview-summary)
  target_compile_definitions(viewer_protocol_suite_test PRIVATE ORB_VIEW_SUMMARY="$<TARGET_FILE:orbview-summary>")
endif()
