# The banned-name check beside two plain searches over the same words.
courtside_bench(bench_name_check SOURCES NameCheckBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp LIBS game_screen)
