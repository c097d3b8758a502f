pellaris_benchmark(bench_crc32 SOURCES bench_crc32.cpp LIBS logfile PkgConfig::LIBDEFLATE ZLIB::ZLIB)
