# Checking the segments of a release image volume, beside coreutils md5sum.
include(${PROJECT_SOURCE_DIR}/tests/support/boot_image.cmake)
courtside_bench(bench_disk SOURCES DiskBench.cpp LIBS cabinet emu test_boot_image)
