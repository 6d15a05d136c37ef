# Configure-time checks of the site settings, so that a value the program cannot use
# stops the configuration with a message instead of failing in every student's build.

# The text the shell meets at run time: the site script's path goes, as written, between
# backquotes in every compile command. Sets `out` to what is wrong with `value`, or to
# the empty text when the shell reads it as one plain word.
function(orvik_shell_path_problem out value)
  set(problem "")
  string(REGEX MATCH "[;&|<>`$()\"']" special "${value}")
  if(value MATCHES "[\n\r]")
    set(problem "holds a line end")
  elseif(NOT special STREQUAL "")
    set(problem "holds the character ${special}, which the shell would interpret")
  elseif(value MATCHES "(^|[^\\\\])[ \t]")
    set(problem "holds a blank or a tab without a backslash before it, where the shell would cut it")
  elseif(value MATCHES "\\\\$")
    set(problem "ends with a backslash, which would take the closing backquote with it")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# The package prepares the files it is given under /var/log (see packaging.cmake); their
# paths go into its maintainer scripts and its logrotate stanza. Sets `out` to what is
# wrong with `path` for that, or to the empty text; other paths are not its business.
function(orvik_log_path_problem out path)
  set(problem "")
  if(path MATCHES "^/var/log/")
    if(path MATCHES "[\n\r\"\\\\*?[;]")
      set(problem "holds a line end or one of \" \\ * ? [ ;, which logrotate would misread")
    elseif(path MATCHES "(^|/)\\.\\.?(/|$)" OR path MATCHES "//" OR path MATCHES "/$")
      set(problem "is not a plain file path (it has an empty, . or .. component)")
    endif()
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# The key file of orvik-report --anonymise: the package creates it, and a report run from any
# directory reads it, so it is an absolute path to a file. Sets `out` to what is wrong with `path`,
# or to the empty text.
function(orvik_key_path_problem out path)
  set(problem "")
  if(NOT path MATCHES "^/")
    set(problem "is not an absolute path")
  elseif(path MATCHES "[\n\r]")
    set(problem "holds a line end")
  elseif(path MATCHES "(^|/)\\.\\.?(/|$)" OR path MATCHES "//" OR path MATCHES "/$")
    set(problem "is not a plain file path (it has an empty, . or .. component)")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

function(orvik_check_site_settings)
  orvik_shell_path_problem(problem "${ORVIK_GTKADA_CONFIG_SCRIPT}")
  if(problem)
    message(FATAL_ERROR
      "ORVIK_GTKADA_CONFIG_SCRIPT [${ORVIK_GTKADA_CONFIG_SCRIPT}] ${problem}.\n"
      "The shell reads this path in every compile command: write each blank as a "
      "backslash followed by the blank, and quote the whole option for your own shell "
      "so that the backslash reaches CMake, as in\n"
      "  -DORVIK_GTKADA_CONFIG_SCRIPT='/srv/ada\\ 2026/Sources/flags'\n"
      "A path holding a line end or one of ; & | < > ` $ ( ) \" ' cannot be used: "
      "put the script, or a link to it, at a path without them.")
  endif()
  foreach(setting ORVIK_LOG_PATH ORVIK_INCIDENT_FILE)
    orvik_log_path_problem(problem "${${setting}}")
    if(problem)
      message(FATAL_ERROR
        "${setting} [${${setting}}] ${problem}.\n"
        "The package creates and rotates the files it is given under /var/log/: "
        "choose a path such as /var/log/orvik/usage.log.")
    endif()
  endforeach()
  orvik_key_path_problem(problem "${ORVIK_ANONYMISE_KEY}")
  if(problem)
    message(FATAL_ERROR
      "ORVIK_ANONYMISE_KEY [${ORVIK_ANONYMISE_KEY}] ${problem}.\n"
      "It names the key file of orvik-report --anonymise, which the package creates: "
      "choose a path such as /etc/orvik/anonymise.key.")
  endif()
endfunction()
