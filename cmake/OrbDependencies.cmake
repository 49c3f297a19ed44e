# Every outside library ORB uses, as imported targets. The packages come from
# scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(ORB_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORB_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Firebird 3 client: no pkg-config or CMake package.
find_path(FIREBIRD_INCLUDE_DIR ibase.h PATH_SUFFIXES firebird)
find_library(FIREBIRD_CLIENT_LIBRARY fbclient)
if(FIREBIRD_INCLUDE_DIR AND FIREBIRD_CLIENT_LIBRARY)
  add_library(Firebird::fbclient UNKNOWN IMPORTED)
  set_target_properties(Firebird::fbclient PROPERTIES
    IMPORTED_LOCATION ${FIREBIRD_CLIENT_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FIREBIRD_INCLUDE_DIR})
endif()

pkg_check_modules(PCRE2 IMPORTED_TARGET libpcre2-8)
pkg_check_modules(PORTAUDIO IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(PXLIB IMPORTED_TARGET pxlib)
pkg_check_modules(FFTW3 IMPORTED_TARGET fftw3)
find_package(libzip CONFIG)
find_package(Qt6 COMPONENTS Core Gui Widgets PrintSupport)
find_package(QCustomPlotQt6 CONFIG)
# The office suite's UNO SDK (generated headers, libraries): its own module.
include(OrbOffice OPTIONAL)
