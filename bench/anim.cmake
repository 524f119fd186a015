# Spline curves beside a binary search and the same segment formula, and a
# scene object's frame. The engine hooks come from the test ones.
include(${PROJECT_SOURCE_DIR}/tools/writers/anim_fixture.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/skeleton_fixture.cmake)
courtside_bench(bench_anim
  SOURCES AnimBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  LIBS anim anim_fixture skeleton_fixture)
