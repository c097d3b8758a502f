pellaris_benchmark(bench_legacydlf SOURCES bench_legacydlf.cpp LIBS common_service)
target_include_directories(bench_legacydlf PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
