# Saving and loading chunk files, plain and LZW-compressed.
courtside_bench(bench_chunk SOURCES ChunkBench.cpp LIBS runtime_object)
