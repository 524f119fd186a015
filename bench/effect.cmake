# The effect library's matrix product, three-angle rotation and point
# transform beside the same work in Eigen (used only here, as the yardstick).
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
courtside_bench(bench_effect_maths SOURCES EffectMathsBench.cpp LIBS effect_core Eigen3::Eigen)
# The closed-form billboard particles beside the same arithmetic in Eigen
# arrays.
courtside_bench(bench_particle SOURCES ParticleBench.cpp ${PROJECT_SOURCE_DIR}/tests/src/system/Hooks.cpp
  LIBS effect_draw Eigen3::Eigen)
