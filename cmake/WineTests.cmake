# The Windows build's tests (scripts/windows), run by ctest under Wine: the test executables
# through CMAKE_CROSSCOMPILING_EMULATOR (tests/windows/wine-run.sh), each in the Wine prefix of
# this build folder, which the fixture test wine_prefix makes; Qt's and MinGW's DLLs found
# through WINEPATH.

# GoogleTest built for Windows from the sources Debian's googletest package installs, without our
# warnings (it names its targets GTest::gtest and GTest::gtest_main itself).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")

# The areas of tests/ that do not run under Wine (docs/DEVELOPMENT.md, "The Windows build",
# says why).
set(OSTRAVEL_WINE_NOT_RUN bench cluster devdb fuzz lint package sanitizer server smoke tools
                          data forms/faults forms/outcome forms/secrets)

# The cases of a test that do not run under Wine, "TEST:CASE" (GTEST_FILTER leaves them out):
# - under LC_ALL=C Wine's user locale is English (United States), not the C locale of the case;
# - the core dump cases read the POSIX limits (tests/windows checks Windows Error Reporting);
# - a drop lands by the text's metrics, which Windows's fonts make other than the case's;
# - the box of a 10 MB text takes longer under Wine to lay out than its activation is waited.
set(OSTRAVEL_WINE_NOT_RUN_CASES
    "core_conversions:FormatSettings.DerivesFromTheLocaleWithTheBrazilianFormatsUnderC"
    "app_main_menu:OrvantoStartup.LeavesNoCoreDumpOfItsPasswords"
    "app_quelbrin:QuelbrinStartup.LeavesNoCoreDumpOfItsPasswords"
    "ui_controls:TextControls.APasteOrDropHoldingAControlCharacterIsRefusedAndOneClosingLineBreakDropped"
    "ui_dialogs:Dialogs.LongTextsFitTheScreenAndScrollToTheirEnd")

# MinGW's runtime DLLs (libstdc++, libgcc_s, winpthread) and Qt's, for WINEPATH.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _ostravel_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_ostravel_gcc_dlls "${_ostravel_libstdcxx}" DIRECTORY)
get_filename_component(_ostravel_qt_bin "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" ABSOLUTE)
# The libraries of scripts/windows.d/ keep their DLLs in the bin folder of their prefix.
set(_ostravel_dlls "${_ostravel_gcc_dlls}:/usr/${MINGW_TRIPLET}/lib:${_ostravel_qt_bin}")
foreach(prefix ${CMAKE_PREFIX_PATH})
  string(APPEND _ostravel_dlls ":${prefix}/bin")
endforeach()
set(OSTRAVEL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine")
# Added to every test's environment by ostravel_add_test.
set(OSTRAVEL_WINE_TEST_ENV
    "WINEPREFIX=${OSTRAVEL_WINE_PREFIX}"
    "OSTRAVEL_WINE_DLLS=${_ostravel_dlls}")

add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh --prefix)
# The build's prefix has Wine's null display driver: its GUI tests run on Qt's offscreen
# platform without an X display.
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP ostravel_wine TIMEOUT 300
                     ENVIRONMENT "${OSTRAVEL_WINE_TEST_ENV};OSTRAVEL_WINE_GRAPHICS=null")
add_test(NAME wine_end COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh --end)
set_tests_properties(wine_end PROPERTIES FIXTURES_CLEANUP ostravel_wine TIMEOUT 60
                     ENVIRONMENT "${OSTRAVEL_WINE_TEST_ENV}")
