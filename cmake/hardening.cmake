# Hardening of every program built here, as Debian builds its packages: fortified libc
# calls, stack protector, full RELRO with immediate binding, position-independent
# executables. Applied to the whole tree, so a program added in any folder gets it too.
# Off under the sanitizers and the fuzzers, which instrument the same calls themselves.
option(ORVIK_HARDEN "Build with fortify, stack protector, full RELRO and PIE" ON)

set(ORVIK_HARDENED OFF)
if(ORVIK_HARDEN AND NOT ORVIK_SANITIZE AND NOT ORVIK_FUZZ)
  set(ORVIK_HARDENED ON)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Fortification needs the optimiser; an unoptimised Debug build would only warn.
  add_compile_options(
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong -fstack-clash-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
