@0xa32c488e4429346b;

# The recording of the older data loggers as the reader takes it. Only the times and the
# channels are read; the fields before them fill the data word and the pointer slots it skips.
struct DataLog {
  version @0 :UInt32;
  device @1 :Text;
  notes @2 :Text;
  timestamps @3 :List(Int64);
  channels @4 :List(Channel);
}

struct Channel {
  id @0 :UInt32;
  values @1 :List(Float32);
}
