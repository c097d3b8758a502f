# The plot encoders and one line-plot frame drawn on the machine's OpenGL (run it under xvfb-run with
# LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software rasteriser).
pellaris_benchmark(bench_plotrenderers SOURCES bench_plotrenderers.cpp LIBS view)
