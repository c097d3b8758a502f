# One cursor move over the line plot's overlays and the preview strip; the event layer's paint.
pellaris_benchmark(bench_lineplotoverlays SOURCES bench_lineplotoverlays.cpp LIBS view)
target_include_directories(bench_lineplotoverlays PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
