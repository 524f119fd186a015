// The renderer hub for the writers of its pending frame values (scene
// animation, the spring camera): made for the test, its pending glare and
// depth of field seeded with values no writer gives, so a test sees whether
// anything was written, even a value equal to the default.
#pragma once

#include "sceneframe/Scene.h"
#include "tests/support/ScopedEnv.h"

namespace hubtest {

class HubValues {
public:
    HubValues() {
        KScene::Scene::initialize(nullptr);
        seed();
    }
    ~HubValues() { KScene::Scene::terminate(); }
    HubValues(const HubValues&) = delete;
    HubValues& operator=(const HubValues&) = delete;

    void seed() {
        values().glare = KScene::GlareParam(kSeed, kSeed);
        for (float& v : values().dof.value) v = kSeed;
    }
    KScene::Scene::FrameValues& values() { return KScene::Scene::instance_->pendingFrameValues(); }
    bool glareWritten() { return values().glare.scale != kSeed; }
    bool dofWritten() { return values().dof.value[0] != kSeed; }

private:
    static constexpr float kSeed = -12345.0f;
    // Without shader sources the hub needs no GL.
    testsupport::ScopedEnv noKiv_{"KIV_DIR", nullptr};
};

}  // namespace hubtest
