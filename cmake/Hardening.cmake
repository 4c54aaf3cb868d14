# OSTRAVEL_HARDENING (the release preset, so the package): Debian's hardening flags, as
# `dpkg-buildflags` gives them with DEB_BUILD_MAINT_OPTIONS=hardening=+all: -fstack-protector-strong,
# -D_FORTIFY_SOURCE=2, format checks, -Wl,-z,relro -Wl,-z,now (immediate binding), and PIE (the
# compiler's default on Debian; the targets are position-independent). Its -O2 and -g come before
# the build type's flags, so Release keeps -O3 and the package is stripped.
option(OSTRAVEL_HARDENING "Build with Debian's hardening flags (dpkg-buildflags, hardening=+all)" OFF)
if(OSTRAVEL_HARDENING)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE _ostravel_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # Before the build type's own flags (-O3 -DNDEBUG for Release), which then win.
  string(PREPEND CMAKE_CXX_FLAGS "${_ostravel_CPPFLAGS} ${_ostravel_CXXFLAGS} ")
  string(PREPEND CMAKE_EXE_LINKER_FLAGS "${_ostravel_LDFLAGS} ")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()
