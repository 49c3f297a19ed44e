# What `cmake --install build --prefix PREFIX` installs, and the Debian
# package of the same (`cd build && cpack -G DEB`):
#   bin/       orbrecorder orbview orbatlas orbview-summary orbtrip-dump orbhostsim
#   sbin/      orbcontent-install (puts the content module into a Firebird server's plugins/udr)
#   lib/orb/   liborb_content.so, the database's content procedures
#   share/orb/ORBBD/SQL   the database's scripts
#   share/orb/Help        the user manual
#   share/orb/DORVIK      the district database to import from (orbatlas --dorvikpath)
#   share/applications, share/icons/hicolor/scalable/apps   the windowed programs' menu entries
# An installed program finds share/orb from its own place (platform/install_paths.h).
include(GNUInstallDirs)

set(orb_installed_programs orbrecorder orbview orbatlas orbview-summary orbtrip-dump orbhostsim)
foreach(program IN LISTS orb_installed_programs)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

set(ORB_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/orb)
set(ORB_INSTALL_LIBDIR lib/orb)

# The scripts the tools run (not what they assemble beside them in a build tree).
install(DIRECTORY ${CMAKE_BINARY_DIR}/ORBBD/SQL/ DESTINATION ${ORB_INSTALL_DATADIR}/ORBBD/SQL COMPONENT programs
        FILES_MATCHING PATTERN "create_empty_orbbd.sql" PATTERN "update_server_code.sql" PATTERN "update_v*.sql"
        PATTERN "extract_from_bd.sql" PATTERN "load_to_bd.sql")

if(ORB_DISTRICT_DB_DIR)
  install(DIRECTORY ${ORB_DISTRICT_DB_DIR}/ DESTINATION ${ORB_INSTALL_DATADIR}/DORVIK COMPONENT programs)
endif()

if(ORB_HELP_DIR)
  install(FILES ${ORB_HELP_DIR}/orb-manual.qhc ${ORB_HELP_DIR}/orb-manual.qch
          DESTINATION ${ORB_INSTALL_DATADIR}/Help COMPONENT programs)
endif()

if(TARGET orb_content)
  if(ORB_SANITIZE OR ORB_SANITIZE_THREAD)
    install(IMPORTED_RUNTIME_ARTIFACTS orb_content LIBRARY DESTINATION ${ORB_INSTALL_LIBDIR} COMPONENT programs)
  else()
    install(TARGETS orb_content LIBRARY DESTINATION ${ORB_INSTALL_LIBDIR} COMPONENT programs)
  endif()
  set(ORB_INSTALL_LIBDIR_RELATIVE ${ORB_INSTALL_LIBDIR})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/orbcontent-install.in ${CMAKE_BINARY_DIR}/packaging/orbcontent-install
                 @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/orbcontent-install DESTINATION ${CMAKE_INSTALL_SBINDIR}
          COMPONENT programs)
endif()

# A Firebird server of this machine (Debian's) loads the content procedures
# from its own plugins/udr folder: the package carries the module there as a
# file of its own, which dpkg replaces and removes with the package; nothing
# else writes that folder (the programs load the module of their own
# installation, a build tree's programs the build tree's). An install into
# another prefix puts it under that prefix, where no server looks.
if(TARGET orb_content)
  file(RELATIVE_PATH orb_udr_relative /usr ${ORB_FIREBIRD_UDR_DIR})
  if(ORB_SANITIZE OR ORB_SANITIZE_THREAD)
    install(IMPORTED_RUNTIME_ARTIFACTS orb_content LIBRARY DESTINATION ${orb_udr_relative} COMPONENT programs)
  else()
    install(TARGETS orb_content LIBRARY DESTINATION ${orb_udr_relative} COMPONENT programs)
  endif()
endif()

foreach(program orbrecorder orbview orbatlas)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
          COMPONENT programs)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT programs)
endforeach()

# ---- manual pages: each program's from the text its --help prints (the
# windowed viewer and editor, which take no --help, from packaging/man), and
# the package's documents.
set(orb_man_pages)
function(orb_man_page name summary section)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.${section}.gz)
  if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/man/${name}.txt)
    set(source cat ${CMAKE_SOURCE_DIR}/packaging/man/${name}.txt)
    set(depends ${CMAKE_SOURCE_DIR}/packaging/man/${name}.txt)
  elseif(TARGET ${name})
    set(source $<TARGET_FILE:${name}> --help)
    set(depends ${name})
  elseif(name STREQUAL "orbcontent-install")
    set(source sh ${CMAKE_BINARY_DIR}/packaging/orbcontent-install --help)
    set(depends ${CMAKE_BINARY_DIR}/packaging/orbcontent-install)
  else()
    return()
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${source} > ${CMAKE_BINARY_DIR}/man/${name}.help
    COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/make-manpage ${name} ${PROJECT_VERSION} "${summary}" ${section}
            < ${CMAKE_BINARY_DIR}/man/${name}.help > ${CMAKE_BINARY_DIR}/man/${name}.${section}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${name}.${section}
    DEPENDS ${depends} ${CMAKE_SOURCE_DIR}/packaging/make-manpage
    COMMENT "Manual page of ${name}" VERBATIM)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT programs)
  set(orb_man_pages ${orb_man_pages} ${page} PARENT_SCOPE)
endfunction()
# (Not in a sanitized build: it runs the programs it builds.)
if(TARGET orbrecorder AND TARGET orbview AND TARGET orbatlas AND NOT ORB_SANITIZE AND NOT ORB_SANITIZE_THREAD)
  orb_man_page(orbrecorder "бортовой терминал ОРБ" 1)
  orb_man_page(orbview "анализ поездок ОРБ" 1)
  orb_man_page(orbatlas "редактор БД ОРБ" 1)
  orb_man_page(orbview-summary "сводка и протокол записанной поездки без окон" 1)
  orb_man_page(orbtrip-dump "результаты записанной поездки в виде JSON" 1)
  orb_man_page(orbhostsim "имитатор вычислителя" 1)
  if(TARGET orb_content)
    orb_man_page(orbcontent-install "модуль содержимого БД для сервера Firebird" 8)
  endif()
  add_custom_target(orb_man_pages ALL DEPENDS ${orb_man_pages})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orb COMPONENT programs)

# ---- the Debian package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ORB")
# The package's maintainer is the builder's: ORB_PACKAGE_MAINTAINER, else
# Debian's DEBFULLNAME and DEBEMAIL, else the user at this host.
if(NOT ORB_PACKAGE_MAINTAINER)
  if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
      set(orb_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    else()
      set(orb_maintainer "$ENV{DEBEMAIL}")
    endif()
  else()
    cmake_host_system_information(RESULT orb_host QUERY FQDN)
    set(orb_user "$ENV{USER}")
    if(orb_user STREQUAL "")
      set(orb_user "root")
    endif()
    set(orb_maintainer "${orb_user} <${orb_user}@${orb_host}>")
  endif()
  set(ORB_PACKAGE_MAINTAINER "${orb_maintainer}" CACHE STRING
      "Maintainer of the Debian package: Name <address> (default: DEBFULLNAME <DEBEMAIL>, else user@host)")
endif()
set(CPACK_PACKAGE_CONTACT "${ORB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measuring and analysing railway trackside devices from a measuring car")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "measuring and analysing railway trackside devices from a measuring car
 ORB captures what a locomotive receives from the track - the codes of
 continuous automatic locomotive signalling, tonal track circuits, SAUT track
 points, insulated rail joints, rail magnetisation - together with the car's
 position along the line, and relates every finding to the railway objects
 kept in a shared Firebird database.
 .
 The package holds the on-board terminal (orbrecorder), the trip analysis
 with its measurement protocols written through the office suite (orbview,
 orbview-summary, orbtrip-dump), the editor of the railway-object database
 (orbatlas), the measuring computer's simulator (orbhostsim), the database's
 content procedures and the user manual. The programs speak Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL programs)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# What the programs load or run without linking it: Firebird's embedded
# engine and its tools, Qt's platform plugins, the help's SQLite driver and
# Qt's Russian texts, the outside district tables' library (opened when used),
# the office suite of the protocols, the fonts of the windows and the
# desktop's opener of documents.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, firebird3.0-utils, qt6-qpa-plugins, libqt6sql6-sqlite, qt6-translations-l10n, pxlib1, libreoffice-writer-nogui | libreoffice-writer, fonts-dejavu-core, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
