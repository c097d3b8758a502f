pellaris_benchmark(bench_cursors
  SOURCES bench_cursors.cpp
  LIBS presenter)
