# The scatter and histogram plots' data work over large laps, from a data presenter filled by hand
# as the plot tests fill it.
pellaris_benchmark(bench_plotdata SOURCES bench_plotdata.cpp LIBS view)
target_include_directories(bench_plotdata PRIVATE ${PROJECT_SOURCE_DIR}/tests/src/view/support
  ${PROJECT_SOURCE_DIR}/tests/common)
