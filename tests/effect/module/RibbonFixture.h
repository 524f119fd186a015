// What the tail and belt tests share: parameter blocks from their record
// structs, and a skeleton model in front of the camera of a scene pass
// with its drawing environment.
#pragma once

#include <cstring>

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/EffectBuilder.h"
#include "tools/writers/SkeletonFixture.h"

namespace ribbontest {

// A parameter block of exactly the record's bytes.
template <class P>
effectbuilder::Param raw(const P& p) {
    effectbuilder::Param r;
    r.bytes.resize(sizeof p);
    std::memcpy(r.bytes.data(), &p, sizeof p);
    return r;
}

// A skeleton ten units in front of the camera: root at (0, 0, -10), node 1
// one unit right of it, node 2 three up, node 3 one left; the pass's
// camera looks down -z from the origin.
class SkeletonScene : public drawtest::Pass {
protected:
    void SetUp() override {
        serialtest::startObjectSystem();
        drawtest::Pass::SetUp();
        engineCamera.vTarget = {0.0f, 0.0f, -1.0f};
        skeletonfixture::Scene scene;
        scene.skeletons = {{"skeleton",
                            0,
                            {{"root", -1, -1, -1, skeletonfixture::move(0, 0, -10)},
                             {"a", 0, -1, -1, skeletonfixture::move(1, 0, 0)},
                             {"b", 0, -1, -1, skeletonfixture::move(0, 3, 0)},
                             {"c", 0, -1, -1, skeletonfixture::move(-1, 0, 0)}}}};
        db = skeletonfixture::build(scene);
        ASSERT_NE(db, nullptr);
        model = new HyModel(db, false);
        object = new HyObject3D(model, nullptr);
        ASSERT_EQ(object->GetNodeCount(), 4u);
    }
    void TearDown() override {
        delete object;
        delete model;
        db->unlink();
        drawtest::Pass::TearDown();
    }

    _sSerial::_sSceneDatabase* db = nullptr;
    HyModel* model = nullptr;
    HyObject3D* object = nullptr;
};

}  // namespace ribbontest
