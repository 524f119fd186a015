// A program on the scene framework that draws one lit model through the
// renderer hub, for the first picture test: a sphere from the scene fixture
// builder (radius 1, lighting model 1, diffuse 0.8, 0.2, 0.2) in pass 5,
// registered with the hub, seen from (0, 0, 5) with a 45-degree field of
// view in a 640 x 480 window; pass 10, left to the engine, clears to
// 0x305070 first. One main light of colour 1 and ambient 0.1 comes from the
// upper left front, or with LIT_LIGHT=right from the upper right front.
//
// Ten frames after the model was first queued the program creates the file
// named by LIT_READY; it ends (status 5) once the file named by LIT_STOP
// exists, or after 3000 frames.
//
// With LIT_SCENE=shadow the sphere floats 1.5 above a grey floor (the
// fixture's shadow scene: a normally drawn sphere, a caster of both shadows
// over the same shape and a floor receiving both), all in shadow-map group
// 0, seen from (0, 4, 7) towards (0, 0.5, 0); the main light shines straight
// down and one sub light stands at (0, 50, 0). LIT_OPTION (hexadecimal) is
// the render configuration's option word.
//
// With LIT_GRAFT=N the sphere hangs under a root bone, and each of the first
// N update phases after the model appeared grafts the other of two bones
// over the same shape in its place (replaceSubTree) while the last frame
// renders; a graft that leaves the object without exactly one model ends
// the program with status 7. LIT_READY is created after the last graft's
// ten frames.
//
// With LIT_GLARE=S the sphere's state writes glare 1, the background none,
// pass 5 is the post-effect pass and every frame asks for glare scale S
// with bias 0.3.
#include <cmath>
#include <cstdlib>
#include <string>

#include "sceneframe/Framework.h"
#include "sceneframe/Light.h"
#include "sceneframe/RenderConfig.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Camera.h"
#include "src/scene/Node.h"
#include "src/serial/Skeleton.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/WindowScript.h"

namespace {

_sSceneManager gBackground;
_sSceneManager gModelPass;
_sCamera gCamera;
scenefixture::Bytes gFile;
KScene::SceneDatabase* gDatabase = nullptr;
KScene::SceneObj* gSphere = nullptr;
int gFrame = 0;
int gDrawsWithModel = 0;
bool gReady = false;
int gGrafts = 0;
int gGraftsWanted = 0;
bool gBroken = false;
float gGlare = -1.0f;

bool shadowScene() {
    const char* scene = std::getenv("LIT_SCENE");
    return scene != nullptr && std::string(scene) == "shadow";
}

}  // namespace

void _sSystem::userInitialize() {
    KScene::RenderConfig config;
    if (const char* option = std::getenv("LIT_OPTION")) config.option = static_cast<uint32_t>(std::strtoul(option, nullptr, 16));
    windowscript::start(640, 480, "lit model", config);
}

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {}

bool KScene::procInitialize() {
    if (const char* glare = std::getenv("LIT_GLARE"); glare != nullptr && *glare != 0)
        gGlare = static_cast<float>(std::atof(glare));
    windowscript::clearBackground(gBackground, gGlare >= 0.0f ? 0x00 : 0xFF);
    gModelPass.initialize(5);
    if (shadowScene())
        windowscript::look(gCamera, {0.0f, 4.0f, 7.0f}, {0.0f, 0.5f, 0.0f});
    else
        windowscript::look(gCamera, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
    gModelPass.attachCamera(&gCamera);
    if (Scene::instance_ != nullptr) {
        Scene::instance_->setSceneManager(&gModelPass);
        if (gGlare >= 0.0f) Scene::instance_->setSceneManagerIdForPostEffect(5);
        if (shadowScene()) {
            Scene::instance_->shadowmapGroups.resize(1);
            Scene::instance_->light().pendingSubLightPositions = {{0.0f, 50.0f, 0.0f}};
        }
    }
    const char* side = std::getenv("LIT_LIGHT");
    const float x = side != nullptr && std::string(side) == "right" ? 1.0f : -1.0f;
    const float n = 1.0f / std::sqrt(3.0f);
    if (shadowScene())
        windowscript::mainLight({0.0f, 1.0f, 0.0f}, 0.1f);
    else
        windowscript::mainLight({x * n, n, n}, 0.1f);
    if (const char* grafts = std::getenv("LIT_GRAFT")) gGraftsWanted = std::atoi(grafts);
    scenefixture::SphereOptions sphere;
    sphere.costume = gGraftsWanted > 0;
    if (gGlare >= 0.0f) sphere.glare = 1.0f;
    _sSerial::_sSceneDatabase* scene =
        shadowScene() ? scenefixture::buildShadowScene() : scenefixture::buildSphere(sphere);
    if (scene != nullptr) {
        gFile = scenefixture::writeScene(scene, "qfo", "sphere");
        scene->unlink();
    }
    gDatabase = windowscript::open(gFile);
    return true;
}

bool KScene::procUpdate() {
    ++gFrame;
    if (gSphere == nullptr && windowscript::isLoaded(gDatabase)) {
        gSphere = new SceneObj(&gModelPass, gDatabase, 0);
        gSphere->setShadowmapGroupId(0);
    }
    if (gSphere != nullptr && gGrafts < gGraftsWanted && gDrawsWithModel > 0) {
        // The root's child is the grafted part; the two bones take turns.
        _sNode* root = gSphere->getRootNode();
        _sSerial::_sSkeleton* skeleton = gDatabase->getSkeleton(++gGrafts % 2 == 1 ? 1 : 0);
        _sSerial::_sBone* bone = skeleton != nullptr ? skeleton->bone.data[skeleton->bone.count - 1] : nullptr;
        if (root != nullptr && root->getChild() != nullptr && bone != nullptr)
            gSphere->replaceSubTree(static_cast<_sSceneNode*>(root->getChild()), bone, skeleton, 0);
        if (gSphere->getModelNumber() != 1) gBroken = true;
        gDrawsWithModel = 1;
    }
    if (gSphere != nullptr) gSphere->updateTree();
    return windowscript::stopAsked("LIT_STOP") || gFrame >= 3000;
}

bool KScene::procDraw() {
    // The render of the last draw phase has ended before this one.
    if (gDrawsWithModel >= 10) windowscript::signalReady("LIT_READY", gReady);
    gBackground.beginPacketList();
    gModelPass.beginPacketList();
    if (gSphere != nullptr) {
        gSphere->addScene();
        ++gDrawsWithModel;
    }
    if (gGlare >= 0.0f && Scene::instance_ != nullptr)
        Scene::instance_->pendingFrameValues().glare = GlareParam(gGlare, 0.3f);
    Scene::executeInDrawPhase();
    return true;
}

bool KScene::procTerminate() {
    SceneObj::destroy(gSphere);
    SceneDatabase::destroy(gDatabase);
    _sSystem::slTerminateStatus = gBroken ? 7 : 5;
    return true;
}
