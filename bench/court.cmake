# The court's segment query over its grid, beside a test of every triangle.
courtside_bench(bench_court_collision SOURCES CourtCollisionBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp LIBS game_court)
