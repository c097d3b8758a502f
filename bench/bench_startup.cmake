# The program's start-up: long-lived objects, worker hand-over and the primary window up to its
# first frame, on the sample log (run it under xvfb-run; target under 1.5 s).
pellaris_benchmark(bench_startup SOURCES bench_startup.cpp LIBS service pellaris_qml logsynth)
