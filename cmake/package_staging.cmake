# Run by CPack in its staging tree, before the Debian package is made from it:
# - strips every program, as Debian's own packages are stripped (symbols, and the
#   .comment and .note sections that only name the toolchain);
# - compresses every manual page and the changelog with gzip -9n (no name or time stamp,
#   so the package is reproducible);
# - adds the files only the packages carry: copyright, changelog, logrotate stanza, tmpfiles.d
#   entry, and orvik-central's configuration files;
# - gives every directory mode 0755, whatever the umask of whoever packs it.
# With orvik-central, cpack stages each package in a directory of its own: orvik's under the
# name of CMake's default component.
set(staging "${CPACK_TEMPORARY_DIRECTORY}")
if(CPACK_ORVIK_CENTRAL)
  set(staging "${CPACK_TEMPORARY_DIRECTORY}/Unspecified")
  set(central_staging "${CPACK_TEMPORARY_DIRECTORY}/central")
endif()
set(prefix "${staging}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${status}")
  endif()
endfunction()

file(GLOB_RECURSE files "${staging}/*")
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      run("${CPACK_ORVIK_STRIP}" --remove-section=.comment --remove-section=.note "${file}")
    endif()
  endif()
endforeach()

set(doc_dir "${prefix}/share/doc/${CPACK_PACKAGE_NAME}")
foreach(doc IN LISTS CPACK_ORVIK_DOCS)
  run(install -D -m 0644 -t "${doc_dir}" "${doc}")
endforeach()
set(changelogs "${doc_dir}/changelog" "${doc_dir}/changelog.Debian")
if(CPACK_ORVIK_LOGROTATE)
  run(install -D -m 0644 "${CPACK_ORVIK_LOGROTATE}" "${staging}/etc/logrotate.d/${CPACK_PACKAGE_NAME}")
endif()
if(CPACK_ORVIK_TMPFILES)
  run(install -D -m 0644 "${CPACK_ORVIK_TMPFILES}" "${prefix}/lib/tmpfiles.d/${CPACK_PACKAGE_NAME}.conf")
endif()
if(CPACK_ORVIK_CENTRAL)
  set(central_doc_dir "${central_staging}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/orvik-central")
  foreach(doc IN LISTS CPACK_ORVIK_DOCS)
    run(install -D -m 0644 -t "${central_doc_dir}" "${doc}")
  endforeach()
  run(install -D -m 0644 "${CPACK_ORVIK_CENTRAL}/logrotate" "${central_staging}/etc/logrotate.d/orvik-central")
  run(install -D -m 0644 "${CPACK_ORVIK_CENTRAL}/rsyslog.conf" "${central_staging}/etc/rsyslog.d/orvik-central.conf")
  list(APPEND changelogs "${central_doc_dir}/changelog" "${central_doc_dir}/changelog.Debian")
endif()

file(GLOB_RECURSE pages "${prefix}/share/man/man[1-9]/*.[1-9]")
foreach(file IN LISTS pages changelogs)
  if(EXISTS "${file}")
    run(gzip -9nf "${file}")
  endif()
endforeach()

run(find "${CPACK_TEMPORARY_DIRECTORY}" -type d -exec chmod 0755 {} +)
