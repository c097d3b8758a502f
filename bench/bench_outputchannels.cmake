# Finding the conflicts of a large CAN configuration, and asking whether a path is a writer field.
pellaris_benchmark(bench_outputchannels SOURCES bench_outputchannels.cpp
  LIBS common_outputchannels common_presenter pellaris_outputchannel_test_proto)
