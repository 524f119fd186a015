// A node tree's frame update (world matrices down the hierarchy, the
// skinning matrices, the bounding spheres) for a 64-bone skinned body, beside
// the same matrix chain in Eigen: world = parent world * local, then
// inverse(skin world) * world * inverse bind pose per bone. Figures are bones
// per second.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cstring>
#include <vector>

#include "runtime/object/System.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/Bone.h"
#include "src/serial/Skeleton.h"
#include "tools/writers/SkeletonFixture.h"

namespace {

using EigenAffine = Eigen::Transform<float, 3, Eigen::AffineCompact, Eigen::RowMajor>;

constexpr int kBones = 64;

// A plain copy works because EigenAffine is compact and row-major, the same three rows of four
// floats: m[0][3], the x translation, is float 3 in both.
EigenAffine toEigen(const _sSerial::_sMatrix34& m) {
    EigenAffine e;
    std::memcpy(e.data(), m.m, sizeof(m.m));
    return e;
}

// Holds the reference to the built database that both benchmarks share, and drops it on
// destruction. The object system must be initialised before the build.
struct Body {
    Body() {
        pelorin::System::initializeSystem(0);
        db = skeletonfixture::build(skeletonfixture::skinnedBody(kBones));
    }
    ~Body() {
        if (db != nullptr) db->unlink();
    }
    _sSerial::_sSceneDatabase* db = nullptr;
};

Body& body() {
    static Body b;
    return b;
}

void BM_sTree_update(benchmark::State& state) {
    _sSceneManager manager;
    _sTree tree;
    tree.initialize(&manager, body().db);
    for (auto _ : state) {
        tree.update();
        benchmark::DoNotOptimize(tree.pVertexBlendMtx);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BM_sTree_update);

void BM_Eigen_chain(benchmark::State& state) {
    const _sSerial::_sSkeleton* skeleton = body().db->getSkeleton(0);
    std::vector<EigenAffine> local(kBones), bind(kBones), world(kBones), skin(kBones);
    std::vector<int> parent(kBones);
    for (int i = 0; i < kBones; ++i) {
        const _sSerial::_sBone* bone = skeleton->bone.data[i];
        local[static_cast<size_t>(i)] = toEigen(bone->mtxLocal);
        bind[static_cast<size_t>(i)] = toEigen(bone->mtxDefault);
        parent[static_cast<size_t>(i)] = bone->parentIndex;
    }
    const Eigen::Vector3f centre(0.0f, 1.0f, 0.0f);
    for (auto _ : state) {
        // Bone 0 is taken as the root, so its parent index is never looked up.
        world[0] = local[0];
        // Needs every parent stored before its children: a parent with a higher index would supply
        // its world matrix from the previous iteration.
        for (size_t i = 1; i < kBones; ++i) world[i] = world[static_cast<size_t>(parent[i])] * local[i];
        // Affine mode inverts the full linear part, so scale is handled too; the isometry mode
        // would merely transpose it.
        const EigenAffine inv = world[0].inverse(Eigen::Affine);
        // Takes the root's own placement back out: for bone 0, inv * world[0] is the identity,
        // which leaves skin[0] equal to bind[0].
        for (size_t i = 0; i < kBones; ++i) skin[i] = inv * world[i] * bind[i];
        // Stands in for the bounding-sphere work with one centre moved by the root.
        Eigen::Vector3f sphere = world[0] * centre;
        benchmark::DoNotOptimize(skin.data());
        benchmark::DoNotOptimize(sphere);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BM_Eigen_chain);

}  // namespace
