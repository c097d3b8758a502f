# muparser (Debian's libmuparser-dev) is the reference the expression benchmark compares against.
pkg_check_modules(MUPARSER QUIET IMPORTED_TARGET muparser)
if(MUPARSER_FOUND)
  pellaris_benchmark(bench_expression SOURCES bench_expression.cpp LIBS expression PkgConfig::MUPARSER)
else()
  message(STATUS "muparser not found: bench_expression is not built")
endif()
