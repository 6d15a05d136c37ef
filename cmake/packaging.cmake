# The Debian package: `cpack -G DEB` in a configured and built tree gives
# orvik_<version>[-<release>]_<arch>.deb with every installed program and manual page,
# built with the site paths of that tree, and what Debian asks of a package besides:
# copyright, changelog, stripped programs; the maintainer scripts that create the key of
# orvik-report --anonymise and, when the usage log or the incident file lies under /var/log,
# create them too; and then a logrotate stanza.

set(ORVIK_PACKAGE_CONTACT "orvik developers <orvik@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(ORVIK_PACKAGE_RELEASE ""
    CACHE STRING "Debian revision appended to the package version (empty: none)")

set(package_dir "${CMAKE_BINARY_DIR}/package")
file(REMOVE_RECURSE "${package_dir}")

# The copyright file, in Debian's machine-readable format, from the project's licence:
# its holder line, then its text with a blank before each line and "." for empty ones.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) <year> <holder>' followed by its text")
endif()
set(holder "${CMAKE_MATCH_1}")
set(text "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE "${package_dir}/doc/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: orvik\n\nFiles: *\nCopyright: ${holder}\nLicense: Expat\n ${text}\n")

# The changelog: the project's, its first entry for this very version. A site's revision
# makes a package that is not native, whose changelog opens with an entry of its own.
file(READ "${PROJECT_SOURCE_DIR}/packaging/changelog" changelog)
if(NOT changelog MATCHES "^orvik \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not open with an entry for orvik ${PROJECT_VERSION}")
endif()
if(ORVIK_PACKAGE_RELEASE)
  string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(PREPEND changelog
    "orvik (${PROJECT_VERSION}-${ORVIK_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
    "  * Built for the site, with its own paths.\n\n"
    " -- ${ORVIK_PACKAGE_CONTACT}  ${now}\n\n")
  file(WRITE "${package_dir}/doc/changelog.Debian" "${changelog}")
else()
  file(WRITE "${package_dir}/doc/changelog" "${changelog}")
endif()
file(GLOB CPACK_ORVIK_DOCS "${package_dir}/doc/*")

# The files the package prepares: the usage log and the incident file, those that lie
# under /var/log (the default build's /dev/null and /tmp/bigpb are not its business).
set(script_lines "")
set(rotated "")
foreach(file IN ITEMS "${ORVIK_LOG_PATH}" "${ORVIK_INCIDENT_FILE}")
  if(file MATCHES "^/var/log/." AND NOT "\"${file}\"" IN_LIST rotated)
    string(REPLACE "'" "'\\''" quoted "${file}")
    string(APPEND script_lines "  @verb@ '${quoted}'\n")
    list(APPEND rotated "\"${file}\"")
  endif()
endforeach()
set(CPACK_ORVIK_LOGROTATE "")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "")
# Every package makes the key of orvik-report --anonymise on its host, and purging it deletes it.
string(REPLACE "'" "'\\''" quoted_key "${ORVIK_ANONYMISE_KEY}")
set(scripts postinst postrm)
set(verbs prepare forget)
set(key_verbs make_key forget_key)
foreach(script verb key_verb IN ZIP_LISTS scripts verbs key_verbs)
  string(REPLACE "@verb@" "${verb}" ORVIK_SCRIPT_LINES "${script_lines}")
  string(APPEND ORVIK_SCRIPT_LINES "  ${key_verb} '${quoted_key}'")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/${script}.in" "${package_dir}/control/${script}" @ONLY)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${package_dir}/control/${script}")
endforeach()
if(rotated)
  list(JOIN rotated " " ORVIK_ROTATED_FILES)
  set(CPACK_ORVIK_LOGROTATE "${package_dir}/logrotate")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/logrotate.in" "${CPACK_ORVIK_LOGROTATE}" @ONLY)
  file(WRITE "${package_dir}/control/conffiles" "/etc/logrotate.d/orvik\n")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${package_dir}/control/conffiles")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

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
  "incident file ${ORVIK_INCIDENT_FILE},"
  "key of orvik-report --anonymise ${ORVIK_ANONYMISE_KEY}."
  "orvik-report --config lists everything this build was configured with.")
set(CPACK_GENERATOR DEB)
# Stripped by package_staging.cmake, which also drops the sections naming the toolchain.
set(CPACK_STRIP_FILES OFF)
set(CPACK_ORVIK_STRIP "${CMAKE_STRIP}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(ORVIK_PACKAGE_RELEASE)
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${ORVIK_PACKAGE_RELEASE}")
endif()
# gnat provides gnatmake; make runs the Makefile mode.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnat, make")
# The C runtime, zlib and nettle (orvik-report's; the C++ runtime is linked in into orvik): computed from the
# binaries where dpkg-shlibdeps exists.
find_program(ORVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ORVIK_DPKG_SHLIBDEPS)
if(ORVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6, zlib1g, libnettle8")
endif()

set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake")

include(CPack)
