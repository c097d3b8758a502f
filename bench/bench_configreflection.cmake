# The table model's difference after an edit, and reading a long repeated message field as variants.
pellaris_benchmark(bench_configreflection SOURCES bench_configreflection.cpp LIBS common_presenter)
