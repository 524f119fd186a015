// A symmetric positive definite sparse block system for the sparse solver's
// tests and benchmark: a chain of n blocks with as many random links again,
// every block row diagonally dominant, built both as the kit's sparse matrix
// and as Eigen's (in double, from the same float values).
#pragma once

#include <Eigen/Sparse>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "sceneframe/Matrix.h"

namespace testsupport {

// Block element (r, c) at 4c + r.
inline void setBlock(KScene::Block33& b, const Eigen::Matrix3d& m) {
    for (float& e : b.e) e = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) b.e[4 * c + r] = static_cast<float>(m(r, c));
}

struct SparseSystem {
    SparseSystem(int n, unsigned seed) : reference(3 * n, 3 * n) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-0.5, 0.5);
        std::uniform_int_distribution<int> pick(0, n - 1);
        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i + 1 < n; ++i) pairs.emplace_back(i + 1, i);
        for (int k = 0; k < n; ++k) pairs.emplace_back(pick(rng), pick(rng));
        matrix = std::make_unique<KScene::SynMatSparseV3>(n, pairs);

        std::vector<Eigen::Triplet<double>> entries;
        std::vector<double> rowSum(n, 0.0);
        auto add = [&](int bi, int bj, const Eigen::Matrix3d& b) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    entries.emplace_back(3 * bi + r, 3 * bj + c, b(r, c));
                    rowSum[bi] += std::fabs(b(r, c));
                }
        };
        for (const auto& pr : pairs) {
            Eigen::Matrix3d b;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) b(r, c) = static_cast<float>(u(rng));
            setBlock(*matrix->get(pr.first, pr.second), b);
            add(pr.first, pr.second, b);
            add(pr.second, pr.first, b.transpose());
        }
        for (int i = 0; i < n; ++i) {
            Eigen::Matrix3d d;
            for (int r = 0; r < 3; ++r)
                for (int c = r; c < 3; ++c) d(r, c) = d(c, r) = static_cast<float>(u(rng));
            d += Eigen::Matrix3d::Identity() * static_cast<float>(rowSum[i] + 0.05);
            setBlock(matrix->blocks[i], d);
            add(i, i, d);
        }
        reference.setFromTriplets(entries.begin(), entries.end());
    }

    std::unique_ptr<KScene::SynMatSparseV3> matrix;
    Eigen::SparseMatrix<double> reference;
};

}  // namespace testsupport
