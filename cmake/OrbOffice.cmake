# The office suite's UNO C++ SDK as the imported target Orb::Uno.
#
# The SDK package carries the C++ runtime headers and libraries and the type
# generator, but no headers for the office API itself: they are generated from
# the suite's type libraries at build time (once per build folder). When the
# SDK or the suite is missing, Orb::Uno is not defined and ORB_HAVE_UNO is OFF;
# the code that needs the suite then builds without it.
set(ORB_UNO_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "The office suite's program folder")
set(ORB_UNO_SDK_DIR /usr/lib/libreoffice/sdk CACHE PATH "The office suite's SDK folder")

find_program(ORB_CPPUMAKER cppumaker PATHS ${ORB_UNO_SDK_DIR}/bin NO_DEFAULT_PATH)
find_path(ORB_UNO_INCLUDE_DIR cppu/macros.hxx PATHS /usr/include/libreoffice NO_DEFAULT_PATH)
find_library(ORB_UNO_CPPU uno_cppu PATHS ${ORB_UNO_SDK_DIR}/lib NO_DEFAULT_PATH)
find_library(ORB_UNO_CPPUHELPER uno_cppuhelpergcc3 PATHS ${ORB_UNO_SDK_DIR}/lib NO_DEFAULT_PATH)
find_library(ORB_UNO_SAL uno_sal PATHS ${ORB_UNO_SDK_DIR}/lib NO_DEFAULT_PATH)
find_library(ORB_UNO_SALHELPER uno_salhelpergcc3 PATHS ${ORB_UNO_SDK_DIR}/lib NO_DEFAULT_PATH)

set(ORB_HAVE_UNO OFF)
if(ORB_CPPUMAKER AND ORB_UNO_INCLUDE_DIR AND ORB_UNO_CPPU AND ORB_UNO_CPPUHELPER AND ORB_UNO_SAL
   AND ORB_UNO_SALHELPER AND EXISTS ${ORB_UNO_PROGRAM_DIR}/types.rdb
   AND EXISTS ${ORB_UNO_PROGRAM_DIR}/types/offapi.rdb)
  set(ORB_HAVE_UNO ON)
endif()

if(ORB_HAVE_UNO AND NOT TARGET Orb::Uno)
  set(ORB_UNO_GENERATED ${CMAKE_BINARY_DIR}/uno-headers)
  set(ORB_UNO_STAMP ${ORB_UNO_GENERATED}/.generated)
  if(NOT EXISTS ${ORB_UNO_STAMP})
    message(STATUS "Generating the office API headers into ${ORB_UNO_GENERATED}")
    file(MAKE_DIRECTORY ${ORB_UNO_GENERATED})
    execute_process(
      COMMAND ${ORB_CPPUMAKER} -Gc -O${ORB_UNO_GENERATED}
              ${ORB_UNO_PROGRAM_DIR}/types.rdb ${ORB_UNO_PROGRAM_DIR}/types/offapi.rdb
      RESULT_VARIABLE cppumaker_result
      OUTPUT_VARIABLE cppumaker_output ERROR_VARIABLE cppumaker_output)
    if(cppumaker_result EQUAL 0)
      file(TOUCH ${ORB_UNO_STAMP})
    else()
      message(WARNING "cppumaker failed (${cppumaker_result}): ${cppumaker_output}; building without the office suite")
      set(ORB_HAVE_UNO OFF)
    endif()
  endif()
endif()

if(ORB_HAVE_UNO AND NOT TARGET Orb::Uno)
  add_library(Orb::Uno INTERFACE IMPORTED)
  set_target_properties(Orb::Uno PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS "LINUX;UNX;GCC;CPPU_ENV=gcc3"
    INTERFACE_INCLUDE_DIRECTORIES "${ORB_UNO_INCLUDE_DIR};${ORB_UNO_GENERATED}"
    INTERFACE_LINK_LIBRARIES "${ORB_UNO_CPPUHELPER};${ORB_UNO_CPPU};${ORB_UNO_SAL};${ORB_UNO_SALHELPER}"
    INTERFACE_LINK_OPTIONS "-Wl,-rpath-link,${ORB_UNO_PROGRAM_DIR};-Wl,-rpath,${ORB_UNO_PROGRAM_DIR}")
endif()
