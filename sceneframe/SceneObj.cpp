/*
 * Drives one animated instance from update to draw. In the update phase, update() steps the
 * animation into local matrices, then updateTree derives world and vertex-blend matrices and runs
 * the models' deformation. In the draw phase, executeInDrawPhase copies the blend matrices into
 * this object's palettes and hands the models to the pass. The model list, its per-tree offsets
 * and the palettes are all indexed by tree number, so a change to a tree's nodes must be followed
 * by createModelArray and then assignMatrixPalette. The palettes are sized once, in the
 * constructor, and refilled in place afterwards.
 */
#include "sceneframe/SceneObj.h"

#include <algorithm>
#include <cstring>

#include "anim/SceneObject.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "src/scene/Node.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"

namespace KScene {

namespace {

// Only negative values select the fallback; zero passes through as a real count of zero.
uint32_t orDefault(int value, uint32_t fallback) { return value < 0 ? fallback : static_cast<uint32_t>(value); }

}  // namespace

// The scene object comes first because the trees, and so the models and palettes, are found
// through it. A null database, or one not yet initialised, reaches it as a null engine database.
SceneObj::SceneObj(_sSceneManager* pass, SceneDatabase* db, int skeleton, bool blendPerBone, int animationNumber,
                   int blendRowNumber, int blendEntryNumber) {
    const uint32_t skeletonIndex = skeleton < 0 ? vrl::SceneObject::kALL_SKELETON : static_cast<uint32_t>(skeleton);
    // Blend rows and entries are 16-bit, so larger requests are clamped first: 70000 becomes
    // 65535, where a bare cast would wrap to 4464.
    object_ = std::make_unique<vrl::SceneObject>(
        pass, db != nullptr ? db->database() : nullptr, blendPerBone, skeletonIndex, orDefault(animationNumber, 32),
        static_cast<uint16_t>(std::min<uint32_t>(orDefault(blendRowNumber, 1), 0xFFFF)),
        static_cast<uint16_t>(std::min<uint32_t>(orDefault(blendEntryNumber, 32), 0xFFFF)));
    // Has to precede assignMatrixPalette below, which reads the offsets built here.
    createModelArray();
    const int trees = getTreeNumber();
    // Trees without vertex blending keep a null palette and size 0, which the other methods test
    // for.
    palettes_.resize(static_cast<size_t>(trees));
    paletteSizes_.assign(static_cast<size_t>(trees), 0);
    for (int i = 0; i < trees; ++i) {
        const _sTree* tree = object_->_ppTree[i];
        if (tree->pVertexBlendMtx == nullptr || tree->ulVertexBlendMtxNumber == 0) continue;
        const uint32_t b = tree->ulVertexBlendMtxNumber;
        palettes_[i] = std::make_unique<_sSerial::_sMatrix34[]>(b + 1);
        // The identity sits just past the blend matrices: a tree with 20 of them gets 21 entries,
        // with the identity at index 20.
        palettes_[i][b] = _sSerial::_sMatrix34::unit;
        paletteSizes_[i] = static_cast<int>(b + 1);
        assignMatrixPalette(i);
    }
}

// The trees go with the scene object; the renderer's tree hooks take their
// companions with them.
SceneObj::~SceneObj() {
    // These pointers are borrowed; clearing the list deletes no model.
    models_.clear();
    palettes_.clear();
    object_.reset();
}

void SceneObj::addScene() {
    if (Scene::instance_ != nullptr) Scene::instance_->addToScene(*this);
}

void SceneObj::executeInDrawPhase() {
    for (int i = 0; i < getTreeNumber(); ++i) {
        const _sTree* tree = object_->_ppTree[i];
        if (palettes_[i] == nullptr || tree->pVertexBlendMtx == nullptr) continue;
        // One block copy; the identity after it stays.
        const int b = std::min<int>(paletteSizes_[i] - 1, static_cast<int>(tree->ulVertexBlendMtxNumber));
        // The count is the smaller of the palette's room and the tree's present number. With 21
        // entries and a tree now reporting 30 matrices, 20 are copied, so the copy neither
        // overruns the array nor overwrites the identity.
        std::memcpy(palettes_[i].get(), tree->pVertexBlendMtx, sizeof(_sSerial::_sMatrix34) * static_cast<size_t>(b));
    }
    // Runs after all palettes are filled, so the models work with this frame's matrices. Without a
    // pass they still do their draw-phase work but are not submitted.
    for (Model* model : models_) {
        model->executeInDrawPhase();
        if (object_->_pSceneManager != nullptr) object_->_pSceneManager->addModel(model->engineModel());
    }
}

_sTree* SceneObj::getTree(int n) const { return n >= 0 && n < getTreeNumber() ? object_->_ppTree[n] : nullptr; }

int SceneObj::getTreeNumber() const { return static_cast<int>(object_->_treeNumber); }

_sNode* SceneObj::getRootNode() const {
    const _sTree* tree = getTree(0);
    return tree != nullptr ? tree->getRoot() : nullptr;
}

void SceneObj::replaceSubTree(_sSceneNode* node, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton, int n) {
    _sTree* tree = getTree(n);
    if (tree == nullptr || node == nullptr) return;
    // The render of the last draw phase may still draw the old companions.
    Framework::waitMainThread();
    Scene* scene = Scene::instance_;
    // The companions must leave the scene while the old nodes still exist, since swapBone deletes
    // them.
    if (scene != nullptr) scene->removeSubTree(node);
    _sNode* grown = tree->swapBone(node, bone, skeleton);
    // Nothing replaced: the old sub-tree stays and gets its companions back.
    if (scene != nullptr) scene->addSubTree(grown != nullptr ? grown : node);
    // The old list may still point at companions that went with the replaced nodes. The new models
    // of tree n then need its palette; the other trees were not touched.
    createModelArray();
    assignMatrixPalette(n);
}

void SceneObj::appendSubTree(_sSceneNode* node, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton, int n) {
    _sTree* tree = getTree(n);
    if (tree == nullptr || node == nullptr) return;
    Framework::waitMainThread();
    tree->appendBone(node, bone, skeleton);
    // The whole tree is passed to the scene, not just the new branch.
    if (Scene::instance_ != nullptr) Scene::instance_->addTree(*tree);
    createModelArray();
    assignMatrixPalette(n);
}

// Appends to the vector without clearing it, and skips batches that have no morphing.
void SceneObj::getMorphingArray(std::vector<Morphing*>& out) const {
    for (const Model* model : models_)
        for (int i = 0; i < model->getBatchNumber(); ++i)
            if (Morphing* m = model->getMorphing(i)) out.push_back(m);
}

void SceneObj::setLightId(int id) {
    for (Model* m : models_) m->lightId = id;
}

void SceneObj::disableWorldTransform() {
    for (Model* m : models_) m->setApplyWorldTransform(false);
}

// Models with neither flag keep their group id.
void SceneObj::setShadowmapGroupId(int id) {
    for (Model* m : models_)
        if ((m->flags & (0x1u | Model::RECEIVE_SELF_SHADOW)) != 0) m->groupId = id;
}

void SceneObj::resetDeformable() {
    for (Model* m : models_) m->resetDeformable();
}

void SceneObj::setEnableDeformable(bool on) {
    for (Model* m : models_) m->setEnableDeformable(on);
}

void SceneObj::enableForcedAlpha(bool on) {
    for (int i = 0; i < getTreeNumber(); ++i) object_->_ppTree[i]->enableForcedAlpha(on);
}

void SceneObj::setTransparency(float t) {
    for (int i = 0; i < getTreeNumber(); ++i) object_->_ppTree[i]->setTransparency(t);
}

// Sets the base matrix of every tree; null leaves them unchanged. Tree 0's is also what updateTree
// takes the root position from.
void SceneObj::setWorldMatrix(const _sSerial::_sMatrix34* m) {
    if (m == nullptr) return;
    for (int i = 0; i < getTreeNumber(); ++i) object_->_ppTree[i]->mtxBase = *m;
}

// A negative id returns 0 without touching the scene object. destroyAnimation and getAnimation
// both reject 0, so that result can be passed on to them.
int SceneObj::addResource(vrl::AnimDatabase* db, int id, bool bindByName, bool swapLR) {
    if (id < 0) return 0;
    return static_cast<int>(object_->addResource(db, static_cast<uint32_t>(id), bindByName, swapLR));
}

void SceneObj::destroyAnimation(int id) {
    if (id > 0) object_->destroyAnimation(static_cast<uint32_t>(id));
}

vrl::Animation* SceneObj::getAnimation(int n) const {
    return n >= 1 ? object_->getAnimation(static_cast<uint32_t>(n)) : nullptr;
}

void SceneObj::startAnimation(int mode, float frame) {
    // A negative mode is treated as mode 0.
    object_->startAnimation(static_cast<vrl::Animation::PLAY_MODE>(std::max(mode, 0)), frame);
}

void SceneObj::stopAnimation() { object_->stopAnimation(); }

void SceneObj::suspendAnimation() { object_->suspendAnimation(); }

void SceneObj::addAnimBlend(vrl::Animation* animation, float rate, float frame, unsigned short row) {
    object_->addAnimBlend(animation, rate, frame, row);
}

void SceneObj::addAnimBlend(vrl::Animation* animation, float rate) { object_->addAnimBlend(animation, rate); }

void SceneObj::updateLocalMatrix(float frame) {
    // Zero is an explicit frame; only values below it select the stepping overload.
    if (frame < 0.0f) {
        object_->updateLocalMatrix();
    } else {
        object_->updateLocalMatrix(frame);
    }
}

void SceneObj::updateTree() {
    for (int i = 0; i < getTreeNumber(); ++i) {
        // World matrices come first because the blend matrices are built from them.
        object_->_ppTree[i]->updateWorldMatrix();
        object_->_ppTree[i]->updateVertexBlendMatrix();
    }
    // Tree 0 is read next, so an object without trees stops here.
    if (getTreeNumber() == 0) return;
    const _sSerial::_sMatrix34& base = object_->_ppTree[0]->mtxBase;
    // The translation is the fourth column of the base matrix. Models of every tree get tree 0's
    // position, before their deformation runs.
    const _sSerial::_sVector3d root{base.m[0][3], base.m[1][3], base.m[2][3]};
    for (Model* m : models_) {
        m->setRootPosition(root);
        m->execDeformable();
    }
}

// Unlike updateTree, leaves the blend matrices and the deformation as they were.
void SceneObj::updateWorldMatrix() {
    for (int i = 0; i < getTreeNumber(); ++i) object_->_ppTree[i]->updateWorldMatrix();
}

void SceneObj::update(float frame) {
    updateLocalMatrix(frame);
    updateTree();
}

Model* SceneObj::getModel(int i) const {
    return i >= 0 && i < getModelNumber() ? models_[static_cast<size_t>(i)] : nullptr;
}

const _sSerial::_sMatrix34* SceneObj::palette(int n) const {
    return n >= 0 && n < static_cast<int>(palettes_.size()) ? palettes_[static_cast<size_t>(n)].get() : nullptr;
}

int SceneObj::paletteSize(int n) const {
    return n >= 0 && n < static_cast<int>(paletteSizes_.size()) ? paletteSizes_[static_cast<size_t>(n)] : 0;
}

// Fills treeStart_ with one offset per tree plus an end mark. Trees with 3, 0 and 2 models give 0,
// 3, 3, 5, so tree 1 has the empty range 3 to 3 and needs no special case. Nodes without a
// companion are skipped.
void SceneObj::createModelArray() {
    models_.clear();
    treeStart_.clear();
    for (int i = 0; i < getTreeNumber(); ++i) {
        treeStart_.push_back(models_.size());
        for (const auto& [id, node] : object_->_ppTree[i]->modelTable) {
            (void)id;
            if (node == nullptr) continue;
            if (Model* model = Model::getFromQv(node->getModel())) models_.push_back(model);
        }
    }
    treeStart_.push_back(models_.size());
}

// Only the tree's own blended models: another tree's palette would move
// their vertices with the wrong skeleton.
void SceneObj::assignMatrixPalette(int tree) {
    if (tree < 0 || tree >= getTreeNumber() || palettes_[static_cast<size_t>(tree)] == nullptr) return;
    for (size_t k = treeStart_[static_cast<size_t>(tree)]; k < treeStart_[static_cast<size_t>(tree) + 1]; ++k) {
        Model* m = models_[k];
        // Models without this flag are left alone even in a tree that has a palette.
        if ((m->flags & Model::MATRIX_PALETTE) != 0)
            m->setMatrixPalette(palettes_[static_cast<size_t>(tree)].get(), paletteSizes_[static_cast<size_t>(tree)]);
    }
}

}  // namespace KScene
