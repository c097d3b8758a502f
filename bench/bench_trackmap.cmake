# The track map's surface (triangulation and geometry) of a 5 km circuit, and path lifting.
pellaris_benchmark(bench_trackmap SOURCES bench_trackmap.cpp LIBS view)
target_include_directories(bench_trackmap PRIVATE ${PROJECT_SOURCE_DIR}/tests/src/view/support)
