# The maths computation of a one-hour 100 Hz log against the bare engine runs of the same samples.
# The log is opened through the fixture reader the model tests use.
pellaris_benchmark(bench_mathsevaluator SOURCES bench_mathsevaluator.cpp
  ${PROJECT_SOURCE_DIR}/tests/src/model/support/fixturelog.cpp LIBS model)
target_include_directories(bench_mathsevaluator PRIVATE ${PROJECT_SOURCE_DIR}/tests/src/model/support
  ${PROJECT_SOURCE_DIR}/tests/common)
