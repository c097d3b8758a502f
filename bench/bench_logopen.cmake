pellaris_benchmark(bench_logopen SOURCES bench_logopen.cpp LIBS logsynth logfile PkgConfig::LIBDEFLATE)
