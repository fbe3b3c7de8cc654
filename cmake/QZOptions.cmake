# The optional parts of the build. The library and the tool need only a C++20 compiler; the
# tests, benchmarks and designer need packages of their own, so each defaults to ON only when
# what it needs is found, and the configure output says which way each went and why. The presets
# set every option explicitly. A part switched on by hand whose packages are missing fails here,
# naming the packages. This is the one place packages are looked up.

find_package(PkgConfig QUIET)
find_package(GTest QUIET)
find_package(OpenSSL QUIET COMPONENTS Crypto)
find_package(benchmark QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GMP QUIET IMPORTED_TARGET gmp)
  pkg_check_modules(CRYPTOPP QUIET IMPORTED_TARGET libcrypto++)
  pkg_check_modules(NETTLE QUIET IMPORTED_TARGET nettle)
endif()
find_package(Qt6 QUIET COMPONENTS Widgets Test)

# qz_optional_part(VAR "doc" NAME FOUND_VAR NAME FOUND_VAR ...): the option VAR, ON by default
# when every FOUND_VAR is true.
function(qz_optional_part var doc)
  set(missing "")
  set(found "")
  while(ARGN)
    list(POP_FRONT ARGN name flag)
    if(${flag})
      list(APPEND found ${name})
    else()
      list(APPEND missing ${name})
    endif()
  endwhile()
  if(missing)
    set(default OFF)
  else()
    set(default ON)
  endif()
  option(${var} "${doc}" ${default})
  list(JOIN found ", " found)
  list(JOIN missing ", " missing)
  if(missing)
    set(why "missing: ${missing}")
  else()
    set(why "found: ${found}")
  endif()
  if((${var} AND NOT default) OR (NOT ${var} AND default))
    set(why "set explicitly; ${why}")
  endif()
  if(${var} AND missing)
    message(FATAL_ERROR "${var} is ON but its packages are missing: ${missing}")
  elseif(${var})
    message(STATUS "${var}: ON (${why})")
  else()
    message(STATUS "${var}: OFF (${why})")
  endif()
endfunction()

qz_optional_part(QZ_TESTS "Build the tests (GoogleTest, OpenSSL, GMP, Crypto++, Nettle)"
  GoogleTest GTest_FOUND OpenSSL OpenSSL_FOUND GMP GMP_FOUND Crypto++ CRYPTOPP_FOUND Nettle NETTLE_FOUND)
qz_optional_part(QZ_BENCH "Build the benchmarks (Google Benchmark, OpenSSL, GMP, Crypto++, Nettle)"
  "Google Benchmark" benchmark_FOUND OpenSSL OpenSSL_FOUND GMP GMP_FOUND Crypto++ CRYPTOPP_FOUND
  Nettle NETTLE_FOUND)
qz_optional_part(QZ_DESIGN "Build the design-time layer and the designer (Qt 6 Widgets)"
  "Qt 6 Widgets" Qt6Widgets_FOUND)

# The libraries the tests and benchmarks measure the library against.
if(QZ_TESTS OR QZ_BENCH)
  add_library(qz_peers INTERFACE)
  target_link_libraries(qz_peers INTERFACE OpenSSL::Crypto PkgConfig::GMP PkgConfig::CRYPTOPP PkgConfig::NETTLE)
endif()

# The fuzzers instrument the whole build with libFuzzer and the sanitizers, which no installed
# library should carry, so they stay OFF unless asked for (the fuzz preset does).
option(QZ_FUZZ "Build the libFuzzer targets (clang only; instruments the whole build)" OFF)
if(QZ_FUZZ)
  message(STATUS "QZ_FUZZ: ON")
else()
  message(STATUS "QZ_FUZZ: OFF (instruments the whole build; the fuzz preset turns it on)")
endif()
