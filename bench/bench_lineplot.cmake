# One pan step of the line plot: layout, three series rebuilds, frame takes and the axes' paint.
pellaris_benchmark(bench_lineplot SOURCES bench_lineplot.cpp LIBS view)
target_include_directories(bench_lineplot PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
