# DBC parse and write of a production-sized database, and the channel low-pass filter.
pellaris_benchmark(bench_dbc SOURCES bench_dbc.cpp LIBS dbc common_service)
target_include_directories(bench_dbc PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
