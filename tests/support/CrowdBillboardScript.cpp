// A program on the scene framework that draws one crowd block the way the
// game does: its index buffer written by CAudience2DManager::make for a
// camera at (15, 0, 6) looking at (0, 0, 6) (heading 0 degrees), on scene
// pass 5, in a 640 x 480 window over pass 10's clear colour 0x305070.
//
// The block (tests/support/CrowdWriter.h) holds six quads in the plane
// x = 0, drawn from both sides, quad k at z = 4k: two billboard groups of
// one quad a variant, group 0 (quads 0, 1, 2) facing +x and group 1 (quads
// 3, 4, 5) facing -x. Variant 0 of group 0 shows right of the centre,
// variant 0 of group 1 left of it.
//
// CROWD_MODE=facing chooses the variants for the camera (group 1 faces away
// and is hidden); CROWD_MODE=reset is make(true, 0), variant 0 of both.
// Ten frames after the block was first queued the program creates the file
// named by CROWD_READY; it ends (status 5) once the file named by
// CROWD_STOP exists, or after 3000 frames.
#include <cstdlib>
#include <string>

#include "game/court/Audience2DManager.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/support/CrowdWriter.h"
#include "tests/support/WindowScript.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;

_sSceneManager gBackground;
_sSceneManager gCourt;
_sCamera gCamera;
CAudience2DManager* gCrowd = nullptr;
scenefixture::Bytes gFile;
KScene::SceneDatabase* gDatabase = nullptr;
KScene::SceneObj* gBlock = nullptr;
int gDraws = 0;
int gFrame = 0;
bool gReady = false;
bool gReset = false;

CAudience2DAppendix group(uint16_t first, float facingX) {
    CAudience2DAppendix r{};
    r.vertexCount = 4;
    r.firstVertex01 = first | static_cast<uint32_t>(first + 4) << 16;
    r.firstVertex2 = first + 8u;
    r.facing[0] = facingX;
    return r;
}

}  // namespace

void _sSystem::userInitialize() { windowscript::start(kW, kH, "crowd billboards"); }

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {}

bool KScene::procInitialize() {
    const char* mode = std::getenv("CROWD_MODE");
    gReset = mode != nullptr && std::string(mode) == "reset";
    windowscript::clearBackground(gBackground);
    gCourt.initialize(5);
    gCourt.attachCamera(&gCamera);
    gCourt.setViewport(0, 0, kW, kH);
    windowscript::look(gCamera, {15.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 6.0f});
    if (Scene::instance_ != nullptr) Scene::instance_->setSceneManager(&gCourt);
    windowscript::mainLight({-1.0f, 0.0f, 0.0f}, 0.5f);
    gFile = crowdwriter::block({.quads = 6, .states = 1, .facingX = true, .quadStep = 4.0f});
    gDatabase = windowscript::open(gFile);
    gCrowd = new CAudience2DManager();
    gCrowd->blockCount = 1;
    gCrowd->viewCamera = &gCamera;
    gCrowd->appendixCount[0] = 2;
    gCrowd->appendix[0][0] = group(0, 1.0f);
    gCrowd->appendix[0][1] = group(12, -1.0f);
    return true;
}

bool KScene::procUpdate() {
    ++gFrame;
    if (gBlock == nullptr && windowscript::isLoaded(gDatabase)) {
        gBlock = new SceneObj(&gCourt, gDatabase, 0);
        gCrowd->blockDatabases[0] = gDatabase;
        gCrowd->blockObjects[0] = gBlock;
        gCrowd->make(gReset, 0);
    }
    if (gBlock != nullptr) gBlock->updateTree();
    return windowscript::stopAsked("CROWD_STOP") || gFrame >= 3000;
}

bool KScene::procDraw() {
    if (gDraws >= 10) windowscript::signalReady("CROWD_READY", gReady);
    gBackground.beginPacketList();
    gCourt.beginPacketList();
    if (gBlock != nullptr) {
        gCrowd->draw();
        ++gDraws;
    }
    Scene::executeInDrawPhase();
    return true;
}

bool KScene::procTerminate() {
    delete gCrowd;
    gCrowd = nullptr;
    SceneObj::destroy(gBlock);
    SceneDatabase::destroy(gDatabase);
    _sSystem::slTerminateStatus = 5;
    return true;
}
