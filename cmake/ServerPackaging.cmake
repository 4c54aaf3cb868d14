# The server package, ostravel-server (architecture all): the server command, the server side's
# SQL and the manual page ostravel-server(8), as CPack's component "server"; the desktop package
# is the component "desktop" (Packaging.cmake). Included by Packaging.cmake before CPack.
# The command with the package's version written in (a checkout's copy reads CMakeLists.txt).
configure_file(${CMAKE_SOURCE_DIR}/server/ostravel-server ${_out}/server/ostravel-server @ONLY)
install(PROGRAMS ${_out}/server/ostravel-server
        DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
# The server side, without the demonstration rows of the development database.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/server/postgresql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ostravel-server COMPONENT server
        PATTERN demo EXCLUDE)
# Templates of a cluster under Patroni and its fronts (HAProxy, PgBouncer): ostravel-server(8).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/server/templates
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ostravel-server COMPONENT server)

configure_file(${_pkg}/man/ostravel-server.8.in ${_out}/ostravel-server.8 @ONLY)
ostravel_gzip(${_out}/ostravel-server.8 ${_out}/ostravel-server.8.gz)
configure_file(${_pkg}/changelog.in ${_out}/server/changelog @ONLY)
ostravel_gzip(${_out}/server/changelog ${_out}/server/changelog.gz)
add_custom_target(server_packaging_files ALL DEPENDS ${_out}/ostravel-server.8.gz
                  ${_out}/server/changelog.gz)
install(FILES ${_out}/ostravel-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
        COMPONENT server)
install(FILES ${_pkg}/copyright ${_out}/server/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostravel-server COMPONENT server)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL desktop server)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME ostravel)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ostravel-server)
set(CPACK_DEBIAN_SERVER_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_SERVER_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_SERVER_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION database)
# psql runs the SQL, from the client alone: the command may run on a host that only reaches the
# server. pgcrypto is the server's (Debian's postgresql-15 ships it); install checks for it there.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS
    "python3, postgresql-client (>= 15) | postgresql-client-15")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "server side of Orvanto and Quelbrin for PostgreSQL
The tables, stored functions and rights that the data-entry programs Orvanto
and Quelbrin call on a PostgreSQL server (15 or later, with pgcrypto), and
ostravel-server, which installs them into a database, upgrades a database of an
earlier version, reports the version a database holds and loads its staff
from a CSV file.")
# CPack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before every component's description: each
# component's description starts with its own summary line instead.
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
