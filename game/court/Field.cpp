/*
 * Holds the loaded stage: builds scene objects from a stage database, picks those to draw each
 * frame, and passes environment textures, glare and board values on. The create calls fill the
 * lists and scene pointers, setEnableDrawEntrance then makes stage or entrance current, and draw
 * queues what drawList returns. Loading appends to the lists, so terminateScene has to run between
 * two stages. It drops what belongs to the stage but keeps the 2D light's textures, which last
 * until they are replaced or the field is destroyed.
 */
#include "game/court/Field.h"

#include <cstring>

#include "game/court/FieldPeers.h"
#include "game/court/ScoreBoard.h"
#include "game/court/StageLight.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/Texture.h"
#include "src/scene/Camera.h"
#include "src/scene/Model.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"

// clang-format off
const char* const field::file_set_[kSTAGES][8] = {
    {"S_Ger3MS_B_stage_JX_UH.qfo", "S_Ger3MD_B_stage_JX_UH.qfo", "Ger3M_camera.txt", "Ger3M_scene.txt",
     "S_Ger3MS_C_collision_UH.qfo", "S_Ger3MD_C_collision_UH.qfo", nullptr, nullptr},
    {"S_Spa3ES_B_stage_JX_UH.qfo", "S_Spa3ED_B_stage_JX_UH.qfo", "Spa3E_camera.txt", "Spa3E_scene.txt",
     "S_Spa3ES_C_collision_UH.qfo", "S_Spa3ED_C_collision_UH.qfo", nullptr, nullptr},
    {"S_Ita3FS_B_stage_JX_UH.qfo", "S_Ita3FD_B_stage_JX_UH.qfo", "Ita3F_camera.txt", "Ita3F_scene.txt",
     "S_Ita3FS_C_collision_UH.qfo", "S_Ita3FD_C_collision_UH.qfo", nullptr, nullptr},
    {"S_Aus1FS_B_stage_JX_UH.qfo", "S_Aus1FD_B_stage_JX_UH.qfo", "Aus1F_camera.txt", "Aus1F_scene.txt",
     "S_Aus1FS_C_collision_UH.qfo", "S_Aus1FD_C_collision_UH.qfo", nullptr, nullptr},
    {"S_Fra1FS_B_stage_JX_UH.qfo", "S_Fra1FD_B_stage_JX_UH.qfo", "Fra1F_camera.txt", "Fra1F_scene.txt",
     "S_Fra1FS_C_collision_UH.qfo", "S_Fra1FD_C_collision_UH.qfo", nullptr, nullptr},
    {"S_Usa1NS_B_stage_JX_UH.qfo", "S_Usa1ND_B_stage_JX_UH.qfo", "Usa1N_camera.txt", "Usa1N_scene.txt",
     "S_Usa1NS_C_collision_UH.qfo", "S_Usa1ND_C_collision_UH.qfo", nullptr, nullptr},
    {"S_Eng1FS_B_stage_JX_UH.qfo", "S_Eng1FD_B_stage_JX_UH.qfo", "Eng1F_camera.txt", "Eng1F_scene.txt",
     "S_Eng1FS_C_collision_UH.qfo", "S_Eng1FD_C_collision_UH.qfo", "S_Eng1FP_B_passage_JX_KJ.qfo", "Eng1FP_scene.txt"},
    {"S_Fin0ES_B_stage_JX_UH.qfo", "S_Fin0ED_B_stage_JX_UH.qfo", "Fin0E_camera.txt", "Fin0E_scene.txt",
     "S_Fin0ES_C_collision_UH.qfo", "S_Fin0ED_C_collision_UH.qfo", nullptr, nullptr},
};
// clang-format on

const int field::surface_type_[kSTAGES] = {1, 0, 2, 2, 0, 2, 1, 3};

const _sSerial::_sVector3d field::avBound_per_[kSTAGES] = {
    {0.88f, -0.85f, 0.88f}, {0.88f, -0.85f, 0.88f}, {0.88f, -0.85f, 0.88f},  {0.88f, -0.85f, 0.88f},
    {0.845f, -0.83f, 0.845f}, {0.88f, -0.85f, 0.88f}, {0.88f, -0.82f, 0.88f}, {0.88f, -0.85f, 0.88f},
};

// checkWall uses the columns as they stand, so the first two must be upper limits and the last two
// lower ones.
const float field::aafCourtRange_[kSTAGES][4] = {
    {85.0f, 170.0f, -85.0f, -170.0f}, {85.0f, 170.0f, -85.0f, -170.0f}, {85.0f, 170.0f, -85.0f, -170.0f},
    {85.0f, 170.0f, -85.0f, -170.0f}, {85.0f, 170.0f, -85.0f, -170.0f}, {85.0f, 170.0f, -85.0f, -170.0f},
    {85.0f, 170.0f, -85.0f, -170.0f}, {85.0f, 170.0f, -85.0f, -170.0f},
};

namespace {

constexpr int kMAIN_LIGHTS = 5;
constexpr int kSTAGE_PASS = 5;
const float kDefaultRange[4] = {85.0f, 170.0f, -85.0f, -170.0f};

// The pending main lights with at least n entries; null without a renderer.
std::vector<KScene::MainLight>* mainLightsAtLeast(size_t n) {
    // Grows the list but never shrinks it. A resize can move the elements, so take pointers to
    // them after this call, as set2DLight does.
    std::vector<KScene::MainLight>* mains = stagelight::mainLights();
    if (mains != nullptr && mains->size() < n) mains->resize(n);
    return mains;
}

void destroyObjects(std::vector<KScene::SceneObj*>& objects) {
    for (KScene::SceneObj*& o : objects) KScene::SceneObj::destroy(o);
    objects.clear();
}

void deleteBoards(std::vector<ScoreBoard*>& boards) {
    for (ScoreBoard* b : boards) delete b;
    boards.clear();
}

KScene::SceneObj* stageObject(KScene::SceneDatabase* db, int skeleton) {
    auto* object = new KScene::SceneObj(fieldPeers::scenePass(kSTAGE_PASS), db, skeleton, false, -1, -1, -1);
    object->disableWorldTransform();
    object->setLightId(1);
    return object;
}

}  // namespace

field::field() { init(); }

field::~field() {
    finish();
    // What a stage still holds goes with the court.
    terminateScene();
    // These two are not tied to a stage, so terminateScene leaves them for the destructor.
    KScene::Texture::destroy(pSpecular2D_);
    KScene::Texture::destroy(pDiffuse2D_);
}

void field::init() {
    if (std::vector<KScene::MainLight>* mains = stagelight::mainLights()) mains->resize(kMAIN_LIGHTS);
}

_sSerial::_sVector3d field::getBound_per() const {
    return hasStage() ? avBound_per_[stage] : _sSerial::_sVector3d{1.0f, -0.7f, 1.0f};
}

float field::getCourt_range_x() const {
    const float* r = hasStage() ? aafCourtRange_[stage] : kDefaultRange;
    return r[0] < 0.0f ? -r[0] : r[0];
}

float field::getCourt_range_z() const {
    const float* r = hasStage() ? aafCourtRange_[stage] : kDefaultRange;
    return r[1] < 0.0f ? -r[1] : r[1];
}

// Reports what a move from a to b did at the walls, as bits that can combine. With a low ball, z
// going from 169 to 176 crosses 170 and passes 175, which gives kWALL_Z | kWALL_OUT, 0xA.
uint32_t field::checkWall(_sSerial::_sVector3d a, _sSerial::_sVector3d b) const {
    const float* r = hasStage() ? aafCourtRange_[stage] : kDefaultRange;
    const float xPlus = r[0], zPlus = r[1], xMinus = r[2], zMinus = r[3];
    uint32_t bits = 0;
    // The start must lie strictly inside while the end may lie on the wall: a move ending at
    // exactly 170 counts, and the next one, starting there, does not count again. The height comes
    // from fieldPeers, not from a or b.
    if (fieldPeers::ballHeight() <= 24.8f && ((a.z < zPlus && b.z >= zPlus) || (a.z > zMinus && b.z <= zMinus)))
        bits |= kWALL_Z;
    if (b.y <= 7.8f && ((a.x < xPlus && b.x >= xPlus) || (a.x > xMinus && b.x <= xMinus))) bits |= kWALL_X;
    // Looks at the end point alone, at any height, so the bit returns on each call while b stays
    // beyond 95 in x or 175 in z.
    if (b.z > zPlus + 5.0f || b.x > xPlus + 10.0f || b.z < zMinus - 5.0f || b.x < xMinus - 10.0f) bits |= kWALL_OUT;
    return bits;
}

uint8_t field::partKind(const char* name) {
    if (name == nullptr) return PART_ALWAYS;
    // GAME_NO is also the start of GAME_NORTH, so the longer name is tested first; otherwise north
    // parts would come out as hidden.
    if (std::strstr(name, "GAME_NORTH") != nullptr) return PART_NORTH;
    if (std::strstr(name, "GAME_SOUTH") != nullptr) return PART_SOUTH;
    if (std::strstr(name, "GAME_NO") != nullptr) return PART_HIDDEN;
    return PART_ALWAYS;
}

void field::createTree(KScene::SceneDatabase* db) {
    pStageDb_ = db;
    if (db == nullptr) return;
    const int n = db->getSkeletonNumber();
    for (int i = 0; i < n; ++i) {
        KScene::SceneObj* object = stageObject(db, i);
        // stageObjects_ and partKinds_ share an index, which drawList relies on, so add to both or
        // to neither.
        stageObjects_.push_back(object);
        partKinds_.push_back(partKind(db->getSkeletonName(i)));
        collectBoards(object);
    }
}

// Dynamic batches without a morph set or a hair deformable may be boards.
void field::collectBoards(KScene::SceneObj* object) {
    _sTree* tree = object->getTree(0);
    if (tree == nullptr) return;
    for (uint32_t id = 0; id < tree->ulNodeNumber; ++id) {
        _sNode* node = tree->getNode(id);
        // The cast below is valid for model nodes alone, so the type is tested first.
        if (node == nullptr || !node->isType(_sNode::kTYPE_MODEL_NODE)) continue;
        _sModel* engineModel = static_cast<_sModelNode*>(node)->getModel();
        auto* model = engineModel != nullptr ? static_cast<KScene::Model*>(engineModel->getUserData()) : nullptr;
        if (model == nullptr) continue;
        for (int i = 0; i < model->getBatchNumber(); ++i) {
            KScene::Batch* batch = model->getBatch(i);
            if (batch == nullptr || !batch->isDynamic() || batch->morphing() != nullptr || batch->deformable() != nullptr)
                continue;
            // The kind is known once a ScoreBoard exists on the batch, so one is built per
            // candidate. It then goes to exactly one list, which owns it, or is deleted.
            auto* board = new ScoreBoard(batch);
            switch (board->getKind()) {
            case ScoreBoard::SCORE: scoreBoards_.push_back(board); break;
            case ScoreBoard::TIMER: timerBoards_.push_back(board); break;
            case ScoreBoard::SPEED: speedBoards_.push_back(board); break;
            default: delete board; break;
            }
        }
    }
}

void field::createEntranceTree(KScene::SceneDatabase* db) {
    pEntranceDb_ = db;
    if (db == nullptr) return;
    const int n = db->getSkeletonNumber();
    for (int i = 0; i < n; ++i) entranceObjects_.push_back(stageObject(db, i));
}

// Replaces any earlier scene text. pCurrentScene_ is not updated here, so setEnableDrawEntrance
// must follow before setGlare uses that pointer.
void field::createSceneData(const char* text, int length) {
    delete pGameScene_;
    pGameScene_ = new SceneData(text, length);
}

void field::createEntranceSceneData(const char* text, int length) {
    delete pEntranceScene_;
    pEntranceScene_ = new SceneData(text, length);
}

void field::setCameraData(const char* text, int length) { cameraData_.initialize(text, length); }

// Switches environment textures, scene settings and the drawn list together. Call it after the
// create functions, because it copies the pointers they have stored by then.
void field::setEnableDrawEntrance(bool on) {
    bDrawEntrance_ = on;
    setEnvmap(on ? pEntranceDb_ : pStageDb_);
    pCurrentScene_ = on ? pEntranceScene_ : pGameScene_;
    if (pCurrentScene_ != nullptr) pCurrentScene_->set();
}

void field::draw() {
    for (KScene::SceneObj* o : drawList()) o->addScene();
}

// The hidden flag wins over the entrance, and the entrance over the camera's choice. The returned
// pointers are borrowed.
std::vector<KScene::SceneObj*> field::drawList() const {
    if (bHidden_) return {};
    if (bDrawEntrance_) return entranceObjects_;
    std::vector<KScene::SceneObj*> out;
    camera* director = fieldPeers::director();
    if (director != nullptr && (director->slMode == camera::kMODE_GAME || director->slMode == camera::kMODE_GAME2)) {
        const _sCamera* c = director->getCamera();
        // True when looking towards smaller z: an eye at z 200 and a target at z 0 give -200, so
        // south parts are dropped and north parts kept. Without a camera it is false, which drops
        // the north parts.
        const bool north = c != nullptr && c->vTarget.z - c->vEye.z < 0.0f;
        for (size_t i = 0; i < stageObjects_.size(); ++i) {
            const uint8_t kind = partKinds_[i];
            if (kind == PART_HIDDEN || (kind == PART_SOUTH && north) || (kind == PART_NORTH && !north)) continue;
            out.push_back(stageObjects_[i]);
        }
        return out;
    }
    // Outside the game camera modes PART_HIDDEN parts are drawn too; the one filter left removes
    // north parts during this demo.
    const bool howToPlay = fieldPeers::isTopMode(1) && fieldPeers::attractDemo() == 2;
    for (size_t i = 0; i < stageObjects_.size(); ++i)
        if (!howToPlay || partKinds_[i] != PART_NORTH) out.push_back(stageObjects_[i]);
    return out;
}

// Gives main lights 1 to 3 textures borrowed from the database, chosen by a substring of the name.
// If several match one slot the last wins, and a slot without a match keeps what it had.
void field::setEnvmap(KScene::SceneDatabase* db) {
    if (db == nullptr) return;
    std::vector<KScene::MainLight>* mains = mainLightsAtLeast(4);
    if (mains == nullptr) return;
    const int n = db->getTextureNumber();
    for (int i = 0; i < n; ++i) {
        const char* name = db->getTextureName(i);
        if (name == nullptr) continue;
        _sSerial::_sTexture* texture = db->getTexture(i);
        if (std::strstr(name, "M_S_S_") != nullptr)
            (*mains)[1].specularEngineTexture = texture;
        else if (std::strstr(name, "M_P_S_") != nullptr)
            (*mains)[2].specularEngineTexture = texture;
        else if (std::strstr(name, "M_P_D_") != nullptr)
            (*mains)[2].diffuseEngineTexture = texture;
        else if (std::strstr(name, "M_G_S_") != nullptr)
            (*mains)[3].specularEngineTexture = texture;
    }
}

// On reapplies the current scene's glare, or does nothing without a scene. Off resets the pending
// frame value and leaves the SceneData alone, so glare can be turned on again.
void field::setGlare(bool on) const {
    if (on) {
        if (pCurrentScene_ != nullptr) pCurrentScene_->setGlare(true);
    } else if (KScene::Scene::instance_ != nullptr) {
        KScene::Scene::instance_->pendingFrameValues().glare = KScene::GlareParam();
    }
}

void field::set2DLight(const _sSerial::_sVector3d& direction, const _sSerial::_sVector3d& colour,
                       const _sSerial::_sVector3d& ambient, const void* diffuse, int diffuseSize, const void* specular,
                       int specularSize) {
    std::vector<KScene::MainLight>* mains = mainLightsAtLeast(1);
    KScene::MainLight* light = mains != nullptr ? &(*mains)[0] : nullptr;
    if (light != nullptr) {
        const float length2 = direction.getLengthSq();
        // A zero direction stays zero instead of dividing by zero; (0, 3, 4) has length 5 and
        // becomes (0, 0.6, 0.8).
        const _sSerial::_sVector3d d = length2 > 0.0f ? direction * (1.0f / direction.getLength()) : _sSerial::_sVector3d{};
        const _sSerial::_sVector3d* from[3] = {&d, &colour, &ambient};
        float* to[3] = {light->direction, light->colour, light->ambient};
        for (int k = 0; k < 3; ++k) {
            to[k][0] = from[k]->x;
            to[k][1] = from[k]->y;
            to[k][2] = from[k]->z;
        }
    }
    // Null data keeps the present texture. The light's pointer is emptied before the new texture
    // is built, so it does not name the destroyed one meanwhile. Without a renderer the texture is
    // still created and kept.
    if (diffuse != nullptr) {
        KScene::Texture::destroy(pDiffuse2D_);
        if (light != nullptr) light->diffuseEnvironment = nullptr;
        pDiffuse2D_ = new KScene::Texture(diffuse, diffuseSize);
        if (light != nullptr) light->diffuseEnvironment = pDiffuse2D_;
    }
    if (specular != nullptr) {
        KScene::Texture::destroy(pSpecular2D_);
        if (light != nullptr) light->specularEnvironment = nullptr;
        pSpecular2D_ = new KScene::Texture(specular, specularSize);
        if (light != nullptr) light->specularEnvironment = pSpecular2D_;
    }
}

void field::terminateScene() {
    bHidden_ = false;
    // Starts at 1 because light 0 is set2DLight's and its textures outlast the stage. The others
    // point at textures of the stage databases and are emptied first.
    if (std::vector<KScene::MainLight>* mains = stagelight::mainLights())
        for (size_t i = 1; i < mains->size(); ++i) {
            (*mains)[i].diffuseEngineTexture = nullptr;
            (*mains)[i].specularEngineTexture = nullptr;
        }
    destroyObjects(stageObjects_);
    destroyObjects(entranceObjects_);
    bDrawEntrance_ = false;
    partKinds_.clear();
    // The databases are not owned here, so they are forgotten, not deleted.
    pStageDb_ = nullptr;
    pEntranceDb_ = nullptr;
    delete pGameScene_;
    delete pEntranceScene_;
    // pCurrentScene_ is an alias of one of the two just deleted, so it gets no delete of its own.
    pGameScene_ = pEntranceScene_ = pCurrentScene_ = nullptr;
    cameraData_.terminate();
    deleteBoards(scoreBoards_);
    deleteBoards(timerBoards_);
    deleteBoards(speedBoards_);
    // These values live in the scene, not in this object; without the reset the old stage's could
    // carry over.
    if (KScene::Scene::instance_ != nullptr) {
        KScene::Scene::instance_->pendingFrameValues().glare = KScene::GlareParam();
        KScene::Scene::instance_->pendingFrameValues().dof = KScene::DofParam();
    }
    terminateCollision();
}

// Stage 5 shows the speed divided by 1.6 with the fraction cut off: 100 gives 62.5 and is shown as
// 62.
void field::setSpeed(int speed) {
    if (stage == 5) speed = static_cast<int>(static_cast<float>(speed) / 1.6f);
    for (ScoreBoard* b : speedBoards_) b->setSpeed(speed);
}

void field::setTimer(int minutes, int seconds) {
    for (ScoreBoard* b : timerBoards_) b->setTimer(minutes, seconds);
}

void field::setScore(int serverFlag, const std::string& name0, const std::string& name1, const std::string& name2,
                     const std::string& name3, const std::string& pointsA, const std::string& pointsB, char gamesA,
                     char gamesB) {
    for (ScoreBoard* b : scoreBoards_) b->setScore(serverFlag, name0, name1, name2, name3, pointsA, pointsB, gamesA, gamesB);
}
