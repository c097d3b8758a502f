# The device backend client on loopback: preference round trip, batch throughput, signal latency.
pellaris_benchmark(bench_backend SOURCES bench_backend.cpp LIBS communicationscommon)
target_include_directories(bench_backend PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
