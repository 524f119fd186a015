// A program on the scene framework that shows the camera director's two
// views the way the game root does: view 1 through pass 5, view 2 through
// pass 4, the director's engine cameras copied into the passes' cameras in
// every draw phase. Pass 5 holds a red sphere and pass 4 a blue one, both
// of radius 1 at the origin; view 1 looks at it from (0, 0, 5), view 2 from
// (0, 0, 5) too, both with a 45-degree field of view, in a 640 x 480
// window over pass 10's clear colour 0x305070.
//
// SPLIT_MODE=split splits the screen (view 1 on the left half, view 2 on
// the right, as the root's split viewports place them); SPLIT_MODE=ended
// splits it and ends the split at the next frame (resetSplit_screen), after
// which only view 1 shows, over the whole window. The pass of view 2 is
// given its sphere only while the screen is split, as the root copies the
// main pass's draws into it only then.
//
// Ten frames after the spheres were first queued the program creates the
// file named by SPLIT_READY; it ends (status 5) once the file named by
// SPLIT_STOP exists, or after 3000 frames.
#include <cstdlib>
#include <string>

#include "game/court/Camera.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/WindowScript.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;

_sSceneManager gBackground;
_sSceneManager gView1;
_sSceneManager gView2;
_sCamera gCameraA;
_sCamera gCameraB;
camera* gDirector = nullptr;
scenefixture::Bytes gFiles[2];
KScene::SceneDatabase* gDatabases[2] = {};
KScene::SceneObj* gSpheres[2] = {};
int gFrame = 0;
int gDraws = 0;
bool gReady = false;
bool gSplit = false;
bool gEnd = false;

// The root's viewports: the split puts view 1 on the left half and view 2 on
// the right one; the full view gives every pass the whole window.
void viewports(bool split) {
    gView1.setViewport(0, 0, split ? kW / 2 : kW, kH);
    gView2.setViewport(split ? kW / 2 : 0, 0, split ? kW / 2 : kW, kH);
}

}  // namespace

void _sSystem::userInitialize() { windowscript::start(kW, kH, "split screen"); }

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {}

bool KScene::procInitialize() {
    const char* mode = std::getenv("SPLIT_MODE");
    gSplit = mode != nullptr && std::string(mode) == "split";
    gEnd = mode != nullptr && std::string(mode) == "ended";

    windowscript::clearBackground(gBackground);
    gView1.initialize(5);
    gView2.initialize(4);
    gView1.attachCamera(&gCameraA);
    gView2.attachCamera(&gCameraB);
    viewports(false);

    gDirector = new camera();
    gDirector->slMode = camera::kMODE_NONE;
    gDirector->reset();
    gDirector->fFov = 45.0f;
    gDirector->vecPos = {0.0f, 0.0f, 5.0f};
    gDirector->vecTar = {0.0f, 0.0f, 0.0f};
    gDirector->getCamera()->vEye = gDirector->vecPos;
    gDirector->getCamera()->vTarget = gDirector->vecTar;

    if (Scene::instance_ != nullptr) {
        Scene::instance_->setSceneManager(&gView1);
        Scene::instance_->setSceneManager(&gView2);
    }
    windowscript::mainLight({0.0f, 0.0f, 1.0f}, 0.2f);
    const uint32_t colours[2] = {0xFFE02020u, 0xFF2020E0u};
    for (int i = 0; i < 2; ++i) {
        scenefixture::SphereOptions sphere;
        sphere.diffuse = colours[i];
        _sSerial::_sSceneDatabase* scene = scenefixture::buildSphere(sphere);
        if (scene == nullptr) continue;
        gFiles[i] = scenefixture::writeScene(scene, "qfo", i == 0 ? "red" : "blue");
        scene->unlink();
        gDatabases[i] = windowscript::open(gFiles[i]);
    }
    return true;
}

bool KScene::procUpdate() {
    ++gFrame;
    _sSceneManager* passes[2] = {&gView1, &gView2};
    for (int i = 0; i < 2; ++i)
        if (gSpheres[i] == nullptr && windowscript::isLoaded(gDatabases[i])) gSpheres[i] = new SceneObj(passes[i], gDatabases[i], 0);
    if (gFrame == 2 && (gSplit || gEnd)) {
        gDirector->setSplit_screen();
        // View 2 on its own goal: the same sphere from the same place.
        gDirector->vecPos2 = {0.0f, 0.0f, 5.0f};
        gDirector->vecTar2 = {0.0f, 0.0f, 0.0f};
        gDirector->fFov2 = 45.0f;
        gDirector->getCamera2()->vEye = gDirector->vecPos2;
        gDirector->getCamera2()->vTarget = gDirector->vecTar2;
    }
    if (gFrame == 3 && gEnd) gDirector->resetSplit_screen();
    gDirector->procMain();
    for (SceneObj* s : gSpheres)
        if (s != nullptr) s->updateTree();
    return windowscript::stopAsked("SPLIT_STOP") || gFrame >= 3000;
}

bool KScene::procDraw() {
    if (gDraws >= 10) windowscript::signalReady("SPLIT_READY", gReady);
    const bool split = gDirector->isSplit_screen() != 0;
    viewports(split);
    gCameraA = *gDirector->getCamera();
    gCameraB = *gDirector->getCamera2();
    gBackground.beginPacketList();
    gView1.beginPacketList();
    gView2.beginPacketList();
    if (gSpheres[0] != nullptr) {
        gSpheres[0]->addScene();
        if (gFrame > 3) ++gDraws;
    }
    if (split && gSpheres[1] != nullptr) gSpheres[1]->addScene();
    Scene::executeInDrawPhase();
    return true;
}

bool KScene::procTerminate() {
    for (int i = 0; i < 2; ++i) {
        SceneObj::destroy(gSpheres[i]);
        SceneDatabase::destroy(gDatabases[i]);
    }
    delete gDirector;
    gDirector = nullptr;
    _sSystem::slTerminateStatus = 5;
    return true;
}
