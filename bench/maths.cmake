# The engine's matrix products and inverses beside Eigen, and its MT19937
# beside the standard library's (Eigen used only here, as the yardstick).
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
courtside_bench(bench_maths SOURCES MathsBench.cpp LIBS src_scene Eigen3::Eigen)
