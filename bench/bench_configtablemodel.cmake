# One cell edit through the presenter with a table model following the table.
pellaris_benchmark(bench_configtablemodel SOURCES bench_configtablemodel.cpp LIBS common_presenter Qt6::Quick)
