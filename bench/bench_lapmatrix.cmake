pellaris_benchmark(bench_lapmatrix
  SOURCES bench_lapmatrix.cpp
  LIBS presenter)
