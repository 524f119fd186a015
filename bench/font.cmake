# The font library's string conversions beside the C library's iconv.
courtside_bench(bench_code_conversion SOURCES CodeConversionBench.cpp LIBS font)
