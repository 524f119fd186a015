# The real kit: the mixer's cost per 10 ms block, and movie decoding at
# 640 x 480.
include(${PROJECT_SOURCE_DIR}/tools/writers/media_writer.cmake)
courtside_bench(bench_kit SOURCES KitBench.cpp LIBS device_kit media_writer)
