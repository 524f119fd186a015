# Four players' motion frame with two blended buffers each, beside the
# animation library's own update of the same four skeletons.
include(${PROJECT_SOURCE_DIR}/tools/writers/motion_file_builder.cmake)
courtside_bench(bench_player_motion SOURCES PlayerMotionBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp LIBS game_player motion_file_builder)
