// The drawing environments: the matrix save stack and its push rule, the
// attribute stack, the end-of-frame callback, current and default
// environments, camera slots, the deferred deletion of resources, the blend
// tables and every limit refused without writing past it.
#include <gtest/gtest.h>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "tests/effect/draw/DrawFixture.h"

namespace {

using drawtest::Pass;

IzMatrix translation(float x, float y, float z) {
    IzMatrix m;
    IzMatrixUnit(&m);
    IzMatrixTranslateXYZ(&m, x, y, z);
    return m;
}

using DrawEnv = Pass;

// A push starts from the last SetCurrentMatrix of the level below, not from
// later changes to the current matrix.
TEST_F(DrawEnv, APushStartsFromTheLastMatrixSetNotFromLaterChanges) {
    HyMatrixPush();
    HyMatrixTranslateXYZ(1.0f, 2.0f, 3.0f);
    EXPECT_EQ((*HyMatrixGetCurrent())[3], 1.0f);
    HyMatrixPush();
    EXPECT_EQ(*HyMatrixGetCurrent(), _sSerial::_sMatrix44::unit);

    const IzMatrix m = translation(4.0f, 5.0f, 6.0f);
    HyMatrixSet(&m);
    HyMatrixTranslateXYZ(10.0f, 0.0f, 0.0f);
    HyMatrixPush();
    EXPECT_EQ(*HyMatrixGetCurrent(), m);
    HyMatrixPop();
    EXPECT_EQ(*HyMatrixGetCurrent(), m);  // the level's stack entry
    HyMatrixPop();
    HyMatrixPop();
    EXPECT_EQ(_sMatrixStack::mtx_stack_count, 0u);
    EXPECT_EQ(*HyMatrixGetCurrent(), _sSerial::_sMatrix44::unit);
}

// The 16 entries hold the bottom and 15 pushes; more pushes, and pops at the
// bottom, are refused.
TEST_F(DrawEnv, MatrixPushesPastTheSixteenEntriesAndPopsAtTheBottomAreRefused) {
    EXPECT_EQ(HyMatrixPop(), env->GetCurrentMatrix());
    EXPECT_EQ(_sMatrixStack::mtx_stack_count, 0u);
    for (int i = 0; i < 40; ++i) HyMatrixPush();
    EXPECT_EQ(_sMatrixStack::mtx_stack_count, 15u);
    EXPECT_EQ(_sMatrixStack::pCurrentMtxStack, &_sMatrixStack::mtx_table[15]);
    for (int i = 0; i < 40; ++i) HyMatrixPop();
    EXPECT_EQ(_sMatrixStack::mtx_stack_count, 0u);
    EXPECT_EQ(_sMatrixStack::pCurrentMtxStack, &_sMatrixStack::mtx_table[0]);
}

// A pushed level is a copy of the template; a pop refreshes the template
// from the level it returns to. 256 levels, then pushes are refused.
TEST_F(DrawEnv, AttributeLevelsStartFromTheTemplateAndStopAtTwoHundredFiftySix) {
    HyAttribute* base = env->GetAttribute();
    EXPECT_EQ(base->color.a, 1.0f);
    EXPECT_EQ(base->flags, 0u);
    base->flags = 7;  // the template is not the top
    HyAttribute* level = env->PushAttribute();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->flags, 0u);
    level->blendCode = 4;
    EXPECT_EQ(env->PopAttribute(), base);
    EXPECT_EQ(env->PushAttribute()->flags, 7u);  // refreshed from level 0
    env->PopAttribute();
    EXPECT_EQ(env->PopAttribute(), nullptr);

    for (int i = 1; i < HyEnv::kAttributeLevels; ++i) ASSERT_NE(env->PushAttribute(), nullptr) << i;
    EXPECT_EQ(env->GetAttributeDepth(), 255);
    EXPECT_EQ(env->PushAttribute(), nullptr);
    EXPECT_EQ(env->GetAttributeDepth(), 255);
}

// Two trunks in one frame register two callbacks; the first resets pool and
// budget, the second finds nothing to do.
TEST_F(DrawEnv, TwoCallbacksInAFrameTheFirstResetsTheSecondFindsNothing) {
    const HyTextureVertex strip[4] = {};
    env->AddCallback();
    HyPolygon2DDrawStrip(strip, 4, 0);
    env->AddCallback();
    EXPECT_EQ(env->GetPrimitiveCount(), 1u);
    EXPECT_EQ(env->GetRestVertexCount(), 10236);

    std::vector<drawtest::Packet> callbacks;
    for (drawtest::Packet& p : drawtest::packetsOf(&pass))
        if (p.kind == 2) callbacks.push_back(p);
    ASSERT_EQ(callbacks.size(), 2u);
    for (const drawtest::Packet& p : callbacks) {
        EXPECT_EQ(p.proc, &HyEnv::DrawAllPrimitive);
        EXPECT_EQ(p.data, env);
        // Last of the primitives' layer.
        EXPECT_EQ(p.key, (uint64_t(1) << 60) + (uint64_t(0xFFFF) << 44) + 134217728u);
    }
    callbacks[0].proc(callbacks[0].data);
    EXPECT_EQ(env->GetPrimitiveCount(), 0u);
    EXPECT_EQ(env->GetRestVertexCount(), 10240);
    callbacks[1].proc(callbacks[1].data);
    EXPECT_EQ(env->GetPrimitiveCount(), 0u);
    EXPECT_EQ(env->GetRestVertexCount(), 10240);
}

// 0 selects the default pass; a number without an environment keeps the
// current one; an environment for a number already entered is refused.
TEST_F(DrawEnv, SetCurrentZeroIsTheDefaultAndAnUnknownNumberKeepsTheCurrent) {
    _sSceneManager other;
    enter(&other, 9);
    HyEnv* second = HyEnv::createHyEnv(&other, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_pEnv, env);
    EXPECT_EQ(HyEnv::createHyEnv(&other, false), nullptr);
    EXPECT_EQ(HyEnv::get(9), second);

    HyEnv::setCurrent(9);
    EXPECT_EQ(g_pEnv, second);
    EXPECT_EQ(HyEnv::_currentIndex, 9u);
    EXPECT_EQ(_sPrimitive::pSceneManagerCurrent, &other);
    HyEnv::setCurrent(33);
    EXPECT_EQ(g_pEnv, second);
    EXPECT_EQ(HyEnv::_currentIndex, 9u);
    HyEnv::setCurrent(0);
    EXPECT_EQ(g_pEnv, env);
    EXPECT_EQ(HyEnv::_currentIndex, kNumber);
}

// Slot rules: past the count shows slot 0, a name once, eight slots.
TEST_F(DrawEnv, CameraSlotsShowSlotZeroPastTheCountKeepTheFirstNameAndHoldEight) {
    // The default pass's camera is slot 0, shown at once.
    ASSERT_EQ(env->GetCameraCount(), 1u);
    EXPECT_EQ(env->GetCurrentCamera(), HyEnv::_pDefaultCamera);
    EXPECT_EQ(HyEnv::_pDefaultCamera->camera, &engineCamera);

    _sCamera engines[9];
    std::vector<HyCamera*> cameras;
    for (_sCamera& e : engines) cameras.push_back(new HyCamera(&e));
    env->registCamera("a", cameras[0]);
    env->registCamera("b", cameras[1]);
    env->registCamera("a", cameras[2]);
    EXPECT_EQ(env->GetCameraCount(), 3u);
    EXPECT_EQ(env->getCamera("a"), cameras[0]);
    EXPECT_EQ(env->getCamera("zzz"), nullptr);

    env->SetCameraByIndex(2);
    EXPECT_EQ(pass.getAttachedCamera(), &engines[1]);
    env->SetCameraByIndex(5);
    EXPECT_EQ(env->GetCurrentCamera(), HyEnv::_pDefaultCamera);
    EXPECT_EQ(pass.getAttachedCamera(), &engineCamera);
    EXPECT_EQ(env->isRegisted(&engines[1]), 1);
    EXPECT_EQ(env->isRegisted(&engines[2]), 0);

    for (int i = 3; i < 9; ++i) env->SetCamera(cameras[i]);
    EXPECT_EQ(env->GetCameraCount(), 8u);
    EXPECT_EQ(env->isRegisted(&engines[8]), 0);  // the ninth is refused

    // A removed camera's slot closes up: no empty slot below the count.
    env->removeCamera(cameras[0]);
    EXPECT_EQ(env->GetCameraCount(), 7u);
    EXPECT_EQ(env->getCamera("a"), nullptr);
    for (uint32_t i = 0; i < env->GetCameraCount(); ++i) EXPECT_NE(env->GetCameraSlot(i), nullptr) << i;
    env->SetCameraByIndex(1);
    EXPECT_EQ(env->GetCurrentCamera(), cameras[1]);
    env->SetCamera(cameras[8]);
    EXPECT_EQ(env->GetCameraSlot(7), cameras[8]);
    for (HyCamera* c : cameras) {
        env->removeCamera(c);
        delete c;
    }
}

// With automatic attachment off, registering does not change the pass's
// camera; setCameraResourceIndex shows the slot on every environment.
TEST_F(DrawEnv, CameraResourceIndexSelectsTheSlotOnEveryEnvironment) {
    HyEnv::_bAutoAttachCamera = false;
    _sCamera engine;
    HyCamera camera(&engine);
    env->SetCamera(&camera);
    EXPECT_EQ(pass.getAttachedCamera(), &engineCamera);
    HyEnv::setCameraResourceIndex(1);
    EXPECT_EQ(pass.getAttachedCamera(), &engine);
    EXPECT_EQ(env->GetCurrentCamera(), &camera);
    env->removeCamera(&camera);
}

// A resource destroyed in frame N is deleted at the second check after it;
// a full list grows so that every destroyed resource is still deleted.
TEST_F(DrawEnv, ADestroyedResourceIsDeletedAtTheSecondCheckEvenWithTheListFull) {
    HyContainer::Init(2);
    HyMotion* motions[3] = {new HyMotion(nullptr), new HyMotion(nullptr), new HyMotion(nullptr)};
    EXPECT_EQ(motions[0]->Destroy(), 1);
    EXPECT_EQ(HyContainer::PendingCount(), 1u);
    HyContainer::DeleteCheck();
    EXPECT_EQ(HyContainer::PendingCount(), 1u);
    EXPECT_EQ(motions[0]->countdown, 0);
    EXPECT_EQ(motions[1]->Destroy(), 1);
    EXPECT_EQ(motions[2]->Destroy(), 1);
    EXPECT_EQ(HyContainer::PendingCount(), 3u);
    EXPECT_GE(HyContainer::_deleteListSize, 3u);
    HyContainer::DeleteCheck();
    EXPECT_EQ(HyContainer::PendingCount(), 2u);
    HyContainer::DeleteCheck();
    EXPECT_EQ(HyContainer::PendingCount(), 0u);
}

// Blend code to engine blend (add equation): codes 1 to 9; 0 and 10 leave
// the outputs alone. Code to packet preset.
TEST(DrawBlend, TheTwoBlendTables) {
    struct Row {
        int code;
        bool set;
        uint32_t source, destination, preset;
    };
    const Row rows[] = {
        {0, false, 0, 0, 0}, {1, true, 2, 0, 0}, {2, true, 0, 6, 0}, {3, true, 4, 5, 0},
        {4, true, 4, 1, 1},  {5, true, 0, 2, 2}, {6, true, 0, 2, 2}, {7, true, 7, 0, 3},
        {8, true, 8, 9, 0},  {9, true, 8, 1, 0}, {10, false, 0, 0, 0}, {-1, false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        _sScene::BLEND_MODE mode = 77;
        _sScene::BLEND_FACTOR source = 77, destination = 77;
        EXPECT_EQ(HyBlendModeAndFactor(r.code, &mode, &source, &destination), r.set) << r.code;
        EXPECT_EQ(mode, r.set ? 0u : 77u) << r.code;
        EXPECT_EQ(source, r.set ? r.source : 77u) << r.code;
        EXPECT_EQ(destination, r.set ? r.destination : 77u) << r.code;
        EXPECT_EQ(HyBlendPreset(r.code), r.preset) << r.code;
    }
}

// The free matrix functions work on the current environment's matrix.
TEST_F(DrawEnv, TheFreeMatrixFunctionsWorkOnTheCurrentMatrix) {
    HyMatrixScaleXYZ(2.0f, 2.0f, 2.0f);
    HyMatrixTranslateX(1.0f);
    KfVector p = {1.0f, 0.0f, 0.0f, 1.0f};
    HyMatrixCalcPoint(&p, nullptr);
    EXPECT_EQ(p.x, 4.0f);
    KfVector t;
    HyMatrixGetTranslate(&t);
    EXPECT_EQ(t.x, 2.0f);
    HyMatrixUnit();
    EXPECT_EQ(*env->GetCurrentMatrix(), _sSerial::_sMatrix44::unit);
}

}  // namespace
