// The effect library's matrices beside Eigen on the same inputs:
// IzMatrixMul over 1024 pairs against Matrix4f products, IzMatrixRotate (a
// matrix post-multiplied by Rz Ry Rx from binary angles) against Eigen's
// angle-axis product, and IzMatrixCalcPoints over 1,000 points against an
// affine 3x4 times the points. Figures are items per second.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <random>
#include <vector>

#include "effect/core/iz_matrix.h"

namespace {

// Matrices handled in one timed pass; the item counts multiply the iterations by it.
constexpr size_t kCount = 1024;
constexpr int kPoints = 1000;
using RowMatrix4f = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

// Leaf matrices as the modules build them: a placement, then a turn and a
// scale.
std::vector<IzMatrix> makeMatrices(uint32_t seed) {
    // The same seed gives the same list again, which is how the Iz and Eigen benchmarks of a pair
    // come to work on equal inputs.
    std::mt19937 gen(seed);
    // One full turn in binary angles, 65536 units to the circle.
    std::uniform_int_distribution<int32_t> angle(-32768, 32767);
    std::uniform_real_distribution<float> move(-50.0f, 50.0f), scale(0.5f, 2.0f);
    std::vector<IzMatrix> out(kCount);
    for (auto& m : out) {
        IzMatrixUnit(&m);
        // C++ leaves the order of the three draws open, so another compiler may place them on
        // other axes. Within one build both sides of a comparison still agree.
        IzMatrixTranslateXYZ(&m, move(gen), move(gen), move(gen));
        IzMatrixRotateXYZ(&m, angle(gen), angle(gen), angle(gen));
        IzMatrixScaleXYZ(&m, scale(gen), scale(gen), scale(gen));
    }
    return out;
}

std::vector<IzRotation> makeRotations() {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int32_t> angle(-32768, 32767);
    std::vector<IzRotation> out(kCount);
    for (auto& r : out) r = {angle(gen), angle(gen), angle(gen)};
    return out;
}

// Reads the 16 floats in row order, which needs m.m to be contiguous, and returns a copy that does
// not depend on the source.
RowMatrix4f toEigen(const IzMatrix& m) { return Eigen::Map<const RowMatrix4f>(&m.m[0][0]); }

void BM_IzMatrixMul(benchmark::State& state) {
    const auto a = makeMatrices(1), b = makeMatrices(2);
    std::vector<IzMatrix> r(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) IzMatrixMul(&r[i], &a[i], &b[i]);
        // Passing the pointer out and then clobbering memory makes the compiler treat the results
        // as read, so it cannot drop the stores or the loop.
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_IzMatrixMul);

void BM_Eigen_Matrix4f_mul(benchmark::State& state) {
    std::vector<RowMatrix4f> a, b, r(kCount);
    // The conversion is done before the loop, so only the products are timed.
    for (const auto& m : makeMatrices(1)) a.push_back(toEigen(m));
    for (const auto& m : makeMatrices(2)) b.push_back(toEigen(m));
    for (auto _ : state) {
        // noalias lets Eigen write straight into r[i] without a temporary. It is valid only
        // because r shares no storage with a or b.
        for (size_t i = 0; i < kCount; ++i) r[i].noalias() = a[i] * b[i];
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_Eigen_Matrix4f_mul);

void BM_IzMatrixRotate(benchmark::State& state) {
    const auto src = makeMatrices(3);
    const auto rot = makeRotations();
    std::vector<IzMatrix> r(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) IzMatrixRotate(&r[i], &rot[i], &src[i]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_IzMatrixRotate);

void BM_Eigen_AngleAxis_rotate(benchmark::State& state) {
    std::vector<RowMatrix4f> src, r(kCount);
    for (const auto& m : makeMatrices(3)) src.push_back(toEigen(m));
    const auto rot = makeRotations();
    // Radians per binary angle unit, 2 pi / 65536: an angle of 16384 gives about 1.5708, a quarter
    // turn.
    constexpr float k = 9.58738019e-05f;
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            // In the order Z, Y, X the turn about x acts first on a column vector. Changing the
            // order would compare a different rotation with IzMatrixRotate.
            const Eigen::Matrix3f turn = (Eigen::AngleAxisf(rot[i].z * k, Eigen::Vector3f::UnitZ()) *
                                          Eigen::AngleAxisf(rot[i].y * k, Eigen::Vector3f::UnitY()) *
                                          Eigen::AngleAxisf(rot[i].x * k, Eigen::Vector3f::UnitX()))
                                             .toRotationMatrix();
            // A pure rotation on the right leaves the translation column as it was, so it is
            // copied and only the other three columns are multiplied.
            r[i].col(3) = src[i].col(3);
            r[i].leftCols<3>().noalias() = src[i].leftCols<3>() * turn;
        }
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_Eigen_AngleAxis_rotate);

std::vector<KfVector> makePoints() {
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    std::vector<KfVector> out(kPoints);
    // The fourth component is 1, as for a position, so a full 4x4 product would add the
    // translation once.
    for (auto& p : out) p = {coord(gen), coord(gen), coord(gen), 1.0f};
    return out;
}

void BM_IzMatrixCalcPoints(benchmark::State& state) {
    // Only the first matrix of the list is used; the Eigen side takes the same one from seed 4.
    const IzMatrix m = makeMatrices(4)[0];
    const auto in = makePoints();
    std::vector<KfVector> out(kPoints);
    for (auto _ : state) {
        IzMatrixCalcPoints(out.data(), &m, kPoints, in.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_IzMatrixCalcPoints);

void BM_Eigen_Affine_points(benchmark::State& state) {
    const RowMatrix4f m = toEigen(makeMatrices(4)[0]);
    // Splitting the matrix into its 3x3 part and its translation lets the loop skip the bottom row
    // and each point's fourth component.
    const Eigen::Matrix3f linear = m.topLeftCorner<3, 3>();
    const Eigen::Vector3f move = m.topRightCorner<3, 1>();
    auto inPoints = makePoints();
    std::vector<KfVector> outPoints(kPoints);
    // Views the points in place as 4 x 1000 floats, one point per column. This needs KfVector to
    // be four packed floats and the vector not to be resized while the map is used.
    const Eigen::Map<const Eigen::Matrix<float, 4, Eigen::Dynamic>> in(&inPoints[0].x, 4, kPoints);
    Eigen::Map<Eigen::Matrix<float, 4, Eigen::Dynamic>> out(&outPoints[0].x, 4, kPoints);
    for (auto _ : state) {
        // Only x, y and z are written; the fourth component of each output point is left alone.
        out.topRows<3>().noalias() = linear * in.topRows<3>();
        out.topRows<3>().colwise() += move;
        benchmark::DoNotOptimize(outPoints.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_Eigen_Affine_points);

}  // namespace
