// The geometry kit's Jacobi eigen solver on 3 x 3 scatter matrices and its
// sparse conjugate gradient on a 1,000-block system, beside Eigen 3.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/IterativeLinearSolvers>
#include <random>
#include <vector>

#include "sceneframe/Matrix.h"
#include "tests/support/SparseSystem.h"

namespace {

// Scatter matrices of random point clouds, as the principal-axis fit makes.
std::vector<Eigen::Matrix3f> scatters() {
    // The fixed seed gives both solvers the same 64 matrices.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Eigen::Matrix3f> out;
    for (int k = 0; k < 64; ++k) {
        // The added 0.1 keeps each extent above zero, so the cloud does not collapse onto a plane.
        const Eigen::Vector3f spread(4 * std::abs(u(rng)) + 0.1f, 2 * std::abs(u(rng)) + 0.1f, std::abs(u(rng)) + 0.1f);
        // Turns the cloud off the coordinate axes, which would otherwise leave the matrix nearly
        // diagonal. The axis's z of 1 keeps its length above zero for normalized().
        const Eigen::Matrix3f r = Eigen::AngleAxisf(3 * u(rng), Eigen::Vector3f(u(rng), u(rng), 1).normalized()).toRotationMatrix();
        Eigen::Matrix3f s = Eigen::Matrix3f::Zero();
        for (int i = 0; i < 50; ++i) {
            const Eigen::Vector3f p = r * Eigen::Vector3f(spread.x() * u(rng), spread.y() * u(rng), spread.z() * u(rng));
            // A sum of p * p^T is symmetric, which the self-adjoint solver relies on.
            s += p * p.transpose();
        }
        out.push_back(s);
    }
    return out;
}

void BM_KitEigen3x3(benchmark::State& state) {
    const auto input = scatters();
    std::vector<KScene::SqMatN> mats;
    for (const auto& s : input) {
        mats.emplace_back(3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mats.back().at(i, j) = s(i, j);
    }
    float values[3];
    float columns[3][3];
    KScene::VecN vectors[3] = {KScene::VecN(3, columns[0]), KScene::VecN(3, columns[1]), KScene::VecN(3, columns[2])};
    std::size_t k = 0;
    int unsettled = 0;
    for (auto _ : state) {
        unsettled += !mats[k++ % mats.size()].eigen(values, vectors, 10);
        benchmark::DoNotOptimize(values);
    }
    // Averaged over the iterations: 0.25 would mean that eigen returned false in a quarter of the
    // calls.
    state.counters["unsettled"] = benchmark::Counter(unsettled, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KitEigen3x3);

void BM_EigenSelfAdjoint3x3(benchmark::State& state) {
    const auto input = scatters();
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver;
    std::size_t k = 0;
    for (auto _ : state) {
        // By default this computes the eigenvectors too, matching the kit's call, which is also
        // given vectors to fill.
        solver.compute(input[k++ % input.size()]);
        benchmark::DoNotOptimize(solver.eigenvalues());
    }
}
BENCHMARK(BM_EigenSelfAdjoint3x3);

constexpr int kBlocks = 1000;

void BM_KitSparseCG(benchmark::State& state) {
    testsupport::SparseSystem system(kBlocks, 21);
    KScene::VecV3 b(kBlocks), x(kBlocks);
    // Block 8, for instance, is (8 % 7 - 3, 1, 8 % 3) = (-2, 1, 2); the fourth component stays
    // zero, and the Eigen side has no counterpart for it.
    for (int i = 0; i < kBlocks; ++i) b[i] = {float(i % 7) - 3.0f, 1.0f, float(i % 3), 0.0f};
    int iterations = 0;
    for (auto _ : state) {
        // Cleared before each solve so that no iteration is handed the previous answer; Eigen's
        // solve also starts from zero.
        for (int i = 0; i < kBlocks; ++i) x[i] = {0, 0, 0, 0};
        iterations = system.matrix->solveCG(x, b, 300);
        benchmark::DoNotOptimize(x.data);
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_KitSparseCG)->Unit(benchmark::kMicrosecond);

void BM_EigenSparseCG(benchmark::State& state) {
    testsupport::SparseSystem system(kBlocks, 21);
    const Eigen::SparseMatrix<float> a = system.reference.cast<float>();
    Eigen::VectorXf b(3 * kBlocks);
    // The same right-hand side packed three scalars to a block: block 8 fills rows 24 to 26.
    for (int i = 0; i < kBlocks; ++i) b.segment<3>(3 * i) << float(i % 7) - 3.0f, 1.0f, float(i % 3);
    // Lower | Upper makes Eigen use the full stored matrix; its default reads the lower triangle
    // alone.
    Eigen::ConjugateGradient<Eigen::SparseMatrix<float>, Eigen::Lower | Eigen::Upper, Eigen::DiagonalPreconditioner<float>> cg;
    // Prepares the preconditioner once, outside the timing.
    cg.compute(a);
    long iterations = 0;
    for (auto _ : state) {
        // The solve runs when it is assigned to a VectorXf, so the iteration count must be read
        // after this line.
        Eigen::VectorXf x = cg.solve(b);
        iterations = cg.iterations();
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["iterations"] = static_cast<double>(iterations);
}
BENCHMARK(BM_EigenSparseCG)->Unit(benchmark::kMicrosecond);

}  // namespace
