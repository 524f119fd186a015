// The camera and screen modules on a pass whose environment shows a camera:
// position, target and roll set from the leaf, the leaf turned toward the
// camera, the field of view from a sent angle, and the screen quad's
// corners, colours, scrolling and drawing; and all of them inert without a
// camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effect/module/vkm_camera.h"
#include "effect/module/vkm_screen.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/ModuleRig.h"

using effectbuilder::Param;
using modulerig::Rig;
using modulerig::translation;

namespace {

void expectNear(const _sSerial::_sVector3d& v, float x, float y, float z, float eps = 1e-4f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

IzMatrix translated(float x, float y, float z) {
    IzMatrix m;
    IzMatrixUnit(&m);
    IzMatrixTranslateXYZ(&m, x, y, z);
    return m;
}

class CameraModules : public drawtest::Pass {
protected:
    void SetUp() override {
        drawtest::Pass::SetUp();
        ASSERT_NE(VkmCurrentCamera(), nullptr);
        engineCamera.vEye = {0.0f, 0.0f, 10.0f};
        engineCamera.vTarget = {0.0f, 0.0f, 0.0f};
        engineCamera.vUp = {0.0f, 1.0f, 0.0f};
        engineCamera.vDirection = {0.0f, 0.0f, -1.0f};
        engineCamera.setLookAt();
    }
};

}  // namespace

TEST_F(CameraModules, TargetAndPositionFollowTheLeafWithoutAccumulating) {
    Rig target(Param().u32(0));
    auto t = target.make<_vkmCameraTarget>();
    target.base = translated(1, 2, 3);
    target.tick(*t, 0.0f);
    expectNear(engineCamera.vTarget, 1, 2, 3);

    // Mode 1: the position of the window's first call, carried by the leaf.
    Rig position(Param().u32(1));
    auto p = position.make<_vkmCameraPosition>();
    position.base = translated(0, 0, 5);
    for (int i = 0; i < 3; ++i) {
        position.tick(*p, static_cast<float>(i));
        expectNear(engineCamera.vEye, 0, 0, 15);
    }
    // Mode 0: the leaf's own position.
    Rig here(Param().u32(0));
    auto h = here.make<_vkmCameraPosition>();
    here.base = translated(4, 0, 0);
    here.tick(*h, 0.0f);
    expectNear(engineCamera.vEye, 4, 0, 0);

    // Mode 1 target: the camera's target moved by the leaf, read anew.
    Rig moved(Param().u32(1));
    auto mt = moved.make<_vkmCameraTarget>();
    moved.base = translated(1, 0, 0);
    moved.tick(*mt, 0.0f);
    moved.tick(*mt, 1.0f);
    expectNear(engineCamera.vTarget, 3, 2, 3);
}

TEST_F(CameraModules, RollLastsOneTickAndStartsFromTheYAxis) {
    for (uint32_t mode : {0u, 1u}) {
        Rig rig(Param().u32(mode));
        auto m = rig.make<_vkmCameraRoll>();
        m->SetExternControlParam(0, 45.0f);
        m->SetExternControlParam(0, 45.0f);
        m->SetExternControlParam(3, 1000.0f);  // not a roll
        rig.tick(*m, 0.0f);
        expectNear(engineCamera.vUp, 1, 0, 0);
        m->ClearExternControlParam();
        rig.tick(*m, 1.0f);
        expectNear(engineCamera.vUp, 0, 1, 0);
    }
}

TEST_F(CameraModules, TurnModes) {
    // Camera straight behind the leaf: a half turn about Y.
    engineCamera.vEye = {0.0f, 0.0f, -10.0f};
    Rig behind(Param().u32(0).f32(0.0f).u32(0));
    auto b = behind.make<_vkmTurnCamera>();
    const IzMatrix half = behind.tick(*b, 0.0f);
    EXPECT_NEAR(half[0], -1.0f, 1e-5f);
    EXPECT_NEAR(half[10], -1.0f, 1e-5f);

    // Rotate only, camera ahead-right: the leaf's Z points at it.
    engineCamera.vEye = {10.0f, 0.0f, 0.0f};
    const IzMatrix right = behind.tick(*b, 1.0f);
    EXPECT_NEAR(right[2], 1.0f, 1e-5f);

    // Fixed axis Y, camera at local (1, 0, 1): 8192 binary angles.
    engineCamera.vEye = {1.0f, 0.0f, 1.0f};
    Rig fixed(Param().u32(2).f32(0.0f).u32(1));
    auto f = fixed.make<_vkmTurnCamera>();
    IzMatrix want;
    IzMatrixUnit(&want);
    IzMatrixRotateY(&want, 8192);
    EXPECT_EQ(fixed.tick(*f, 0.0f), want);
    // Another axis value turns nothing.
    Rig none(Param().u32(2).f32(0.0f).u32(7));
    auto n = none.make<_vkmTurnCamera>();
    EXPECT_EQ(none.tick(*n, 0.0f), none.base);

    // Same up vector, distance 2, camera 10 away: 2 closer, facing it.
    engineCamera.vEye = {0.0f, 0.0f, 10.0f};
    engineCamera.setLookAt();
    Rig closer(Param().u32(1).f32(2.0f).u32(0));
    auto c = closer.make<_vkmTurnCamera>();
    const IzMatrix near = closer.tick(*c, 0.0f);
    const KfVector at = translation(near);
    EXPECT_NEAR(at.z, 2.0f, 1e-5f);
    EXPECT_NEAR(near[10], 1.0f, 1e-5f);
    EXPECT_NEAR(near[5], 1.0f, 1e-5f);
}

TEST_F(CameraModules, PerspectiveTakesTheSentAngleAndKeepsTheRest) {
    engineCamera.setPerspective(1.0f, 2.0f, 0.5f, 100.0f);
    const _sSerial::_sMatrix44 before = engineCamera.mtxProj;
    Rig rig(Param().u32(0));
    auto m = rig.make<_vkmScreenPerspective>();
    // Nothing sent: the projection stays as it was.
    rig.tick(*m, 0.0f);
    EXPECT_EQ(engineCamera.mtxProj, before);
    m->SetExternControlParam(0, 30.0f);
    m->SetExternControlParam(0, 30.0f);
    rig.tick(*m, 1.0f);
    EXPECT_NEAR(engineCamera.fFovy, 60.0f * 0.017453292f, 1e-6f);
    EXPECT_EQ(engineCamera.fAspect, 2.0f);
    EXPECT_EQ(engineCamera.fNear, 0.5f);
    EXPECT_EQ(engineCamera.fFar, 100.0f);
    m->ClearExternControlParam();
    const _sSerial::_sMatrix44 sent = engineCamera.mtxProj;
    rig.tick(*m, 2.0f);
    EXPECT_EQ(engineCamera.mtxProj, sent);
}

// Without a camera every camera module leaves the leaf and the environment
// alone.
TEST(CameraModulesWithoutCamera, ChangeNothing) {
    ASSERT_EQ(VkmCurrentCamera(), nullptr);
    Rig rig(Param().u32(1).f32(2.0f).u32(1));
    rig.base = translated(1, 2, 3);
    auto turn = rig.make<_vkmTurnCamera>();
    auto position = rig.make<_vkmCameraPosition>();
    auto target = rig.make<_vkmCameraTarget>();
    auto roll = rig.make<_vkmCameraRoll>();
    auto fov = rig.make<_vkmScreenPerspective>();
    fov->SetExternControlParam(0, 40.0f);
    for (_vkkMomBase* m : std::initializer_list<_vkkMomBase*>{turn.get(), position.get(), target.get(), roll.get(),
                                                                fov.get()}) {
        EXPECT_EQ(rig.tick(*m, 0.0f), rig.base);
        EXPECT_EQ(rig.tick(*m, 1.0f), rig.base);
    }
}

// ---- screen texture ----------------------------------------------------------------------------------

TEST(TexScreenElement, CornerTimelineLagsOneCallBehind) {
    _vkmTexScreen::_ElementCtrl e;
    e.goal[0] = 100.0f;
    e.startFrame = 0;
    e.endFrame = 10;
    e._InitElement();
    std::vector<float> xs;
    for (long t = 0; t <= 12; ++t) {
        e._CalcCurElemnt(t, 1.0f);
        xs.push_back(e.current[0]);
    }
    const std::vector<float> want = {0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100};
    ASSERT_EQ(xs.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(xs[i], want[i], 1e-4f) << i;
    // No span: never active, no division.
    _vkmTexScreen::_ElementCtrl flat;
    flat.start[0] = 7.0f;
    flat.goal[0] = 9.0f;
    flat.startFrame = flat.endFrame = 5;
    flat._InitElement();
    flat._CalcCurElemnt(5, 1.0f);
    EXPECT_EQ(flat.current[0], 7.0f);
}

namespace {

Param corner(float goalX, int32_t end, float alpha = 255.0f) {
    Param c;
    c.f32(0).f32(0).f32(goalX).f32(0).s32(0).s32(end);
    c.f32(alpha).f32(255).f32(0).f32(0).f32(alpha).f32(255).f32(0).f32(0).s32(0).s32(0);
    return c;
}

Param texScreen(int32_t anchor, float uScroll, int32_t scrollStart, int32_t scrollEnd, float ua = 0.0f,
                uint32_t subColor = 0) {
    Param p;
    p.s32(anchor).s32(3).u32(2).u32(0).s32(2).f32(uScroll).f32(0.0f).s32(scrollStart).s32(scrollEnd).f32(0.0f);
    p.f32(ua).f32(0.0f).f32(1.0f).f32(1.0f);
    for (int i = 0; i < 4; ++i) p.ref(Param().list({corner(static_cast<float>(10 * i), 10)}));
    return p.u32(subColor);
}

class TexScreenModule : public drawtest::Pass {
protected:
    std::unique_ptr<_vkmTexScreen> make(Rig& rig) {
        rig.leaf.objectType = 8;
        rig.leaf.texture = &texture;
        rig.leaf.subColor = {1.0f, 0.5f, 0.0f, 1.0f};
        return rig.make<_vkmTexScreen>();
    }
    HyTexture texture{nullptr, 0};
};

std::vector<float> us(const _vkmTexScreen& m) {
    return {m.vertices[0].u, m.vertices[1].u, m.vertices[2].u, m.vertices[3].u};
}

}  // namespace

TEST_F(TexScreenModule, ScrollWindowRulesAndTheWrap) {
    struct Case {
        int32_t start, end;
        std::vector<bool> moves;  // per tick at counter 0, 1, 2, 3
    };
    const Case cases[] = {
        {2, 2, {false, false, false, false}},  // start = end: never
        {1, -1, {true, true, true, true}},     // end -1: always
        {1, 2, {true, false, false, true}},    // outside the window only
    };
    for (const Case& c : cases) {
        Rig rig(texScreen(2, -0.1f, c.start, c.end));
        auto m = make(rig);
        rig.tick(*m, 0.0f, 0.0f);  // first call builds the quad
        ASSERT_FALSE(m->IsFailed());
        for (int t = 0; t < 4; ++t) {
            const float before = m->vertices[0].u;
            rig.tick(*m, static_cast<float>(t), 1.0f);
            EXPECT_EQ(m->vertices[0].u != before, c.moves[t]) << c.start << " " << c.end << " t " << t;
        }
    }
    // u scroll -0.3 (stored 0.3) from u 0.9: vertex 0 reaches 1.2 and all
    // four u drop by 1 before the others move.
    Rig rig(texScreen(2, -0.3f, 0, -1, 0.9f));
    auto m = make(rig);
    rig.tick(*m, 0.0f, 0.0f);
    EXPECT_EQ(us(*m), (std::vector<float>{0.9f, 0.9f, 1.0f, 1.0f}));
    rig.tick(*m, 1.0f, 1.0f);
    const std::vector<float> want = {0.2f, 0.2f, 0.3f, 0.3f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(us(*m)[i], want[i], 1e-5f) << i;
}

TEST_F(TexScreenModule, CornersColoursAndTheDrawnStrip) {
    Rig rig(texScreen(2, 0.0f, 0, 0));
    auto m = make(rig);
    for (int t = 0; t <= 11; ++t) rig.tick(*m, static_cast<float>(t), 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->vertices[i].x, static_cast<float>(10 * i)) << i;
    EXPECT_EQ(m->vertices[0].color.argb, 0xFFFF0000u);
    // A paused effect keeps the quad.
    const float x = m->vertices[1].x;
    rig.tick(*m, 12.0f, 0.0f);
    EXPECT_EQ(m->vertices[1].x, x);

    // The leaf's second colour for every corner.
    Rig sub(texScreen(2, 0.0f, 0, 0, 0.0f, 1));
    auto s = make(sub);
    sub.tick(*s, 0.0f, 1.0f);
    EXPECT_EQ(s->vertices[3].color.argb, 0xFFFF7F00u);

    // One strip of four, in the branch's sort group plus the offset.
    env->SetSortGroup(4);
    m->_serverDraw(env->GetCurrentMatrix(), 1.0f);
    const auto strips = drawtest::primitivesOf(&pass);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].vertices.size(), 4u);
    EXPECT_EQ(strips[0].sortGroup, 7u);
    EXPECT_EQ(env->GetAttributeDepth(), 0);
}

TEST_F(TexScreenModule, OnlyATexturedQuadLeafDraws) {
    Rig rig(texScreen(2, 0.0f, 0, 0));
    rig.leaf.objectType = 0;
    auto m = rig.make<_vkmTexScreen>();
    rig.tick(*m, 0.0f);
    EXPECT_TRUE(m->IsFailed());
    m->_serverDraw(env->GetCurrentMatrix(), 1.0f);
    EXPECT_TRUE(drawtest::primitivesOf(&pass).empty());
    // A corner table outside the block fails it too.
    Rig bad(texScreen(2, 0.0f, 0, 0));
    const uint32_t& momAt = bad.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
    const uint32_t param = bad.block.get32(momAt + offsetof(_vkdMomParam, param));
    bad.block.put32(param + 56 + 8, 0xFFFFFFF0u);
    auto b = make(bad);
    bad.tick(*b, 0.0f);
    EXPECT_TRUE(b->IsFailed());
}
