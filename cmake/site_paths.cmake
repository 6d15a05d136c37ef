# Compiles one set of site paths into an object library named `target`.
# Values reach the program unchanged: backslashes, double quotes and line
# ends are escaped for the C++ string literal.
function(orvik_escape_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Refuses a syslog facility other than user and local0 to local7, and an empty socket path.
function(orvik_check_syslog_options facility socket)
  set(valid user local0 local1 local2 local3 local4 local5 local6 local7)
  if(NOT facility STREQUAL "" AND NOT facility IN_LIST valid)
    list(JOIN valid ", " valid_text)
    message(FATAL_ERROR "ORVIK_LOG_SYSLOG is \"${facility}\": it must be empty (the usage log is a file) "
                        "or one of ${valid_text}")
  endif()
  if(NOT facility STREQUAL "" AND socket STREQUAL "")
    message(FATAL_ERROR "ORVIK_SYSLOG_SOCKET is empty: it must name the syslog daemon's local socket")
  endif()
endfunction()

# Sets `out` to what is wrong with a count of weekly copies to keep, or to nothing: logrotate
# takes a whole number, and a count of 0 or one of five digits would keep none or centuries.
function(orvik_keep_weeks_problem out value)
  if(NOT value MATCHES "^[1-9][0-9]?[0-9]?[0-9]?$")
    set(${out} "must be a whole number of weeks from 1 to 9999" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# orvik_site_paths(target sources_root gtkada_script log_path incident_file
#                  log_syslog syslog_socket log_faults anonymise_key log_compiler_errors)
function(orvik_site_paths target sources_root gtkada_script log_path incident_file log_syslog syslog_socket
         log_faults anonymise_key log_compiler_errors)
  orvik_escape_literal(ORVIK_LIT_SOURCES_ROOT "${sources_root}")
  orvik_escape_literal(ORVIK_LIT_GTKADA_CONFIG_SCRIPT "${gtkada_script}")
  orvik_escape_literal(ORVIK_LIT_LOG_PATH "${log_path}")
  orvik_escape_literal(ORVIK_LIT_INCIDENT_FILE "${incident_file}")
  orvik_escape_literal(ORVIK_LIT_LOG_SYSLOG "${log_syslog}")
  orvik_escape_literal(ORVIK_LIT_SYSLOG_SOCKET "${syslog_socket}")
  orvik_escape_literal(ORVIK_LIT_ANONYMISE_KEY "${anonymise_key}")
  if(log_faults)
    set(ORVIK_LIT_LOG_FAULTS true)
  else()
    set(ORVIK_LIT_LOG_FAULTS false)
  endif()
  if(log_compiler_errors)
    set(ORVIK_LIT_LOG_COMPILER_ERRORS true)
  else()
    set(ORVIK_LIT_LOG_COMPILER_ERRORS false)
  endif()
  set(generated "${CMAKE_BINARY_DIR}/generated/${target}.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/catalogue/site_paths.cpp.in" "${generated}" @ONLY)
  add_library(${target} OBJECT "${generated}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE orvik_warnings)
endfunction()
