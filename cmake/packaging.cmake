# The Debian package: `cpack -G DEB` in a configured and built tree gives
# orvik_<version>_<arch>.deb with the programs and their manual pages, built with
# the site paths of that tree.

set(ORVIK_PACKAGE_CONTACT "orvik maintainers <orvik@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(ORVIK_PACKAGE_RELEASE ""
    CACHE STRING "Debian revision appended to the package version (empty: none)")

set(CPACK_PACKAGE_NAME orvik)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "orvik maintainers")
set(CPACK_PACKAGE_CONTACT "${ORVIK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build wrapper for first-year students' Ada programs")
# One line per description line, as dpkg shows it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "orvik builds a first-year student's Ada main program on a teaching site. It"
  "checks that the program has the shape the course teaches, pointing at the"
  "first fault as file:line:column; maps the course libraries named in its with"
  "clauses to library directories and link arguments; and runs gnatmake with"
  "them. In a directory that holds Makefile.2velda it runs make instead."
  "Every build is recorded in the site's usage log; orvik-report summarises"
  "that log for the teachers, as text, CSV files and a page of charts."
  ""
  "Site paths compiled into this build:"
  "sources root ${ORVIK_SOURCES_ROOT},"
  "usage log ${ORVIK_LOG_PATH},"
  "incident file ${ORVIK_INCIDENT_FILE}.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(ORVIK_PACKAGE_RELEASE)
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${ORVIK_PACKAGE_RELEASE}")
endif()
# gnat provides gnatmake; make runs the Makefile mode.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnat, make")
# The C runtime and zlib (the C++ runtime is linked in into orvik): computed from the binary where dpkg-shlibdeps exists.
find_program(ORVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ORVIK_DPKG_SHLIBDEPS)
if(ORVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6, zlib1g")
endif()

# Debian keeps manual pages compressed; `cmake --install` leaves them as written.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/compress_manpages.cmake")

include(CPack)
