pellaris_benchmark(bench_barpyramid
  SOURCES bench_barpyramid.cpp ${PROJECT_SOURCE_DIR}/tests/src/model/support/analysisfixtures.cpp
  LIBS model)
target_include_directories(bench_barpyramid PRIVATE ${PROJECT_SOURCE_DIR}/tests/src/model/support)
