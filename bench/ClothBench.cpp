// One step of a 32 x 32 cloth part (1,024 vertices, structural, shear and
// bend springs, 8 spheres) beside the same step written with Eigen arrays,
// and one frame of a player cloth with five parts (the frame of four
// players is four of these). Counters: the time a vertex, and for the
// player cloth the time of four players' frames.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "game/cloth/Cloth.h"
#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothPart.h"
#include "game/cloth/ClothTarget.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sVector3d;

// Both one-step benchmarks build a fresh Grid from these two sizes, so their times a vertex
// compare equal work.
constexpr int kSide = 32;
constexpr int kSpheres = 8;

// The grid, its part over batches at its places, 8 spheres along it, and a
// palette that swings.
struct Grid {
    _sSerial::_sSceneDatabase* db = nullptr;
    // Members are destroyed in reverse order, so part goes before the batches and the target it
    // was built from.
    std::unique_ptr<hClothTarget> target;
    std::unique_ptr<scenetest::FakeBatch> normals, plain;
    std::unique_ptr<hClothPart> part;
    std::vector<hClothPart::Col> spheres;

    Grid() {
        serialtest::startObjectSystem();
        const clothfixture::TargetMesh mesh = clothfixture::gridMesh("clothTarget_Spine_M1_N_Shape", kSide, kSide, 0.5f);
        db = clothfixture::buildTargets({mesh});
        target = std::make_unique<hClothTarget>(db->shapeHeader.data[0]);
        normals = std::make_unique<scenetest::FakeBatch>(
            clothtest::fakeBatch(clothfixture::costumeAt("n", mesh.positions, true)));
        plain = std::make_unique<scenetest::FakeBatch>(
            clothtest::fakeBatch(clothfixture::costumeAt("p", mesh.positions, false)));
        // The part's constructor takes both link sets, so each batch has to be matched against the
        // target before part is made.
        hClothPart::Links n, p;
        target->match(n, normals.get());
        target->match(p, plain.get());
        part = std::make_unique<hClothPart>(normals.get(), target.get(), player_param[0].param[2], n, p, 1);
        // Centres run along x from 0 to 14 in steps of 2, all at the same y and z. They are
        // written straight into modelCentre, which is the field the Eigen step reads.
        for (int s = 0; s < kSpheres; ++s) {
            hClothPart::Col c;
            c.set({}, 2, 0, 4.0f);
            c.modelCentre = {2.0f * s, -8.0f, 1.5f};
            spheres.push_back(c);
        }
    }
    ~Grid() { db->unlink(); }
};

// The angle is 0.4 * sin(0.1 * step): zero at step 0, near its peak of 0.4 at step 16, and back to
// the start after about 63 steps. Both one-step benchmarks call this with the same step numbers,
// so they follow the same motion.
KScene::Mat3 swing(int64_t step) {
    return clothtest::skin(clothtest::turned(0.4f * std::sin(0.1f * float(step)), {0.0f, 0.0f, 0.0f}));
}

void BM_ClothPartExec(benchmark::State& state) {
    Grid g;
    KScene::Mat3 m[1] = {swing(0)};
    // Done once outside the timing with the step 0 matrix. The loop increments before use, so the
    // first measured step is step 1.
    g.part->reset(m);
    int64_t step = 0;
    for (auto _ : state) {
        m[0] = swing(++step);
        g.part->exec(_sVector3d::zero, m, g.spheres.data(), kSpheres);
        benchmark::DoNotOptimize(g.part->position.data());
    }
    // The rate is vertices per second, and kInvert turns it into seconds per vertex, which the
    // console prints with an n suffix. A step of 10.24 us over 1,024 vertices shows as 10n.
    state.counters["ns_per_vertex"] = benchmark::Counter(double(state.iterations()) * g.part->vertexNum,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClothPartExec)->Unit(benchmark::kMicrosecond);

// The same step on Eigen arrays: 4 x n float columns, one matrix.
struct EigenPart {
    using Cols = Eigen::Array<float, 4, Eigen::Dynamic>;
    // The fourth row is 1 in bind, so that a 3 x 4 matrix adds its translation, and 0 in all the
    // others. Every later step keeps it 0, which lets whole columns be added and subtracted
    // without masking.
    Cols bind, position, offset, velocity, normal, accel;
    Eigen::ArrayXf scale;
    Eigen::Array<float, 4, Eigen::Dynamic> weights;
    std::vector<std::array<uint8_t, 4>> indices;
    std::vector<uint8_t> fixed, collided;
    std::vector<std::pair<int, int>> links;
    // Parallel to links: rest[l] is the rest length of links[l].
    std::vector<float> rest;
    std::vector<uint16_t> triangles;
    CLOTH_PARAM param;
    // Stays -1 when no vertex is fixed, and exec then applies no attachment acceleration.
    int anchor = -1;
    Eigen::Vector3f lastPos = Eigen::Vector3f::Zero(), lastVel = Eigen::Vector3f::Zero();

    // Copies everything exec needs out of the part and its target, so both versions start from the
    // same mesh, weights and parameters but share no state afterwards.
    explicit EigenPart(const hClothPart& p) : param(p.param) {
        const hClothTarget& t = *p.target;
        const int n = t.vertexNum;
        bind.resize(4, n);
        for (int i = 0; i < n; ++i) bind.col(i) << t.bindPos[i].x, t.bindPos[i].y, t.bindPos[i].z, 1.0f;
        position = offset = velocity = normal = accel = Cols::Zero(4, n);
        scale = Eigen::Map<const Eigen::ArrayXf>(p.offsetScale.data(), n);
        weights.resize(4, n);
        for (int i = 0; i < n; ++i)
            weights.col(i) << p.blendWeight[i][0], p.blendWeight[i][1], p.blendWeight[i][2], p.blendWeight[i][3];
        indices = p.blendIndex;
        fixed = t.fixed;
        collided.assign(size_t(n), 0);
        // No break here, so the fixed vertex with the highest index becomes the anchor.
        for (int i = 0; i < n; ++i)
            if (fixed[size_t(i)]) anchor = i;
        // The three spring families are flattened into one list. Links and rest lengths are
        // appended in the same family order, which is what keeps rest[l] matched to links[l].
        const std::vector<hClothTarget::Link>* families[3] = {&t.structLinks, &t.shearLinks, &t.bendLinks};
        const std::vector<float>* rests[3] = {&t.structRest, &t.shearRest, &t.bendRest};
        for (int f = 0; f < 3; ++f) {
            for (const auto& l : *families[f]) links.emplace_back(l.first, l.second);
            rest.insert(rest.end(), rests[f]->begin(), rests[f]->end());
        }
        triangles = t.triangles;
    }

    // The order matters: springs and collisions work on the positions skinned at the top, while
    // integration changes only velocity and offset. A new offset therefore shows in position at
    // the next call, when skinning adds it.
    void exec(const std::vector<Eigen::Matrix<float, 3, 4>>& palette, const std::vector<hClothPart::Col>& spheres) {
        const int n = int(bind.cols());
        // Skin with four weights, and offset.
        for (int i = 0; i < n; ++i) {
            // Indices are not checked against the palette. The benchmark passes a single matrix,
            // so every index has to be 0.
            Eigen::Vector3f s = Eigen::Vector3f::Zero();
            for (int j = 0; j < 4; ++j) s += weights(j, i) * (palette[indices[size_t(i)][j]] * bind.col(i).matrix());
            // Position is rebuilt from the skinned pose each step, and offset alone carries the
            // cloth's displacement over. A scale of 0 holds a vertex to the skin whatever its
            // offset.
            position.col(i).head<3>() = s.array() + offset.col(i).head<3>() * scale(i);
        }
        // Attachment acceleration.
        Eigen::Vector3f acc = Eigen::Vector3f::Zero();
        // Velocity here is the anchor's move since the last call, not divided by time, and the
        // acceleration is the change in that move times fixAccelRate. lastPos starts at the
        // origin, so the first call sees a jump from there, which the limit below bounds.
        if (anchor >= 0) {
            const Eigen::Vector3f a = position.col(anchor).head<3>().matrix();
            const Eigen::Vector3f vel = a - lastPos;
            acc = (vel - lastVel) * param.fixAccelRate;
            const float len = acc.norm();
            // A longer vector is cut to length 1.05 with its direction kept: (0, 3, 4) has length
            // 5, is scaled by 0.21 and becomes (0, 0.63, 0.84).
            if (len > 1.0f) acc *= 1.05f / len;
            lastPos = a;
            lastVel = vel;
        }
        Eigen::Array4f base;
        // The anchor's acceleration enters negated, so free vertices lag behind the attachment,
        // and y gets a constant downward pull as well.
        base << -acc.x(), -0.03f - acc.y(), -acc.z(), 0.0f;
        // Overwrites accel for every vertex, so nothing in it carries over from the previous step.
        accel = base.replicate(1, n);
        for (size_t l = 0; l < links.size(); ++l) {
            const auto [a, b] = links[l];
            const Eigen::Array4f d = position.col(b) - position.col(a);
            const Eigen::Array4f dv = velocity.col(b) - velocity.col(a);
            const float sq = d.head<3>().square().sum();
            // Equals the square root of sq, but the smallest normal float in the divisor makes
            // coincident ends give 0 instead of 0/0. The test below then skips the link before d
            // is divided by len.
            const float len = sq / (std::sqrt(sq) + 1.1754944e-38f);
            if (!(len > 0.0f)) continue;
            const Eigen::Array4f u = d / len;
            // Damping follows the relative speed along the link and acts whether it is stretched
            // or slack. It is positive when the ends move apart, which pulls them together.
            float k = param.dampRate * (u.head<3>() * dv.head<3>()).sum();
            // The spring resists stretching only: at rest 0.5 and length 0.6 it adds 0.1 *
            // springRate, at length 0.4 nothing.
            if (len - rest[l] > 0.0f) k += (len - rest[l]) * param.springRate;
            // u points from a to b, so a positive k draws a towards b, and b gets the equal and
            // opposite change.
            accel.col(a) += u * k;
            accel.col(b) -= u * k;
        }
        const float h = param.timeStep;
        for (int i = 0; i < n; ++i) {
            // Fixed vertices are never integrated, so their offset stays zero and skinning puts
            // them exactly on the animated pose.
            if (fixed[size_t(i)]) continue;
            // Velocity is updated first and the offset uses the new value (semi-implicit Euler).
            // Swapping the two lines would change the motion.
            velocity.col(i) += accel.col(i) * h;
            offset.col(i) += velocity.col(i) * h;
            // Shrinks the offset back towards the skinned pose, more strongly at speed: at speed
            // 10 the factor is keepRate - 0.105.
            offset.col(i) *= param.keepRate - 0.00105f * velocity.col(i).head<3>().square().sum();
            collided[size_t(i)] = 0;
        }
        for (int i = 0; i < n; ++i) {
            if (collided[size_t(i)]) continue;
            // The loop goes on after a hit, so where spheres overlap, a later one tests the
            // position the earlier one has already pushed.
            for (const auto& s : spheres) {
                Eigen::Array4f d = position.col(i);
                // Subtracting d.w() from itself leaves the fourth component 0, so the push below
                // cannot alter that row.
                d -= Eigen::Array4f(s.modelCentre.x, s.modelCentre.y, s.modelCentre.z, d.w());
                const float sq = d.head<3>().square().sum();
                if (!(sq < s.radius2)) continue;
                const float len = std::sqrt(sq);
                // A vertex exactly at the centre has no direction to be pushed in, and the push
                // would divide by zero.
                if (len == 0.0f) continue;
                collided[size_t(i)] = 1;
                // Moves the vertex out to the surface: with radius 4 and distance 2 the factor is
                // 1, which doubles d to length 4. Offset is left alone, so only the zeroed
                // velocity carries into the next step.
                position.col(i) += d * ((s.radius - len) / len);
                velocity.col(i).setZero();
                accel.col(i).setZero();
            }
        }
        normal.setZero();
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const Eigen::Vector3f p0 = position.col(triangles[t]).head<3>().matrix();
            // Left unnormalised: its length is twice the triangle's area, so larger triangles
            // weigh more in the vertex normals.
            const Eigen::Vector3f c = (position.col(triangles[t + 1]).head<3>().matrix() - p0)
                                          .cross(position.col(triangles[t + 2]).head<3>().matrix() - p0);
            for (int k = 0; k < 3; ++k) normal.col(triangles[t + size_t(k)]).head<3>() += c.array();
        }
        // The tiny term in the division gives a vertex that no triangle uses a zero normal instead
        // of NaN.
        const Eigen::ArrayXf lengths = normal.topRows<3>().square().colwise().sum().sqrt().transpose();
        normal.topRows<3>().rowwise() /= (lengths + 1.1754944e-38f).transpose();
    }
};

void BM_ClothPartExecEigen(benchmark::State& state) {
    Grid g;
    // Built from g.part, which is never stepped here, so only the Eigen version is timed.
    EigenPart e(*g.part);
    int64_t step = 0;
    for (auto _ : state) {
        const KScene::Mat3 s = swing(++step);
        std::vector<Eigen::Matrix<float, 3, 4>> palette(1);
        // Each row of the matrix becomes a column of the 3 x 4 one. Row 3 lands in the column
        // multiplied by bind's 1, so it acts as the translation.
        for (int c = 0; c < 4; ++c) palette[0].col(c) << s.row[c].x, s.row[c].y, s.row[c].z;
        e.exec(palette, g.spheres);
        benchmark::DoNotOptimize(e.position.data());
    }
    state.counters["ns_per_vertex"] = benchmark::Counter(double(state.iterations()) * double(e.bind.cols()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClothPartExecEigen)->Unit(benchmark::kMicrosecond);

// A player cloth of five parts: sleeves 6 x 10, body 16 x 16, legs 8 x 10,
// each over its two batches, with character 0's 35 spheres spread over the
// parts; one frame is the manager's exec of one player.
void BM_ClothExec(benchmark::State& state) {
    serialtest::startObjectSystem();
    const char* names[5] = {"clothTarget_Arm_L_M1_N_Shape", "clothTarget_Arm_R_M1_N_Shape",
                            "clothTarget_Spine_M1_N_Shape", "clothTarget_UpLeg_L_M1_N_Shape",
                            "clothTarget_UpLeg_R_M1_N_Shape"};
    const int columns[5] = {6, 6, 16, 8, 8}, rows[5] = {10, 10, 16, 10, 10};
    std::vector<clothfixture::TargetMesh> meshes;
    std::vector<clothfixture::CostumeBatch> costume;
    int vertices = 0;
    for (int k = 0; k < 5; ++k) {
        clothfixture::TargetMesh mesh = clothfixture::gridMesh(names[k], columns[k], rows[k], 0.5f);
        // Sets the parts 20 apart along x, at 0 to 80. The sphere centres below use the same
        // spacing.
        for (auto& p : mesh.positions) p.x += 20.0f * float(k);
        meshes.push_back(mesh);
        costume.push_back(clothfixture::costumeAt("n", mesh.positions, true));
        costume.push_back(clothfixture::costumeAt("p", mesh.positions, false));
        vertices += columns[k] * rows[k];
    }
    _sSerial::_sSceneDatabase* targetsDb = clothfixture::buildTargets(meshes);
    // targets owns the objects and list holds plain pointers to them. Growing targets moves only
    // the unique_ptrs, so those pointers stay valid.
    std::vector<std::unique_ptr<hClothTarget>> targets;
    std::vector<hClothTarget*> list;
    for (int k = 0; k < 5; ++k) {
        targets.push_back(std::make_unique<hClothTarget>(targetsDb->shapeHeader.data[k]));
        list.push_back(targets.back().get());
    }
    _sSerial::_sSceneDatabase* model = clothfixture::buildCostume(costume);
    _sSceneManager scene;
    _sTree tree;
    tree.initialize(&scene, model);
    clothtest::Batches batches;
    for (const auto& c : costume)
        batches.list.push_back(std::make_unique<scenetest::FakeBatch>(clothtest::fakeBatch(c)));
    std::vector<hClothPart::Col> spheres(35);
    // s % 5 deals the 35 spheres out as seven to each part, all seven at one place: sphere 7 goes
    // to part 2 with its centre at x = 41.
    for (int s = 0; s < 35; ++s) {
        spheres[size_t(s)].set({}, s % 5, 0, 1.0f);
        spheres[size_t(s)].modelCentre = {20.0f * float(s % 5) + 1.0f, -2.0f, 0.5f};
    }
    hCloth cloth(&tree, list.data(), 5, player_param[0].param, 7, spheres.data(), 35, &clothtest::Batches::get,
                 &batches);
    cloth.setEnable(true);
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        for (uint32_t i = 0; i < tree.ulVertexBlendMtxNumber; ++i)
            tree.pVertexBlendMtx[i] = clothtest::turned(0.4f * std::sin(0.1f * float(step)));
        cloth.exec({0.1f * float(step), 0, 0}, 1.0f);
    }
    state.counters["vertices"] = vertices;
    state.counters["ns_per_vertex"] = benchmark::Counter(double(state.iterations()) * vertices,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Dividing the iterations by 4 before the inversion gives four times the frame time: a 50 us
    // frame shows as 200 us.
    state.counters["four_players"] = benchmark::Counter(double(state.iterations()) / 4.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The tree was initialised from model, so it is destroyed before model is released.
    tree.destroy();
    model->unlink();
    targetsDb->unlink();
}
BENCHMARK(BM_ClothExec)->Unit(benchmark::kMicrosecond);

}  // namespace
