# The effect library's matrix product, three-angle rotation and point
# transform beside the same work in Eigen (used only here, as the yardstick).
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
courtside_bench(bench_effect_maths SOURCES EffectMathsBench.cpp LIBS effect_core Eigen3::Eigen)
