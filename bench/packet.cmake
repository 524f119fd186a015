# A pass's packets queued and sorted beside std::sort of the bare keys. The
# engine hooks come from the test ones.
courtside_bench(bench_packet
  SOURCES PacketBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  LIBS src_scene)
