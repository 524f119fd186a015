# One whole rally flight with the net and the stadium's walls, beside a bare
# 600-step gravity-and-drag loop as the yardstick.
courtside_bench(bench_ball SOURCES BallBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp LIBS game_ball)
