# Test helpers.
#
# Database tests share one throwaway PostgreSQL cluster, started by `scripts/devdb start
# --throwaway DIR` in a CTest fixture (durability off: its rows need not survive a crash) and
# stopped at the end of the run. A test that needs a durable cluster starts one of its own with
# `scripts/devdb start DIR` (OSTRAVEL_DEVDB names the script). The folder sits under /tmp so that its socket
# path stays short and the `postgres` system user can reach it when the tests run as root.
string(MD5 _ostravel_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_ostravel_build_hash}" 0 10 _ostravel_build_hash)
set(OSTRAVEL_TEST_DBDIR "/tmp/ostravel-test-${_ostravel_build_hash}" CACHE PATH
    "Folder of the throwaway PostgreSQL cluster used by the tests")
set(OSTRAVEL_DEVDB "${CMAKE_SOURCE_DIR}/scripts/devdb")

add_test(NAME devdb_start COMMAND "${OSTRAVEL_DEVDB}" start --throwaway "${OSTRAVEL_TEST_DBDIR}")
set_tests_properties(devdb_start PROPERTIES FIXTURES_SETUP ostravel_db TIMEOUT 300)
add_test(NAME devdb_stop COMMAND "${OSTRAVEL_DEVDB}" stop "${OSTRAVEL_TEST_DBDIR}")
set_tests_properties(devdb_stop PROPERTIES FIXTURES_CLEANUP ostravel_db TIMEOUT 120)

# The environment every database test gets: the private odbc.ini with the data source, the
# settings file of the application's login role, the driver's odbcinst.ini without psqlODBC's log
# files, and the cluster folder (admin.ini and the socket live there).
set(OSTRAVEL_DB_TEST_ENV
    "ODBCINI=${OSTRAVEL_TEST_DBDIR}/odbc.ini"
    "OSTRAVEL_CONFIG=${OSTRAVEL_TEST_DBDIR}/connection.ini"
    "ODBCSYSINI=${OSTRAVEL_TEST_DBDIR}"
    "OSTRAVEL_TEST_DBDIR=${OSTRAVEL_TEST_DBDIR}"
    "OSTRAVEL_DEVDB=${OSTRAVEL_DEVDB}"
    "LC_ALL=C"
    "TZ=UTC")

# Every process an X session of the suite starts carries OSTRAVEL_SUITE: a last test
# (tests/smoke, FIXTURES_CLEANUP ostravel_xsession) finds what outlived its session.
set(OSTRAVEL_XSESSION_TEST_ENV "OSTRAVEL_SUITE=${CMAKE_BINARY_DIR}")

# ostravel_add_test(NAME name COMMAND cmd... [DB] [GUI] [XSESSION] [TIMEOUT s] [LABELS l...])
#   DB:  needs the shared cluster (fixture + environment above).
#   GUI: runs widgets on Qt's offscreen platform.
#   XSESSION: starts an X session (tests/common/xsession.sh).
function(ostravel_add_test)
  cmake_parse_arguments(T "DB;GUI;XSESSION" "NAME;TIMEOUT" "COMMAND;LABELS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set(env "LC_ALL=C" "TZ=UTC")
  set(fixtures)
  if(T_DB)
    set(env ${OSTRAVEL_DB_TEST_ENV})
    list(APPEND fixtures ostravel_db)
  endif()
  if(T_XSESSION)
    list(APPEND env ${OSTRAVEL_XSESSION_TEST_ENV})
    list(APPEND fixtures ostravel_xsession)
  endif()
  if(WIN32)
    # Under Wine, in this build's prefix (cmake/WineTests.cmake).
    list(APPEND env ${OSTRAVEL_WINE_TEST_ENV})
    list(APPEND fixtures ostravel_wine)
    set(not_run)
    foreach(entry ${OSTRAVEL_WINE_NOT_RUN_CASES})
      if(entry MATCHES "^${T_NAME}:(.+)$")
        list(APPEND not_run ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(not_run)
      list(JOIN not_run ":" not_run)
      list(APPEND env "GTEST_FILTER=-${not_run}")
    endif()
  endif()
  if(fixtures)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in name order; in the
# Windows build, not those OSTRAVEL_WINE_NOT_RUN names (cmake/WineTests.cmake).
function(ostravel_add_subdirectories)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    file(RELATIVE_PATH area ${CMAKE_SOURCE_DIR}/tests ${entry})
    if(WIN32 AND area IN_LIST OSTRAVEL_WINE_NOT_RUN)
      continue()
    endif()
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
