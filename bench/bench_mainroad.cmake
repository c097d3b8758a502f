# The main road in the running program: open to the first drawn frame against the bare open,
# resident memory after it, and the pan frame on a minute and an hour log (run it under xvfb-run).
pellaris_benchmark(bench_mainroad SOURCES bench_mainroad.cpp LIBS service pellaris_qml logsynth)
target_include_directories(bench_mainroad PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
