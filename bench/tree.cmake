# A node tree's frame update beside the same matrix chain in Eigen (used
# only here, as the yardstick). The engine hooks come from the test ones.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
include(${PROJECT_SOURCE_DIR}/tools/writers/skeleton_fixture.cmake)
courtside_bench(bench_tree
  SOURCES TreeBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  LIBS src_scene skeleton_fixture Eigen3::Eigen)
