# Export and import of a large setup pack through the presenter behind the main window's dialogs.
pellaris_benchmark(bench_setuppack SOURCES bench_setuppack.cpp LIBS common_presenter Qt6::Quick)
target_include_directories(bench_setuppack PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
