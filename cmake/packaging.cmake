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
# under /var/log (the default build's /dev/null and /tmp/bigpb are not its business). A build
# whose log goes to the syslog daemon never opens the log file: only its incident file is
# prepared and rotated on each machine.
if(ORVIK_LOG_SYSLOG)
  set(prepared "${ORVIK_INCIDENT_FILE}")
else()
  set(prepared "${ORVIK_LOG_PATH}" "${ORVIK_INCIDENT_FILE}")
endif()
set(script_lines "")
set(rotated "")
foreach(file IN LISTS prepared)
  if(file MATCHES "^/var/log/." AND NOT "\"${file}\"" IN_LIST rotated)
    string(REPLACE "'" "'\\''" quoted "${file}")
    string(APPEND script_lines "  @verb@ '${quoted}'\n")
    list(APPEND rotated "\"${file}\"")
  endif()
endforeach()
set(CPACK_ORVIK_LOGROTATE "")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "")
# The lab machine's syslog socket in /run/orvik: a directory only the group orvik-log may enter,
# made at every boot by systemd-tmpfiles and at once by postinst.
set(CPACK_ORVIK_TMPFILES "")
set(run_dir_line "")
if(ORVIK_LOG_SYSLOG AND ORVIK_SYSLOG_SOCKET MATCHES "^/run/orvik/[^/]+$")
  set(CPACK_ORVIK_TMPFILES "${package_dir}/tmpfiles.conf")
  file(WRITE "${CPACK_ORVIK_TMPFILES}"
    "# The directory of orvik's syslog socket: only the group orvik-log, which orvik is\n"
    "# set-group-ID to, may enter it.\n"
    "d /run/orvik 0750 root orvik-log -\n")
  set(run_dir_line "\n  make_run_dir /run/orvik")
endif()
# The maintainer scripts' shared part: the group orvik-log.
file(READ "${PROJECT_SOURCE_DIR}/packaging/log_group.sh" ORVIK_LOG_GROUP_FUNCTIONS)
# Every package makes the key of orvik-report --anonymise on its host, and purging it deletes it.
string(REPLACE "'" "'\\''" quoted_key "${ORVIK_ANONYMISE_KEY}")
set(scripts postinst postrm)
set(verbs prepare forget)
set(key_verbs make_key forget_key)
set(extra_lines "${run_dir_line}" "")
foreach(script verb key_verb extra IN ZIP_LISTS scripts verbs key_verbs extra_lines)
  string(REPLACE "@verb@" "${verb}" ORVIK_SCRIPT_LINES "${script_lines}")
  string(APPEND ORVIK_SCRIPT_LINES "  ${key_verb} '${quoted_key}'${extra}")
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

# The central host of a syslog site gets a package of its own, orvik-central, made by the same
# cpack run: rsyslog's configuration for the files it receives, their logrotate stanza, their
# directory and the group that reads them. A second package rather than a step to run by hand
# on the central host: apt installs, upgrades and purges it like any other, its files are
# conffiles that dpkg keeps the administrators' edits of, and none of them can be forgotten.
# It installs next to the lab machines' orvik, whose orvik-report reads the central files.
set(CPACK_ORVIK_CENTRAL "")
if(ORVIK_LOG_SYSLOG)
  set(central_dir "${package_dir}/central")
  # The central stanza, with the site's count of weekly copies.
  file(READ "${PROJECT_SOURCE_DIR}/doc/examples/logrotate-central" central_stanza)
  string(REGEX REPLACE "\n([ \t]*)rotate [0-9]+\n" "\n\\1rotate ${ORVIK_LOG_KEEP_WEEKS}\n" central_stanza "${central_stanza}")
  file(WRITE "${central_dir}/logrotate" "${central_stanza}")
  # The files it rotates must not be the lab package's: logrotate refuses a file named twice.
  string(REGEX MATCHALL "\n/[^\n]+" central_files "\n${central_stanza}")
  string(REPLACE "\n" "" central_files "${central_files}")
  set(central_forget_lines "")
  foreach(file IN LISTS central_files)
    string(APPEND central_forget_lines "  rm -f \"$DPKG_ROOT\"'${file}' \"$DPKG_ROOT\"'${file}'.[0-9]*\n")
    if("\"${file}\"" IN_LIST rotated)
      message(FATAL_ERROR "ORVIK_INCIDENT_FILE is ${file}, which the central host's rsyslog writes: "
                          "choose another path, or the two packages would rotate it twice")
    endif()
  endforeach()
  # The example's rules take the facility local3: the package's take the build's.
  file(READ "${PROJECT_SOURCE_DIR}/doc/examples/rsyslog-central.conf" central_rules)
  string(REPLACE "local3." "${ORVIK_LOG_SYSLOG}." central_rules "${central_rules}")
  file(WRITE "${central_dir}/rsyslog.conf" "${central_rules}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/doc/examples/rsyslog-central.conf")
  string(STRIP "${central_forget_lines}" central_forget_lines)
  string(PREPEND central_forget_lines "  ")
  set(central_log_dir /var/log/orvik)
  foreach(script postinst postrm)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/central-${script}.in" "${central_dir}/control/${script}" @ONLY)
  endforeach()
  file(WRITE "${central_dir}/control/conffiles" "/etc/logrotate.d/orvik-central\n/etc/rsyslog.d/orvik-central.conf\n")
  set(CPACK_ORVIK_CENTRAL "${central_dir}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PACKAGE_NAME orvik)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "orvik maintainers")
set(CPACK_PACKAGE_CONTACT "${ORVIK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build wrapper for first-year students' Ada programs")
# One line per description line, as dpkg shows it.
if(ORVIK_LOG_SYSLOG)
  set(log_text "usage log sent to the syslog daemon, facility ${ORVIK_LOG_SYSLOG}, socket ${ORVIK_SYSLOG_SOCKET},")
else()
  set(log_text "usage log ${ORVIK_LOG_PATH},")
endif()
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
  "${log_text}"
  "incident file ${ORVIK_INCIDENT_FILE},"
  "key of orvik-report --anonymise ${ORVIK_ANONYMISE_KEY}."
  "orvik-report --config lists everything this build was configured with."
  "Its logs are kept ${ORVIK_LOG_KEEP_WEEKS} weeks.")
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
# e2fsprogs provides chattr, which keeps the logs append-only.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnat, make, e2fsprogs")
# The C runtime, zlib and nettle (orvik-report's; the C++ runtime is linked in into orvik): computed from the
# binaries where dpkg-shlibdeps exists.
find_program(ORVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ORVIK_DPKG_SHLIBDEPS)
if(ORVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6, zlib1g, libnettle8")
endif()

if(CPACK_ORVIK_CENTRAL)
  # Two packages from one cpack run: the lab machines' orvik (CMake's default component, every
  # install() of the tree) and orvik-central, whose files package_staging.cmake adds. Its one
  # install() is left out of a plain `cmake --install`.
  install(FILES "${package_dir}/doc/copyright" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/orvik-central"
          COMPONENT central EXCLUDE_FROM_ALL)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified central)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME orvik)
  set(CPACK_DEBIAN_CENTRAL_PACKAGE_NAME orvik-central)
  set(CPACK_DEBIAN_CENTRAL_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_CENTRAL_PACKAGE_SECTION admin)
  set(CPACK_DEBIAN_CENTRAL_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_CENTRAL_PACKAGE_DEPENDS "rsyslog, rsyslog-relp, logrotate, adduser")
  # orvik-report, which reads the central files, is in orvik: install both on the central host.
  set(CPACK_DEBIAN_CENTRAL_PACKAGE_SUGGESTS orvik)
  set(CPACK_DEBIAN_CENTRAL_PACKAGE_CONTROL_EXTRA
      "${central_dir}/control/postinst" "${central_dir}/control/postrm" "${central_dir}/control/conffiles")
  # Each package's summary as the first line of its own description: CPack would put the one
  # summary it knows before both.
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  string(JOIN "\n" CPACK_DEBIAN_CENTRAL_DESCRIPTION
    "central host of orvik's usage log, received through syslog"
    "The lab machines of this site run orvik built to send its usage log to the"
    "syslog daemon, facility ${ORVIK_LOG_SYSLOG}; their rsyslog forwards it here. This"
    "package makes rsyslog write it to ${central_log_dir}/ (directory root:orvik-log,"
    "mode 2750: the group orvik-log reads it, with orvik-report from the orvik"
    "package), and has logrotate keep ${ORVIK_LOG_KEEP_WEEKS} weekly copies of its files.")
endif()

set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake")

include(CPack)
