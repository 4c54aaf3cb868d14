# What the programs install, and the Debian package of it (CPack's DEB generator):
#   scripts/package   (configures with the release preset, builds, runs cpack)
include(GNUInstallDirs)

set(OSTRAVEL_RELEASE_DATE 2026-12-25)
set(OSTRAVEL_RELEASE_DATE_RFC2822 "Fri, 25 Dec 2026 12:00:00 +0000")
set(OSTRAVEL_MAINTAINER "Ostravel maintainers <maintainers@ostravel.example>")
# What has no COMPONENT is the desktop package's; the server package is ServerPackaging.cmake's.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME desktop)
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(_out ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS Orvanto Quelbrin ostravel-dsn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Desktop entries and AppStream metadata named by the programs' desktop file names (reverse DNS,
# as the programs set it), the icon in the hicolor theme: scalable and the 48x48 PNG.
foreach(program Orvanto Quelbrin)
  install(FILES ${_pkg}/example.ostravel.${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${_pkg}/example.ostravel.${program}.metainfo.xml.in
                 ${_out}/example.ostravel.${program}.metainfo.xml @ONLY)
  install(FILES ${_out}/example.ostravel.${program}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()
install(FILES ${_pkg}/ostravel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkg}/ostravel-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME ostravel.png)
install(FILES ${_pkg}/odbc.ini.template DESTINATION ${CMAKE_INSTALL_DATADIR}/ostravel)

# Manual pages, with the version above, compressed as Debian wants them (gzip -9n: no name, no
# time stamp, so the package is the same every build).
find_program(GZIP_PROGRAM gzip REQUIRED)
function(ostravel_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${target}
    DEPENDS ${source} VERBATIM)
  set(OSTRAVEL_GZIPPED ${OSTRAVEL_GZIPPED} ${target} PARENT_SCOPE)
endfunction()
set(OSTRAVEL_GZIPPED)
foreach(program Orvanto Quelbrin)
  file(READ ${_pkg}/man/${program}.head head)
  file(READ ${_pkg}/man/common.part common)
  file(READ ${_pkg}/man/${program}.tail tail)
  file(CONFIGURE OUTPUT ${_out}/${program}.1 CONTENT "${head}${common}${tail}" @ONLY)
  ostravel_gzip(${_out}/${program}.1 ${_out}/${program}.1.gz)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_pkg}/man/Orvanto.head ${_pkg}/man/Quelbrin.head ${_pkg}/man/common.part
  ${_pkg}/man/Orvanto.tail ${_pkg}/man/Quelbrin.tail)
configure_file(${_pkg}/man/ostravel-dsn.1.in ${_out}/ostravel-dsn.1 @ONLY)
ostravel_gzip(${_out}/ostravel-dsn.1 ${_out}/ostravel-dsn.1.gz)
configure_file(${_pkg}/changelog.in ${_out}/changelog @ONLY)
ostravel_gzip(${_out}/changelog ${_out}/changelog.gz)
add_custom_target(packaging_files ALL DEPENDS ${OSTRAVEL_GZIPPED})

install(FILES ${_out}/Orvanto.1.gz ${_out}/Quelbrin.1.gz ${_out}/ostravel-dsn.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's documentation folder is named after the package.
install(FILES ${_pkg}/copyright ${_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostravel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostravel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${OSTRAVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "data-entry front end of a prison administration's database")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvanto registers locations, sectors, cells, users and inmates through stored
functions on a PostgreSQL server, reached through the ODBC data source
varzelia_odbc_dbgrad; Quelbrin is its user registration form alone.
ostravel-dsn writes and checks the data source. The server side is the
package ostravel-server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "odbc-postgresql, unixodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(${CMAKE_CURRENT_LIST_DIR}/ServerPackaging.cmake)
include(CPack)
