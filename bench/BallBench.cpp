/*
 * Times the ball's path calculation for one long shot against a stub stadium, beside a bare loop
 * of gravity and drag as a yardstick. The stub answers the ball's world queries while it is
 * installed through ballWorld::set.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "game/ball/Ball.h"
#include "game/ball/BallWorld.h"

using _sSerial::_sVector3d;

namespace {

// A stadium whose back walls stand 20 behind the baselines.
class Stadium : public ballWorld {
public:
    bool getStadium(float& low, float& x, float& z) override {
        low = -200.0f;
        x = 200.0f;
        z = 200.0f;
        return true;
    }
    bool intersect(const _sVector3d& a, const _sVector3d& b, _sVector3d& hit, _sVector3d& normal) override {
        for (float wall : {138.85f, -138.85f}) {
            // A positive product means both ends lie on the same side of the wall, so the segment
            // misses it. From z = 130 to 140 the wall at 138.85 is crossed at t = 0.885.
            if ((a.z - wall) * (b.z - wall) > 0.0f) continue;
            const float t = (wall - a.z) / (b.z - a.z);
            hit = a + (b - a) * t;
            normal = {0.0f, 0.0f, wall > 0.0f ? -1.0f : 1.0f};
            return true;
        }
        return false;
    }
};

void BM_CalcLocusRally(benchmark::State& state) {
    Stadium world;
    ballWorld::set(&world);
    auto b = std::make_unique<ball>();
    for (auto _ : state) {
        // Every pass starts from the same state, so each iteration times the same shot.
        b->resetPos();
        b->ulState_ = 0;
        b->setGrav(0.0f);
        b->vSpin_ = {0.0f, 0.001f, -3.0f};
        b->fSpin_rate_ = 0.5f;
        // Low over the net, long, into the back wall after its bounce.
        b->calcLocus({5.0f, 9.0f, -110.0f}, {-10.0f, 40.0f, 300.0f}, true);
        benchmark::DoNotOptimize(b->slLocus_num_);
    }
    // The stadium is a local, so it is taken out before it goes out of scope.
    ballWorld::set(nullptr);
}
BENCHMARK(BM_CalcLocusRally);

void BM_BareGravityDrag600(benchmark::State& state) {
    for (auto _ : state) {
        _sVector3d p{5.0f, 9.0f, -110.0f};
        // The rally shot's velocity, divided by 60 to give movement per step.
        _sVector3d v{-10.0f / 60.0f, 40.0f / 60.0f, 300.0f / 60.0f};
        float out[600][3];
        for (int i = 0; i < 600; ++i) {
            v.y -= 1.7531f / 60.0f;
            v.x *= 0.99f;
            v.z *= 0.99f;
            p = p + v;
            out[i][0] = p.x;
            out[i][1] = p.y;
            out[i][2] = p.z;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BareGravityDrag600);

}  // namespace
