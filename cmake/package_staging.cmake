# Run by CPack in its staging tree, before the Debian package is made from it:
# - strips every program, as Debian's own packages are stripped (symbols, and the
#   .comment and .note sections that only name the toolchain);
# - compresses every manual page and the changelog with gzip -9n (no name or time stamp,
#   so the package is reproducible);
# - adds the files only the package carries: copyright, changelog, logrotate stanza;
# - gives every directory mode 0755, whatever the umask of whoever packs it.
set(staging "${CPACK_TEMPORARY_DIRECTORY}")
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
if(CPACK_ORVIK_LOGROTATE)
  run(install -D -m 0644 "${CPACK_ORVIK_LOGROTATE}" "${staging}/etc/logrotate.d/${CPACK_PACKAGE_NAME}")
endif()

file(GLOB_RECURSE pages "${prefix}/share/man/man[1-9]/*.[1-9]")
foreach(file IN LISTS pages ITEMS "${doc_dir}/changelog" "${doc_dir}/changelog.Debian")
  if(EXISTS "${file}")
    run(gzip -9nf "${file}")
  endif()
endforeach()

run(find "${staging}" -type d -exec chmod 0755 {} +)
