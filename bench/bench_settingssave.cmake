pellaris_benchmark(bench_settingssave
  SOURCES bench_settingssave.cpp
  LIBS presenter)
