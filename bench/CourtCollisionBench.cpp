// The court's segment query (the ball's wall check, up to 600 a flight) on a
// synthetic stand of 20,000 triangles: tiered rows round an oval stadium.
// Beside it, the same answer from a test of every triangle, which is what
// the grid saves. Ball steps are short segments inside the stadium; camera
// lines of sight are long ones across it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/court/FieldCollision.h"
#include "tools/writers/CollisionFixture.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sVector3d;

// Each row stores kAround + 1 = 201 vertices, because column 200 repeats the position of column 0
// at a full turn and so closes the ring.
constexpr int kAround = 200;
constexpr int kRows = 50;  // 200 x 50 quads: 20,000 triangles

struct Stand {
    fieldCollision field;
    _sSerial::_sSceneDatabase* db = nullptr;
    std::vector<std::pair<_sVector3d, _sVector3d>> steps, sights;

    Stand() {
        serialtest::startObjectSystem();
        std::vector<_sVector3d> p;
        for (int r = 0; r <= kRows; ++r) {
            for (int a = 0; a <= kAround; ++a) {
                const float angle = 6.2831853f * float(a) / kAround;
                // Row 0 is an oval of half-axes 100 and 190 at height 0. Each row is 2% wider and
                // one unit higher, so row 50 ends at twice the size and height 50.
                const float out = 1.0f + 0.02f * float(r);
                p.push_back({100.0f * out * std::sin(angle), float(r), 190.0f * out * std::cos(angle)});
            }
        }
        std::vector<uint16_t> tris;
        for (int r = 0; r < kRows; ++r) {
            for (int a = 0; a < kAround; ++a) {
                // Row 1, column 0 is vertex 201. The last index is 50 * 201 + 200 = 10250, which
                // fits 16 bits; a much finer stand would overflow the cast.
                const auto at = [](int row, int col) { return uint16_t(row * (kAround + 1) + col); };
                tris.insert(tris.end(), {at(r, a), at(r + 1, a), at(r, a + 1), at(r, a + 1), at(r + 1, a), at(r + 1, a + 1)});
            }
        }
        db = collisionfixture::build(p, collisionfixture::stripOf(tris));
        field.createCollisionTriangleList(db->getDisplayList(0));

        // The fixed seed gives the grid and the full scan the same 1,024 segments on each run. A
        // step moves at most 2 units along each axis.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> x(-110.0f, 110.0f), z(-200.0f, 200.0f), y(0.0f, 30.0f), d(-2.0f, 2.0f);
        for (int i = 0; i < 1024; ++i) {
            const _sVector3d a{x(random), y(random), z(random)};
            steps.push_back({a, a + _sVector3d{d(random), d(random), d(random)}});
            sights.push_back({a, {x(random), y(random), z(random)}});
        }
    }
    ~Stand() { db->unlink(); }
};

Stand& stand() {
    // Built on the first call and shared by the four benchmarks. That call happens before the
    // timed loop starts, so building the mesh is not in a figure.
    static Stand s;
    return s;
}

// The nearest hit over every triangle.
bool bruteForce(const fieldCollision& field, const _sVector3d& a, const _sVector3d& b, ColInfo* hit) {
    // kNO_HIT doubles as the starting bound: only a smaller result counts as a hit, and without
    // one *hit stays untouched.
    float best = fieldCollision::kNO_HIT;
    for (const Triangle& t : field.getTriangles()) {
        _sVector3d p;
        const float s = fieldCollision::testIntersectionLineSegment(p, t, a, b - a);
        // The strict comparison keeps the earlier triangle when two are equally near.
        if (s < best) {
            best = s;
            *hit = {t.normal, p};
        }
    }
    return best != fieldCollision::kNO_HIT;
}

template <bool Grid>
void segments(benchmark::State& state, const std::vector<std::pair<_sVector3d, _sVector3d>>& list) {
    Stand& s = stand();
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        // The mask wraps the index, so query 1024 reads entry 0 again. It needs a list of exactly
        // 1,024 entries, the count the Stand constructor makes.
        const auto& [a, b] = list[i++ & 1023];
        ColInfo hit;
        const bool h = Grid ? s.field.intersect(&hit, a, b) : bruteForce(s.field, a, b, &hit);
        hits += h;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit rate"] = benchmark::Counter(double(hits) / double(state.iterations()));
}

void BM_GridBallStep(benchmark::State& state) { segments<true>(state, stand().steps); }
void BM_EveryTriangleBallStep(benchmark::State& state) { segments<false>(state, stand().steps); }
void BM_GridLineOfSight(benchmark::State& state) { segments<true>(state, stand().sights); }
void BM_EveryTriangleLineOfSight(benchmark::State& state) { segments<false>(state, stand().sights); }

BENCHMARK(BM_GridBallStep);
BENCHMARK(BM_EveryTriangleBallStep);
BENCHMARK(BM_GridLineOfSight);
BENCHMARK(BM_EveryTriangleLineOfSight);

}  // namespace
