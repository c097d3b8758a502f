# The log download: a large log over loopback, and the local copies' check cold and warm.
pellaris_benchmark(bench_logdownload SOURCES bench_logdownload.cpp LIBS common_service)
target_include_directories(bench_logdownload PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
