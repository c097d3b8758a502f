pellaris_benchmark(bench_workspacelayout
  SOURCES bench_workspacelayout.cpp
  LIBS presenter)
