// KfParticleBillboardCalculateOrbit over 1,000 particles (drag, orbit, a
// new time every call) beside the same closed form for position, size and
// rotation written with Eigen arrays over the same particles. The Eigen
// side skips what the block also does per particle (re-birth bookkeeping,
// pattern, colour, the vertex record), so it is the yardstick of the
// arithmetic alone. Figures are particles per second.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "effect/draw/kf_particle_billboard.h"
#include "src/scene/Random.h"

namespace {

constexpr int kParticles = 1000;

// The settings of both benchmarks' block. The drag must stay nonzero, because the Eigen side
// divides by it and by its square.
KfParticleBillboardParam param() {
    KfParticleBillboardParam p{};
    p.count = kParticles;
    p.emitPeriod = 60.0f;
    p.life = 90.0f;
    p.lifeSpread = 30.0f;
    p.birthType = 1;
    p.birthBox = {10.0f, 10.0f, 10.0f, 0.0f};
    p.v0 = {0.0f, 2.0f, 0.0f, 0.0f};
    p.v0Spread = {1.0f, 1.0f, 1.0f, 0.0f};
    p.acceleration = {0.0f, -0.05f, 0.0f, 0.0f};
    p.drag = 0.02f;
    p.orbitSpeed = 2.0f;
    p.orbitSpeedSpread = 1.0f;
    p.patternCount = 1;
    p.framesPerPattern = -1.0f;
    p.size = 1.0f;
    p.sizeGrowth = 0.01f;
    p.rotationSpeed = 3.0f;
    for (int i = 0; i < 4; ++i) p.colorBirth[i] = p.colorMiddle[i] = p.colorEnd[i] = 1.0f;
    p.fadeIn = 10.0f;
    p.fadeOut = 10.0f;
    return p;
}

// Owns the memory of one particle block. b points into storage, so storage must not be resized
// after construction, and a copied Block would still point at the first one's memory.
struct Block {
    std::vector<uint64_t> storage;
    KfParticleBillboard* b;
    Block() {
        const KfParticleBillboardParam p = param();
        // The byte size is rounded up to whole 8-byte words, which also align the block: 100 bytes
        // give 100 / 8 + 1 = 13 words, 104 bytes. An exact multiple gets one spare word.
        storage.resize(KfParticleBillboardCalcSize(&p) / 8 + 1);
        b = reinterpret_cast<KfParticleBillboard*>(storage.data());
        // Seeded before the block is initialised, so each benchmark starts from the same random
        // state.
        _sRandom::initRandMT(1);
        KfParticleBillboardInit(b, &p, 0);
        KfParticleBillboardCalculateOrbit(b, 200.0f, nullptr);  // every particle set up
    }
};

void BM_KfCalculateOrbit(benchmark::State& state) {
    Block block;
    float t = 200.0f;
    for (auto _ : state) {
        KfParticleBillboardCalculateOrbit(block.b, t, nullptr);
        benchmark::DoNotOptimize(block.b->vertices[0]);
        t += 0.25f;
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_KfCalculateOrbit);

void BM_EigenClosedForm(benchmark::State& state) {
    using A = Eigen::ArrayXf;
    Block block;
    const KfParticleBillboard& h = *block.b;
    A delay(kParticles), life(kParticles), size(kParticles), angle(kParticles), orbit(kParticles);
    A bx(kParticles), by(kParticles), bz(kParticles), vx(kParticles), vy(kParticles), vz(kParticles);
    A ax(kParticles), ay(kParticles), az(kParticles);
    // One column per field, filled outside the timed loop, so that gathering the particle records
    // is not counted.
    for (int i = 0; i < kParticles; ++i) {
        const KfParticleBillboardSub& p = h.particles[i];
        delay[i] = p.delay, life[i] = p.life, size[i] = p.size, angle[i] = p.angle;
        orbit[i] = static_cast<float>(p.orbitSpeed);
        bx[i] = p.birth.x, by[i] = p.birth.y, bz[i] = p.birth.z;
        vx[i] = p.velocity.x, vy[i] = p.velocity.y, vz[i] = p.velocity.z;
        ax[i] = p.acceleration.x, ay[i] = p.acceleration.y, az[i] = p.acceleration.z;
    }
    const float k = h.drag;
    A x(kParticles), y(kParticles), z(kParticles), width(kParticles), turn(kParticles);
    float t = 200.0f;
    for (auto _ : state) {
        // The results are named as A, not auto: auto would keep unevaluated Eigen expressions and
        // work them out again at each use.
        const A elapsed = t - delay;
        // Wraps the time into the current life: elapsed 200 with life 90 gives floor(2.22) = 2, so
        // the age is 200 - 180 = 20.
        const A age = elapsed - (elapsed / life).floor() * life;
        const A kt = (k * age).abs();
        // The series of exp(kt) up to the fifth power, nested; its inverse stands for exp(-kt). At
        // kt = 1 it is 2.7167, whose inverse is 0.3681 against the true 0.3679.
        const A poly = 1.0f + kt * (1.0f + kt * (0.5f + kt * (0.16666667f + kt * (0.041666668f + kt * 0.0083333338f))));
        // With g, the offsets below solve motion under constant acceleration and a drag
        // proportional to velocity: a * age / k + (k * v - a) * (1 - exp(-k * age)) / k^2.
        const A g = (1.0f - poly.inverse()) / (k * k);
        const A dx = ax * age / k + (k * vx - ax) * g;
        const A dy = ay * age / k + (k * vy - ay) * g;
        const A dz = az * age / k + (k * vz - az) * g;
        // The floor keeps whole angle units, 65536 of which make one turn: 65536 * 9.5873802e-05 =
        // 6.2832 radians.
        const A phi = (orbit * age).floor() * 9.5873802e-05f;
        const A c = phi.cos(), s = phi.sin();
        // About the unturned axis (0, 1, 0).
        x = bx + c * dx + s * dz;
        y = by + dy;
        z = bz - s * dx + c * dz;
        width = (age * h.sizeGrowth + size).max(0.0f);
        turn = h.rotationSpeed * age + angle;
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(turn.data());
        t += 0.25f;
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_EigenClosedForm);

}  // namespace
