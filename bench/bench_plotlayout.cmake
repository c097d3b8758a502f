# The line plot's layout with a full set of race milestones, measured in the fonts start-up loads.
pellaris_benchmark(bench_plotlayout SOURCES bench_plotlayout.cpp LIBS view pellaris_qml)
