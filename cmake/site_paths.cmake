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

function(orvik_site_paths target sources_root gtkada_script log_path incident_file)
  orvik_escape_literal(ORVIK_LIT_SOURCES_ROOT "${sources_root}")
  orvik_escape_literal(ORVIK_LIT_GTKADA_CONFIG_SCRIPT "${gtkada_script}")
  orvik_escape_literal(ORVIK_LIT_LOG_PATH "${log_path}")
  orvik_escape_literal(ORVIK_LIT_INCIDENT_FILE "${incident_file}")
  set(generated "${CMAKE_BINARY_DIR}/generated/${target}.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/catalogue/site_paths.cpp.in" "${generated}" @ONLY)
  add_library(${target} OBJECT "${generated}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE orvik_warnings)
endfunction()
