# The geometry kit's eigen and sparse conjugate-gradient solves beside
# Eigen 3 (the yardstick, used only here and in the tests).
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
courtside_bench(bench_solver
  SOURCES SolverBench.cpp ${PROJECT_SOURCE_DIR}/tests/sceneframe/Procs.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  LIBS sceneframe Eigen3::Eigen)
