# The update phase of a four-computer doubles frame with and without the
# brains, on the headless root, on the motion files the match tests write
# (their loader reports through the test library's assertions).
include(${PROJECT_SOURCE_DIR}/tests/support/headless_tennis.cmake)
include(${PROJECT_SOURCE_DIR}/tools/writers/motion_file_builder.cmake)
find_package(GTest REQUIRED)
courtside_bench(bench_ai_update SOURCES AiUpdateBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp LIBS test_headless_tennis game_ai game_player game_match motion_file_builder GTest::gtest)
