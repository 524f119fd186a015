// What the tests of the director's shot cameras share: seeds of the
// engine's generator chosen by the draws they give, stage layouts of camera
// positions around a player, and a court with a match, its players placed
// and the stage's camera text written.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "sceneframe/CameraPhysics.h"
#include "src/scene/Random.h"
#include "tests/support/CourtState.h"

namespace shottest {

using V3 = _sSerial::_sVector3d;

constexpr float kPi = 3.14159265f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kFovCap = 0.87266463f;

// The draws a seed gives first.
inline std::vector<uint32_t> drawsOf(uint32_t seed, int n) {
    _sRandom::initRandMT(seed);
    std::vector<uint32_t> d(static_cast<size_t>(n));
    for (uint32_t& x : d) x = _sRandom::getRandMT_U32();
    return d;
}

// The first seed whose first n draws satisfy want.
inline uint32_t seedWhere(int n, const std::function<bool(const std::vector<uint32_t>&)>& want) {
    for (uint32_t seed = 1; seed < 400000; ++seed)
        if (want(drawsOf(seed, n))) return seed;
    ADD_FAILURE() << "no seed found";
    return 1;
}

// Stage positions: every one in front of a player at z 50 facing the net,
// spread across the court.
inline std::vector<V3> frontLayout(int n) {
    std::vector<V3> p;
    for (int k = 1; k <= n; ++k) p.push_back({static_cast<float>(k % 7 - 3) * 8.0f, 30.0f, 0.0f});
    return p;
}

// Odd numbers in front of that player, even numbers behind, all within 45
// degrees of its facing axis.
inline std::vector<V3> frontBackLayout(int n) {
    std::vector<V3> p = frontLayout(n);
    for (int k = 2; k <= n; k += 2) p[static_cast<size_t>(k - 1)].z = 110.0f;
    return p;
}

// The view shows a half-height R around a target at distance d.
inline float fovFor(float R, const V3& eye, const V3& target) {
    const float f = 2.0f * std::atan2(R, (target - eye).getLength());
    return f < kFovCap ? f : kFovCap;
}

// A singles match on stage 0 whose last point player 0 won; player 0 on its
// half at z 50 facing the net, player 1 at z -100; no officials on court;
// 54 stage positions in front of player 0.
class ShotCourt : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(court_.start());
        court_.startMatch(2, 0);
        court_.winPoint(0);
        officials().officialCount = 0;
        court_.setPlayer(0, {.position = {0.0f, 0.0f, 50.0f}, .facing = kPi});
        court_.setPlayer(1, {.position = {0.0f, 0.0f, -100.0f}, .facing = 0.0f});
        court_.setCameraPositions(frontLayout(54));
    }
    void TearDown() override {
        if (r().isPlaying()) r().restore();
        court_.stop();
    }

    camera& d() { return *g_pTennis->pCamera_; }
    replay& r() { return *g_pTennis->pReplay_; }
    KScene::CameraPhysics& ph() { return *d().pPhysics; }
    courtOfficialManager& officials() { return *g_pTennis->pOfficialManager_; }
    V3 face(long slot) { return court_.pl(slot).vFacePos; }
    V3 body(long slot) { return court_.pl(slot).vRootPos; }
    const V3& position(int n) { return g_pTennis->pField_->cameraData_.points[n - 1]; }
    // The mode set up with the generator seeded.
    void select(int32_t mode, uint32_t seed) {
        d().slMode = mode;
        _sRandom::initRandMT(seed);
        d().reset();
    }

    testsupport::CourtState court_;
};

}  // namespace shottest
