# One input sample of the keyboard, and one frame of the JVS ports on the
# emulated cabinet.
courtside_bench(bench_input SOURCES InputBench.cpp LIBS src_system emu)
