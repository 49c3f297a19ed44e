# orb_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#   A folder's library. The include root is the source root, so headers are
#   included as "platform/format.h", "model/rail_objects.h", ...
function(orb_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# orb_test(<name> SOURCES ... [DEPS ...] [ENV ...] [QT])
#   One GoogleTest executable; its cases are discovered into CTest. The cases
#   of each program run with its own home (the settings Qt's file dialogs keep
#   included) and runtime folder, Qt offscreen, and its own Firebird lock
#   folder; none of them writes into the home of the user who runs the tests.
function(orb_test name)
  if(NOT ORB_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT;NO_MAIN" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  # A source named relative to the list file that adds the test (a folder's
  # CMakeLists.txt, or a tests/*.cmake beside its test sources).
  set(sources "")
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE ${source} AND NOT source MATCHES "^\\$<")
      set(source ${CMAKE_CURRENT_LIST_DIR}/${source})
    endif()
    list(APPEND sources ${source})
  endforeach()
  add_executable(${name} ${sources})
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # A sanitized program runs several times slower: its bound grows with it.
  if(ORB_SANITIZE OR ORB_SANITIZE_THREAD)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
  endif()
  set(run_dir ${CMAKE_BINARY_DIR}/test-run/${name})
  file(MAKE_DIRECTORY ${run_dir}/runtime ${run_dir}/home)
  file(CHMOD ${run_dir}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${run_dir}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    DISCOVERY_EXTRA_ARGS "")
  # The discovered cases' properties pass through several list expansions,
  # which split an environment of more than one variable; the environment is
  # set on the discovered list afterwards, from a file CTest reads after the
  # one discovery writes.
  set(env "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${run_dir}/runtime" "HOME=${run_dir}/home"
          "XDG_CONFIG_HOME=${run_dir}/home/.config" "XDG_DATA_HOME=${run_dir}/home/.local/share"
          "XDG_CACHE_HOME=${run_dir}/home/.cache" "FIREBIRD_LOCK=${run_dir}/fblock"
          "ORB_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${ARG_ENV})
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file}
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# orb_unit_tests(<prefix> UNITS <unit>... DEPS ... [PARTS])
#   One test program per unit of the calling folder that has tests:
#   <prefix>_<unit>_test made of tests/test_<unit>.cpp (with PARTS also of
#   tests/test_<unit>_*.cpp, the unit's tests split by job).
function(orb_unit_tests prefix)
  cmake_parse_arguments(ARG "PARTS" "" "UNITS;DEPS" ${ARGN})
  foreach(unit IN LISTS ARG_UNITS)
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_${unit}.cpp)
    if(ARG_PARTS)
      list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_${unit}_*.cpp)
    endif()
    file(GLOB unit_tests CONFIGURE_DEPENDS ${patterns})
    if(unit_tests)
      list(SORT unit_tests)
      orb_test(${prefix}_${unit}_test SOURCES ${unit_tests} DEPS ${ARG_DEPS})
    endif()
  endforeach()
endfunction()

# orb_include_test_lists()
#   Each tests/*.cmake of the calling folder adds its tests, in name order, in
#   the folder's own scope.
macro(orb_include_test_lists)
  file(GLOB _orb_test_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cmake)
  list(SORT _orb_test_lists)
  foreach(_orb_test_list IN LISTS _orb_test_lists)
    include(${_orb_test_list})
  endforeach()
endmacro()

# orb_add_subfolders()
#   Each sub-folder of the calling folder with a CMakeLists.txt, in name order.
function(orb_add_subfolders)
  file(GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT subdirs)
  foreach(dir IN LISTS subdirs)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# orb_bench(<name> SOURCES ... [DEPS ...])
#   A Google Benchmark program; built with the project, run by hand.
function(orb_bench name)
  if(NOT ORB_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# orb_program_folder(<program> UI <window-library> DEPS ...)
#   A program's window folder: every .cpp of it but main.cpp goes into the
#   window library (the Qt tests link it, AUTOMOC on), main.cpp makes the
#   program over that library, and each tests/*.cmake of the folder adds tests
#   (included in name order, in the folder's own scope).
macro(orb_program_folder program)
  cmake_parse_arguments(_orb_pf "" "UI" "DEPS" ${ARGN})
  file(GLOB _orb_pf_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM _orb_pf_sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  if(_orb_pf_sources)
    orb_library(${_orb_pf_UI} SOURCES ${_orb_pf_sources} DEPS ${_orb_pf_DEPS})
    set_target_properties(${_orb_pf_UI} PROPERTIES AUTOMOC ON)
  endif()
  if(TARGET ${_orb_pf_UI} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    add_executable(${program} main.cpp)
    target_link_libraries(${program} PRIVATE ${_orb_pf_UI})
    set_target_properties(${program} PROPERTIES AUTOMOC ON)
  endif()
  orb_include_test_lists()
endmacro()
