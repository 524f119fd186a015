// A program on the scene framework that draws a stage of the project's own
// resource tree with four players on it, as a match shows them: the doubles
// stage model of stage COURT_STAGE (default 3) and the figures of
// characters 0 to 3, two at each end (the far two turned to face the near
// end), seen from high behind the near baseline in a 640 x 480 window; one
// main light from above. The models are made in the program by the tree's
// writers (tools/writers/FullResourceTree.h), the same bytes the tool
// writes.
//
// Ten frames after every model was first queued the program creates the
// file named by COURT_READY; it ends (status 5) once the file named by
// COURT_STOP exists, or after 3000 frames.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "sceneframe/Framework.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/support/WindowScript.h"
#include "tools/writers/FullResourceTree.h"

namespace {

constexpr int kPLAYERS = 4;

_sSceneManager gBackground;
_sSceneManager gPass;
_sCamera gCamera;
scenefixture::Bytes gStageFile;
scenefixture::Bytes gPlayerFiles[kPLAYERS];
KScene::SceneDatabase* gStage = nullptr;
KScene::SceneDatabase* gPlayers[kPLAYERS] = {};
std::vector<KScene::SceneObj*> gObjects;
_sSerial::_sMatrix34 gPlaces[kPLAYERS];
int gFrame = 0;
int gDraws = 0;
bool gReady = false;

// Standing at (x, z), facing +z or (turned) -z.
_sSerial::_sMatrix34 place(float x, float z, bool turned) {
    const float c = turned ? -1.0f : 1.0f;
    return _sSerial::_sMatrix34{{{c, 0.0f, 0.0f, x}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, c, z}}};
}

}  // namespace

void _sSystem::userInitialize() { windowscript::start(640, 480, "court view"); }

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {}

bool KScene::procInitialize() {
    const char* stage = std::getenv("COURT_STAGE");
    const int s = stage != nullptr && *stage != 0 ? std::atoi(stage) : 3;
    windowscript::clearBackground(gBackground);
    gPass.initialize(5);
    windowscript::look(gCamera, {0.0f, 90.0f, -230.0f}, {0.0f, 0.0f, -10.0f});
    gCamera.setPerspective(0.78539816f, 640.0f / 480.0f, 1.0f, 2000.0f);
    gPass.attachCamera(&gCamera);
    if (Scene::instance_ != nullptr) Scene::instance_->setSceneManager(&gPass);
    windowscript::mainLight({0.3f, 1.0f, 0.4f}, 0.45f);
    gStageFile = meshwriter::write(resourcetree::stageModel(s, true));
    gStage = windowscript::open(gStageFile);
    const float spots[kPLAYERS][2] = {{25.0f, -105.0f}, {-25.0f, -80.0f}, {25.0f, 95.0f}, {-25.0f, 70.0f}};
    for (int i = 0; i < kPLAYERS; ++i) {
        gPlayerFiles[i] = meshwriter::write(resourcetree::playerModel(i));
        gPlayers[i] = windowscript::open(gPlayerFiles[i]);
        gPlaces[i] = place(spots[i][0], spots[i][1], i >= 2);
    }
    return true;
}

bool KScene::procUpdate() {
    ++gFrame;
    bool all = windowscript::isLoaded(gStage);
    for (KScene::SceneDatabase* p : gPlayers) all = all && windowscript::isLoaded(p);
    if (gObjects.empty() && all) {
        for (int k = 0; k < gStage->getSkeletonNumber(); ++k) gObjects.push_back(new SceneObj(&gPass, gStage, k));
        for (int i = 0; i < kPLAYERS; ++i) {
            auto* o = new SceneObj(&gPass, gPlayers[i], 0);
            o->setWorldMatrix(&gPlaces[i]);
            gObjects.push_back(o);
        }
    }
    for (SceneObj* o : gObjects) o->updateTree();
    return windowscript::stopAsked("COURT_STOP") || gFrame >= 3000;
}

bool KScene::procDraw() {
    if (gDraws >= 10) windowscript::signalReady("COURT_READY", gReady);
    gBackground.beginPacketList();
    gPass.beginPacketList();
    for (SceneObj* o : gObjects) o->addScene();
    if (!gObjects.empty()) ++gDraws;
    Scene::executeInDrawPhase();
    return true;
}

bool KScene::procTerminate() {
    for (SceneObj*& o : gObjects) SceneObj::destroy(o);
    SceneDatabase::destroy(gStage);
    for (KScene::SceneDatabase*& p : gPlayers) SceneDatabase::destroy(p);
    _sSystem::slTerminateStatus = 5;
    return true;
}
