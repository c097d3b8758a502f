pellaris_benchmark(bench_logopen SOURCES bench_logopen.cpp LIBS logsynth logfile PkgConfig::LIBDEFLATE)
target_include_directories(bench_logopen PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
