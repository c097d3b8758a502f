# One edit deep in a large client configuration, alone and with configuration models attached, and
# the undo and redo of a 1,000-edit group.
pellaris_benchmark(bench_configurationpresenter SOURCES bench_configurationpresenter.cpp LIBS common_presenter Qt6::Quick)
