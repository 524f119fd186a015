// A program on the scene framework that draws one skinned costume sleeve,
// for the cloth's picture test: a 4 x 8 grid of spacing 0.25 (x from -1.5
// to -0.75, y from 1.5 down to -0.25, z 0), as a batch with normals and one
// without, all on blend matrix 5 ("Arm_L"), whose node is moved by (2, 0, 0):
// the skinned sleeve stands at x 0.5 to 1.25. Seen from (0, 0, 10) with a
// 45-degree field of view in a 640 x 480 window, pass 10 clearing to
// 0x305070, one main light from the front.
//
// CLOTH_MODE=skin draws the model as it is. CLOTH_MODE=cloth puts the
// player cloth's sleeve on it: its first step writes the skinned pose,
// then every position is moved by (0, -1.5, 0) and written again each
// frame, so the sleeve must stand at y 0 down to -1.75, unblended.
//
// Ten frames after the model was first queued the program creates the file
// named by CLOTH_READY; it ends (status 5) once the file named by
// CLOTH_STOP exists, or after 3000 frames. Status 7: the cloth found no
// sleeve on the model.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/cloth/Cloth.h"
#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothTarget.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Camera.h"
#include "src/scene/Node.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/State.h"
#include "src/system/System.h"
#include "tools/writers/ClothFixture.h"
#include "tests/support/WindowScript.h"

namespace {

using _sSerial::_sVector3d;

_sSceneManager gBackground;
_sSceneManager gModelPass;
_sCamera gCamera;
scenefixture::Bytes gFile;
KScene::SceneDatabase* gDatabase = nullptr;
KScene::SceneObj* gCostume = nullptr;
_sSerial::_sSceneDatabase* gTargets = nullptr;
std::unique_ptr<hClothTarget> gTarget;
std::unique_ptr<hCloth> gCloth;
CLOTH_PARAM gParams[5];
bool gWantCloth = false;
bool gBroken = false;
int gFrame = 0;
int gDrawsWithModel = 0;
bool gReady = false;

constexpr float kSpacing = 0.25f;
const _sVector3d kCorner{-1.5f, 1.5f, 0.0f};
const _sVector3d kClothMove{0.0f, -1.5f, 0.0f};

clothfixture::TargetMesh sleeveMesh() {
    clothfixture::TargetMesh mesh = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 4, 8, kSpacing);
    for (auto& p : mesh.positions) p = p + kCorner;
    return mesh;
}

// The model is posed, its blend matrices filled: the cloth's first step
// writes the skinned sleeve, then its positions are moved.
void startCloth() {
    gTarget = std::make_unique<hClothTarget>(gTargets->shapeHeader.data[0]);
    hClothTarget* targets[1] = {gTarget.get()};
    for (int k = 0; k < 5; ++k) gParams[k] = player_param[0].param[k];
    gCloth = std::make_unique<hCloth>(gCostume->getTree(0), targets, 1, gParams, 1, nullptr, 0);
    if (gCloth->parts[0] == nullptr || gCloth->batchNum != 2) {
        gBroken = true;
        gCloth.reset();
        return;
    }
    gCloth->setEnable(true);
    gCloth->exec(_sVector3d::zero, 1.0f);
    for (auto& p : gCloth->parts[0]->position) {
        p.x += kClothMove.x;
        p.y += kClothMove.y;
        p.z += kClothMove.z;
    }
}

}  // namespace

void _sSystem::userInitialize() { windowscript::start(640, 480, "cloth sleeve"); }

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {}

bool KScene::procInitialize() {
    const char* mode = std::getenv("CLOTH_MODE");
    gWantCloth = mode != nullptr && std::string(mode) == "cloth";
    windowscript::clearBackground(gBackground);
    gModelPass.initialize(5);
    windowscript::look(gCamera, {0.0f, 0.0f, 10.0f}, _sVector3d::zero);
    gModelPass.attachCamera(&gCamera);
    if (Scene::instance_ != nullptr) Scene::instance_->setSceneManager(&gModelPass);
    windowscript::mainLight({0.0f, 0.0f, 1.0f}, 0.3f);

    const clothfixture::TargetMesh mesh = sleeveMesh();
    std::vector<clothfixture::CostumeBatch> batches;
    for (bool normals : {true, false}) {
        clothfixture::CostumeBatch b = clothfixture::costumeAt(normals ? "sleeve" : "sleeveFlat", mesh.positions,
                                                               normals, 5);
        b.indices = mesh.indices;
        batches.push_back(b);
    }
    _sSerial::_sSceneDatabase* costume = clothfixture::buildCostume(batches);
    if (costume != nullptr) {
        if (_sSerial::_sState* state = costume->state.count > 0 ? costume->state.data[0] : nullptr) {
            state->lightingModel = 1;
            state->diffuse.argb = 0xFFCC3333u;
            state->opacity = 255;
            state->cullMode = 2;
        }
        gFile = scenefixture::writeScene(costume, "qfo", "costume");
        costume->unlink();
    }
    gDatabase = windowscript::open(gFile);
    if (gWantCloth) gTargets = clothfixture::buildTargets({mesh});
    return true;
}

bool KScene::procUpdate() {
    ++gFrame;
    if (gCostume == nullptr && windowscript::isLoaded(gDatabase)) {
        gCostume = new SceneObj(&gModelPass, gDatabase, 0);
        _sTree* tree = gCostume->getTree(0);
        _sNode* arm = tree != nullptr ? tree->getNodeByName("Arm_L") : nullptr;
        if (arm != nullptr && arm->isType(_sNode::kTYPE_SCENE_NODE)) {
            _sSerial::_sMatrix34 moved = _sSerial::_sMatrix34::unit;
            moved.m[0][3] = 2.0f;
            static_cast<_sSceneNode*>(arm)->setLocalMatrix(&moved);
        } else {
            gBroken = true;
        }
        gCostume->updateTree();
        if (gWantCloth && gTargets != nullptr) startCloth();
    }
    if (gCostume != nullptr) gCostume->updateTree();
    // Both buffers of each batch get the moved sleeve.
    if (gCloth != nullptr) gCloth->write();
    return windowscript::stopAsked("CLOTH_STOP") || gFrame >= 3000;
}

bool KScene::procDraw() {
    // The render of the last draw phase has ended before this one.
    if (gDrawsWithModel >= 10) windowscript::signalReady("CLOTH_READY", gReady);
    gBackground.beginPacketList();
    gModelPass.beginPacketList();
    if (gCostume != nullptr) {
        gCostume->addScene();
        ++gDrawsWithModel;
    }
    Scene::executeInDrawPhase();
    return true;
}

bool KScene::procTerminate() {
    _sSystem::slTerminateStatus = gBroken || (gWantCloth && gCloth == nullptr) ? 7 : 5;
    gCloth.reset();
    gTarget.reset();
    if (gTargets != nullptr) gTargets->unlink();
    SceneObj::destroy(gCostume);
    SceneDatabase::destroy(gDatabase);
    return true;
}
