// The engine's affine product and inverse and its general 4x4 inverse beside
// Eigen's (an affine 3x4 transform and Matrix4f), on the same inputs; and the
// engine's MT19937 draw beside std::mt19937. Figures are items per second.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "src/scene/Random.h"
#include "src/serial/Math.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using EigenAffine = Eigen::Transform<float, 3, Eigen::AffineCompact, Eigen::RowMajor>;

constexpr size_t kCount = 1024;

// World matrices as a scene holds them: rotation, uniform scale, translation.
std::vector<_sMatrix34> makeAffine(uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> angle(-3.14f, 3.14f), scale(0.5f, 2.0f), move(-50.0f, 50.0f);
    std::vector<_sMatrix34> out(kCount);
    for (auto& m : out) {
        const float a = angle(gen), b = angle(gen), s = scale(gen);
        const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        // A turn by b about x followed by a turn by a about z, times s. The determinant is s
        // cubed, at least 0.125, so the inverse benchmarks never meet a singular matrix.
        const float r[3][3] = {
            {ca * s, -sa * cb * s, sa * sb * s}, {sa * s, ca * cb * s, -ca * sb * s}, {0, sb * s, cb * s}};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m.m[i][j] = r[i][j];
            // The fourth column holds the translation.
            m.m[i][3] = move(gen);
        }
    }
    return out;
}

// View-projections: a perspective times an affine view.
std::vector<_sMatrix44> makeGeneral(uint32_t seed) {
    // The half angle of view is 0.5 radians, which makes f about 1.83. The factor 0.75 below
    // narrows x for a 4:3 picture.
    const float f = 1.0f / std::tan(0.5f), n = 1.0f, far = 1000.0f;
    _sMatrix44 proj = _sMatrix44::zero;
    proj.m[0][0] = f * 0.75f;
    proj.m[1][1] = f;
    // With the next line this maps depth to -1..1 after the divide: z = -1 gives -1 and z = -1000
    // gives 1.
    proj.m[2][2] = (far + n) / (n - far);
    proj.m[2][3] = 2 * far * n / (n - far);
    // Puts -z into w. This makes the bottom row differ from 0 0 0 1, so the product needs the
    // general inverse and not the affine one.
    proj.m[3][2] = -1.0f;
    std::vector<_sMatrix44> out;
    for (const auto& view : makeAffine(seed)) out.push_back(_sMatrix44().setMul(proj, view));
    return out;
}

std::vector<EigenAffine> toEigen(const std::vector<_sMatrix34>& in) {
    std::vector<EigenAffine> out(in.size());
    // A raw copy works because both types keep 12 floats in row order. With a column-major
    // EigenAffine it would still compile but scramble the elements.
    for (size_t i = 0; i < in.size(); ++i) std::memcpy(out[i].data(), in[i].m, sizeof(in[i].m));
    return out;
}

// Matrix4f is column-major, so the map reads the source by rows and the assignment reorders it.
// Eigen then works on the same matrix in its default layout.
std::vector<Eigen::Matrix4f> toEigen(const std::vector<_sMatrix44>& in) {
    std::vector<Eigen::Matrix4f> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>>(&in[i].m[0][0]);
    return out;
}

void BM_sMatrix34_setMul(benchmark::State& state) {
    // Seeds 1 and 2 are used again in the Eigen benchmark below, so both multiply the same pairs.
    const auto a = makeAffine(1), b = makeAffine(2);
    std::vector<_sMatrix34> r(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) r[i].setMul(a[i], b[i]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_sMatrix34_setMul);

void BM_Eigen_AffineCompact_mul(benchmark::State& state) {
    const auto a = toEigen(makeAffine(1)), b = toEigen(makeAffine(2));
    std::vector<EigenAffine> r(kCount);
    for (auto _ : state) {
        // Both operands are affine, so Eigen can leave out the implied bottom row, as the 3x4
        // engine type does.
        for (size_t i = 0; i < kCount; ++i) r[i] = a[i] * b[i];
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_Eigen_AffineCompact_mul);

void BM_sMatrix34_setInverse(benchmark::State& state) {
    const auto a = makeAffine(3);
    std::vector<_sMatrix34> r(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) r[i].setInverse(a[i]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_sMatrix34_setInverse);

void BM_Eigen_AffineCompact_inverse(benchmark::State& state) {
    const auto a = toEigen(makeAffine(3));
    std::vector<EigenAffine> r(kCount);
    for (auto _ : state) {
        // The Affine hint makes Eigen invert the 3x3 part in full. Isometry would only transpose
        // it, which is wrong here because the matrices are scaled by 0.5 to 2.
        for (size_t i = 0; i < kCount; ++i) r[i] = a[i].inverse(Eigen::Affine);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_Eigen_AffineCompact_inverse);

void BM_sMatrix44_setInverse44(benchmark::State& state) {
    // Seed 4 is shared with the Eigen inverse below.
    const auto a = makeGeneral(4);
    std::vector<_sMatrix44> r(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) r[i].setInverse44(a[i]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_sMatrix44_setInverse44);

void BM_Eigen_Matrix4f_inverse(benchmark::State& state) {
    const auto a = toEigen(makeGeneral(4));
    std::vector<Eigen::Matrix4f> r(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) r[i] = a[i].inverse();
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_Eigen_Matrix4f_inverse);

void BM_sRandom_getRandMT_U32(benchmark::State& state) {
    for (auto _ : state) {
        // Each draw is passed to DoNotOptimize on its own, since there is no result array to keep
        // the calls alive. The std::mt19937 loop does the same, so both carry an equal overhead.
        for (size_t i = 0; i < kCount; ++i) benchmark::DoNotOptimize(_sRandom::getRandMT_U32());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_sRandom_getRandMT_U32);

void BM_std_mt19937(benchmark::State& state) {
    // The default seed is enough, as only the cost matters. The generator lives outside the loop,
    // so its state refill, once in 624 draws, is spread over the passes as in normal use.
    std::mt19937 gen;
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) benchmark::DoNotOptimize(gen());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_std_mt19937);

}  // namespace
