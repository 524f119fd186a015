# The cloth's part step beside the same step on Eigen arrays (used only
# here, as the yardstick), and a player cloth's frame.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
include(${PROJECT_SOURCE_DIR}/tools/writers/cloth_fixture.cmake)
courtside_bench(bench_cloth
  SOURCES ClothBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
    ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp
  LIBS game_cloth cloth_fixture Eigen3::Eigen)
