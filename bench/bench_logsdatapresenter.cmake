pellaris_benchmark(bench_logsdatapresenter
  SOURCES bench_logsdatapresenter.cpp
  LIBS presenter)
