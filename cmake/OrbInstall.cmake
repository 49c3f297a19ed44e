# What `cmake --install build --prefix PREFIX` installs, and the Debian
# package of the same (`cd build && cpack -G DEB`):
#   bin/       orbrecorder orbview orbatlas orbview-summary orbtrip-dump orbhostsim
#   sbin/      orbcontent-install (puts the content module into Firebird's plugins/udr)
#   lib/orb/   liborb_content.so, the database's content procedures
#   share/orb/ORBBD/SQL   the database's scripts
#   share/orb/Help        the user manual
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

foreach(program orbrecorder orbview orbatlas)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
          COMPONENT programs)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT programs)
endforeach()

# ---- the Debian package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ORB")
set(CPACK_PACKAGE_CONTACT "ORB developers <orb@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measuring and analysing railway trackside devices from a measuring car")
set(CPACK_PACKAGE_DESCRIPTION
    "The on-board terminal (orbrecorder), the trip analysis with its protocols (orbview) and the editor of the railway-object database (orbatlas), sharing a Firebird database.")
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
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
