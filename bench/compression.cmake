# The LZSS and LZW stream adapters beside zlib (used only here, as the yardstick).
find_package(ZLIB REQUIRED)
courtside_bench(bench_compression SOURCES CompressionBench.cpp LIBS runtime_object ZLIB::ZLIB)
