/*
 * Builds a hierarchy of nodes from a skeleton's bones, keeps their matrices and bounding spheres
 * current, and queues their models as packets of a scene pass. Nodes join the tree through
 * makeNode and leave it through dispose, which keep the name and model tables in step with the
 * links. After initialize, a frame calls update and then addScene, because culling reads the
 * spheres and the frustum that update leaves behind. The tree owns its nodes and one array of
 * blend matrices that the skinned models point into, so the array is freed only after the nodes.
 * The grafting methods change the links in place and number new nodes onward from ulNodeNumber.
 */
#include "src/scene/Tree.h"

#include <algorithm>
#include <string>

#include "src/scene/Debug.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Bone.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"

using _sSerial::_sBone;
using _sSerial::_sMatrix34;
using _sSerial::_sSceneDatabase;
using _sSerial::_sShapeHeader;
using _sSerial::_sSkeleton;
using _sSerial::_sVector4d;

// Shared by all trees; null means no call. This one runs at the end of initialize, after the first
// update, and not at all for a skeleton without bones.
_sTree::Hook _sTree::_fpPostInitialize = nullptr;
_sTree::Hook _sTree::_fpPreDestroy = nullptr;

namespace {

constexpr uint32_t kNodeFlags = 9;

// Gives "" for an empty string or a null pointer, so the name setters below never receive null.
const char* textOf(const pelorin::String& s) {
    const char* text = s.getSize() > 0 ? s.getPtr(0) : nullptr;
    return text != nullptr ? text : "";
}

// The type test is what makes the static_cast valid. Null passes through, so the result of a
// lookup can be handed in unchecked.
_sModelNode* asModelNode(_sNode* n) {
    return n != nullptr && n->isType(_sNode::kTYPE_MODEL_NODE) ? static_cast<_sModelNode*>(n) : nullptr;
}

_sSceneNode* asSceneNode(_sNode* n) {
    return n != nullptr && n->isType(_sNode::kTYPE_SCENE_NODE) ? static_cast<_sSceneNode*>(n) : nullptr;
}

}  // namespace

_sTree::_sTree() = default;

_sTree::~_sTree() { destroy(); }

// ---- building and ending ----

_sSceneNode* _sTree::createSceneNode(_sSceneDatabase* db, _sSkeleton* skeleton, _sBone* bone, uint32_t id,
                                     _sMatrix34* matrices) {
    // The bone's shape header picks the node class: none gives a plain node, the vertex blend flag
    // a skinned model, anything else a rigid model. Only the skinned model takes the matrices
    // pointer. The node is not yet linked or entered in the tables; makeNode and its callers do
    // that.
    if (bone == nullptr) return nullptr;
    const _sShapeHeader* header = bone->shapeHeader;
    _sSceneNode* node = nullptr;
    if (header == nullptr) {
        node = new _sSceneNode(id, bone, kNodeFlags);
    } else if (header->flag & _sShapeHeader::kFLAG_VERTEX_BLEND) {
        auto* skinned = new _sVBModelNode(id, bone, kNodeFlags);
        if (skinned != nullptr) skinned->createModel(db, skeleton, bone, matrices);
        node = skinned;
    } else {
        auto* model = new _sModelNode(id, bone, kNodeFlags);
        if (model != nullptr) model->createModel(db, skeleton, bone);
        node = model;
    }
    if (node == nullptr) return nullptr;
    node->setLocalMatrix(&bone->mtxLocal);
    node->setDefaultMatrix(&bone->mtxDefault);
    node->slBlendIndex = bone->blendIndex;
    node->name.set(textOf(bone->name));
    return node;
}

_sSceneNode* _sTree::createSceneNode(uint32_t databaseID, uint32_t skeletonIndex, uint32_t boneIndex, uint32_t id,
                                     _sMatrix34* matrices) {
    _sSceneDatabase* db = _sSceneDatabase::get(databaseID);
    // An unknown database or an index past the end gives null; a null bone is caught by the
    // overload called below.
    if (db == nullptr || skeletonIndex >= static_cast<uint32_t>(db->skeleton.count)) return nullptr;
    _sSkeleton* skeleton = db->skeleton.data[skeletonIndex];
    if (skeleton == nullptr || boneIndex >= static_cast<uint32_t>(skeleton->bone.count)) return nullptr;
    return createSceneNode(db, skeleton, skeleton->bone.data[boneIndex], id, matrices);
}

// Uses ulNodeNumber as the id but does not advance it: the caller must, even when null comes back.
// That way initialize gives bone i the id i, so if bone 3 yields no node, bone 4 still gets id 4.
_sSceneNode* _sTree::makeNode(_sSkeleton* skeleton, _sBone* bone) {
    _sSceneNode* node = createSceneNode(pSceneDatabase, skeleton, bone, ulNodeNumber, pVertexBlendMtx);
    if (node == nullptr) return nullptr;
    // A grafted skeleton may count more blend bones than the tree holds.
    if (node->isType(_sNode::kTYPE_VBMODEL_NODE)) {
        _sVertexBlendModel* model = static_cast<_sVBModelNode*>(node)->getVertexBlendModel();
        // With 20 matrices in the tree and a grafted model that counts 32, the model is cut to 20.
        // If the tree has no array, the model gets null and 0.
        if (model != nullptr && model->getVertexBlendMtxNumber() > ulVertexBlendMtxNumber)
            model->setVertexBlendMtx(pVertexBlendMtx, ulVertexBlendMtxNumber);
    }
    enter(node);
    return node;
}

void _sTree::enter(_sNode* node) {
    nameTable.insert(node->getName(), node);
    if (_sModelNode* model = asModelNode(node)) modelTable.emplace(model->ulNodeID, model);
}

// Must run while the node still has the name and id it was entered with, since both are the lookup
// keys.
void _sTree::leave(_sNode* node) {
    nameTable.remove(node->getName(), node);
    if (asModelNode(node) != nullptr) {
        auto at = modelTable.find(node->ulNodeID);
        // The pointer comparison keeps a node from erasing an entry that belongs to another node
        // with the same id.
        if (at != modelTable.end() && at->second == node) modelTable.erase(at);
    }
}

void _sTree::freeMatrices() {
    kiv::Platform::free(pVertexBlendMtx);
    pVertexBlendMtx = nullptr;
    ulVertexBlendMtxNumber = 0;
}

void _sTree::initialize(_sSceneManager* manager, _sSceneDatabase* db, _sSkeleton* skeleton) {
    // Safe to call on a tree already in use: the old nodes go first, then the matrices their
    // models point to. The pre-destroy hook is not run here. The database pointer is set early
    // because makeNode reads it.
    modelTable.clear();
    ulNodeNumber = 0;
    pSceneManager = manager;
    pSceneDatabase = db;
    removeNode(pRoot);
    while (!unlinked.empty()) removeNode(unlinked.back());
    freeMatrices();

    const int32_t n = skeleton != nullptr ? skeleton->bone.count : 0;
    // Without bones the tree stays empty, and its flags and base matrix keep their former values.
    if (n <= 0) return;
    ulTreeFlags = 0;
    const uint32_t blend = skeleton->blendBoneNumber;
    // The byte count is cut to 32 bits for malloc, and this bound keeps the product within them.
    // When the size is refused or the allocation fails, the nodes are still built, with a matrix
    // count of 0.
    if (blend != 0 && blend <= UINT32_MAX / sizeof(_sMatrix34)) {
        pVertexBlendMtx =
            static_cast<_sMatrix34*>(kiv::Platform::malloc(static_cast<uint32_t>(blend * sizeof(_sMatrix34))));
        if (pVertexBlendMtx != nullptr) ulVertexBlendMtxNumber = blend;
    }

    // byIndex[i]: the node of bone i when the root reaches it, the one a
    // parent-index lookup finds.
    std::vector<_sNode*> byIndex(static_cast<size_t>(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        _sBone* bone = skeleton->bone.data[i];
        _sSceneNode* node = makeNode(skeleton, bone);
        ++ulNodeNumber;
        if (node == nullptr) continue;
        if (i == 0) {
            pRoot = node;
            node->setParent(nullptr);
            byIndex[0] = node;
            continue;
        }
        const int32_t p = bone->parentIndex;
        // A parent must come before its child in the bone list: bone 5 naming parent 7 is
        // unlinked. Unlinked nodes are not written to byIndex, so a bone naming one of them as its
        // parent becomes unlinked too.
        _sNode* parent = p >= 0 && p < i ? byIndex[static_cast<size_t>(p)] : nullptr;
        if (parent != nullptr) {
            parent->addChild(node);
            byIndex[static_cast<size_t>(i)] = node;
        } else {
            node->setParent(nullptr);
            // Nothing in the hierarchy points to such a node, so this list is what lets initialize
            // and destroy find and delete it.
            unlinked.push_back(node);
        }
    }

    mtxBase = _sMatrix34::unit;
    update();
    if (_fpPostInitialize != nullptr) _fpPostInitialize(this);
}

void _sTree::initialize(_sSceneManager* manager, _sSceneDatabase* db) {
    initialize(manager, db, db != nullptr ? db->getSkeleton(0) : nullptr);
}

void _sTree::destroy() {
    // Runs before anything is freed, so the hook sees the whole tree. The destructor also comes
    // through here, so after an explicit destroy the hook runs a second time, with a null root.
    if (_fpPreDestroy != nullptr) _fpPreDestroy(this);
    removeNode(pRoot);
    while (!unlinked.empty()) removeNode(unlinked.back());
    pRoot = nullptr;
    freeMatrices();
}

void _sTree::collect(_sNode* n, std::vector<_sNode*>& out) const {
    out.clear();
    if (n == nullptr) return;
    // Pre-order over n's subtree and its later siblings: a stack of nodes
    // whose subtree and later siblings are still to come.
    std::vector<_sNode*> pending{n};
    while (!pending.empty()) {
        _sNode* at = pending.back();
        pending.pop_back();
        out.push_back(at);
        if (at->pSibling != nullptr) pending.push_back(at->pSibling);
        // Pushed last so that it is popped first. A root with children A and B, where A has child
        // C, comes out as root, A, C, B.
        if (at->pChild != nullptr) pending.push_back(at->pChild);
    }
}

void _sTree::removeNode() { removeNode(pRoot); }

// Removes n, its subtree and also its later siblings, so passing a first child clears the whole
// row. The link that led to n is not reset; a caller that keeps the parent has to do that.
void _sTree::removeNode(_sNode* n) {
    if (n == nullptr) return;
    std::vector<_sNode*> doomed;
    collect(n, doomed);
    // Children before their parents.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) dispose(*it);
}

// Deletes this one node and drops it from the tables, the root pointer and the unlinked list.
// Links from its neighbours are left to the caller.
void _sTree::dispose(_sNode* node) {
    leave(node);
    if (node == pRoot) pRoot = nullptr;
    auto at = std::find(unlinked.begin(), unlinked.end(), node);
    if (at != unlinked.end()) unlinked.erase(at);
    delete node;
}

// ---- every frame ----

void _sTree::update() {
    // The world matrices come first because the spheres are placed with them. The frustum is
    // refreshed only when culling is on and the pass has a camera.
    updateWorldMatrix();
    updateVertexBlendMatrix();
    updateBSphere(pRoot);
    if ((ulTreeFlags & kFLAG_CULLING) && pSceneManager != nullptr) {
        if (_sCamera* camera = pSceneManager->getAttachedCamera()) camera->updateViewFrustum();
    }
}

void _sTree::updateWorldMatrix() {
    for (_sNode* n = pRoot; n != nullptr; n = n->getNext()) {
        _sSceneNode* node = asSceneNode(n);
        if (node == nullptr) continue;
        const _sSceneNode* parent = asSceneNode(n->pParent);
        // The parent's matrix must already be this frame's, so the walk has to reach parents
        // before children. The root, having no parent, takes mtxBase, which therefore moves the
        // whole tree.
        node->mtxW.setMul(parent != nullptr ? parent->mtxW : mtxBase, node->mtxL);
    }
}

void _sTree::updateVertexBlendMatrix() {
    for (auto& [id, node] : modelTable) {
        if (!node->isType(_sNode::kTYPE_VBMODEL_NODE)) continue;
        // One call is enough: makeNode hands the same array to every skinned model, so the first
        // one found fills it for all.
        static_cast<_sVBModelNode*>(node)->setVertexBlendMatrix(pRoot);
        return;
    }
}

void _sTree::updateBSphere(_sNode* n) {
    // scratch is a member so that its storage is reused from frame to frame.
    collect(n, scratch);
    // In reverse pre-order every child is done before its parent.
    for (auto it = scratch.rbegin(); it != scratch.rend(); ++it) {
        _sSceneNode* node = asSceneNode(*it);
        if (node == nullptr) continue;
        node->vBSphere = _sVector4d::zero;
        if (_sModelNode* modelNode = asModelNode(node)) {
            const _sModel* model = modelNode->pModel;
            const _sShapeHeader* header = model != nullptr ? model->getShapeHeader() : nullptr;
            if (header != nullptr) {
                const _sVector4d& c = header->BSphere;
                const _sMatrix34& w = node->mtxW;
                // The world matrix moves the centre but does not scale the radius. A skinned
                // model's radius is doubled: 1.5 becomes 3.
                const float scale = node->isType(_sNode::kTYPE_VBMODEL_NODE) ? 2.0f : 1.0f;
                node->vBSphere = {w.m[0][0] * c.x + w.m[0][1] * c.y + w.m[0][2] * c.z + w.m[0][3],
                                  w.m[1][0] * c.x + w.m[1][1] * c.y + w.m[1][2] * c.z + w.m[1][3],
                                  w.m[2][0] * c.x + w.m[2][1] * c.y + w.m[2][2] * c.z + w.m[2][3], c.w * scale};
            }
        }
        for (_sNode* k = node->pChild; k != nullptr; k = k->pSibling) {
            const _sSceneNode* child = asSceneNode(k);
            // A hidden child adds nothing to its parent's sphere, and neither does anything
            // already merged into that child.
            if (child != nullptr && !(child->ulNodeFlags & _sNode::kFLAG_HIDE))
                _sSceneNode::mergeBSphere(&node->vBSphere, &child->vBSphere);
        }
    }
}

void _sTree::addScene(_sSceneManager* m) {
    _sSceneManager* target = m != nullptr ? m : pSceneManager;
    if (target == nullptr) return;
    // The camera comes from the tree's own pass even when m names another one, because that is the
    // camera whose frustum update refreshed.
    _sCamera* camera = (ulTreeFlags & kFLAG_CULLING) && pSceneManager != nullptr
                           ? pSceneManager->getAttachedCamera()
                           : nullptr;
    for (auto& [id, node] : modelTable) {
        if ((node->ulNodeFlags & _sNode::kFLAG_HIDE) || !node->bDraw) continue;
        // A model re-pointed at a bone without shape has nothing to draw.
        if (node->pModel == nullptr || node->pModel->getShapeHeader() == nullptr) continue;
        // The sphere also covers the node's visible descendants, so a model can pass this test
        // because of a child.
        if (camera != nullptr && !camera->isVisible(&node->vBSphere)) continue;
        target->addModel(node->pModel);
    }
}

// ---- lookups ----

_sNode* _sTree::getNodeByName(const char* name) const {
    // Answers only for a unique name: when two nodes share it the result is null, and the overload
    // with an index, counted from 0, must be used.
    if (name == nullptr || !nameTable.isExist(name, 0) || nameTable.isExist(name, 1)) return nullptr;
    return getNodeByName(name, 0);
}

_sNode* _sTree::getNodeByName(const char* name, unsigned long n) const {
    _sNode* node = nullptr;
    if (name != nullptr) nameTable.get(name, n, &node);
    return node;
}

_sNode* _sTree::getNode(uint32_t id) const {
    // Walks the links from the root, so unlinked nodes are not found by id, although a lookup by
    // name can find them.
    for (_sNode* n = pRoot; n != nullptr; n = n->getNext())
        if (n->ulNodeID == id) return n;
    return nullptr;
}

_sMatrix34* _sTree::getNodeLocalMatrix(uint32_t id) const {
    _sSceneNode* node = asSceneNode(getNode(id));
    // Points into the node, so it is valid only until that node is removed. A change made through
    // it reaches the world matrices at the next update.
    return node != nullptr ? &node->mtxL : nullptr;
}

_sMatrix34* _sTree::getNodeWorldMatrix(uint32_t id) const {
    _sSceneNode* node = asSceneNode(getNode(id));
    // The next update computes this matrix anew, so values written through the pointer last only
    // until then.
    return node != nullptr ? &node->mtxW : nullptr;
}

uint32_t _sTree::getNodeNumber(_sNode::TYPE_ID mask) const {
    uint32_t count = 0;
    // A node counts once if it has at least one bit of the mask. Unlinked nodes are not counted.
    for (_sNode* n = pRoot; n != nullptr; n = n->getNext())
        if (n->ulTypeMask & mask) ++count;
    return count;
}

// ---- per-model settings, in id order ----

void _sTree::setEnableCulling(bool on) { ulTreeFlags = on ? (ulTreeFlags | kFLAG_CULLING) : (ulTreeFlags & ~kFLAG_CULLING); }

// Expands to a loop that skips nodes without a model. The semicolon comes from the place of use,
// and the arguments in call are the parameters of the method around it.
#define STREE_EACH_MODEL(call)                                     \
    for (auto& [id, node] : modelTable)                           \
        if (_sModel* model = node->pModel) model->call

void _sTree::setUVOffset(const _sSerial::_sVector2d& v, unsigned char set) { STREE_EACH_MODEL(setUVOffset(v, set)); }
void _sTree::enableFilterColor(bool on) { STREE_EACH_MODEL(enableFilterColor(on)); }
void _sTree::setFilterColor(_sSerial::_sColor8 c) { STREE_EACH_MODEL(setFilterColor(c)); }
void _sTree::enableForcedAlpha(bool on) { STREE_EACH_MODEL(enableForcedAlpha(on)); }
void _sTree::setTransparency(float t) { STREE_EACH_MODEL(setTransparency(t)); }
void _sTree::setEnalbleForcedBlendMode(bool on) { STREE_EACH_MODEL(enableForcedBlendMode(on)); }
void _sTree::setSortGroup(uint16_t group) { STREE_EACH_MODEL(setSortGroup(group)); }

void _sTree::setBlendMode(_sScene::BLEND_MODE mode, _sScene::BLEND_FACTOR src, _sScene::BLEND_FACTOR dst) {
    for (auto& [id, node] : modelTable) {
        if (_sModel* model = node->pModel) {
            model->setBlendMode(mode);
            model->setBlendFactorSrc(src);
            model->setBlendFactorDst(dst);
        }
    }
}

#undef STREE_EACH_MODEL

void _sTree::copyModelWorldMatrix(_sTree* src) {
    if (src == nullptr || src == this) return;
    auto to = modelTable.begin();
    // Pairs models by their position in the two tables, not by id: source ids 0, 2, 5 and target
    // ids 1, 3 pair as 0 with 1 and 2 with 3, and 5 is left over.
    for (auto from = src->modelTable.begin(); from != src->modelTable.end() && to != modelTable.end(); ++from, ++to) {
        _sModel* source = from->second->pModel;
        _sModel* target = to->second->pModel;
        if (source == nullptr || target == nullptr) continue;
        if (source->pWorldMatrix != nullptr && target->pWorldMatrix != nullptr)
            target->setWorldMatrix(*source->pWorldMatrix);
        // Both nodes must be skinned before their models may be cast to the blend type below.
        if (!from->second->isType(_sNode::kTYPE_VBMODEL_NODE) || !to->second->isType(_sNode::kTYPE_VBMODEL_NODE))
            continue;
        const auto* sourceSkin = static_cast<const _sVertexBlendModel*>(source);
        auto* targetSkin = static_cast<_sVertexBlendModel*>(target);
        const _sMatrix34* in = sourceSkin->getVertexBlendMtxList();
        _sMatrix34* out = targetSkin->getVertexBlendMtxList();
        if (in == nullptr || out == nullptr || in == out) continue;
        // The shorter list sets the count, so 30 matrices copied to a model with 24 stop at 24.
        const uint32_t n = std::min(sourceSkin->getVertexBlendMtxNumber(), targetSkin->getVertexBlendMtxNumber());
        std::copy_n(in, n, out);
    }
}

// ---- changing the hierarchy ----

void _sTree::setNodeBone(_sNode* node, _sBone* bone) {
    _sSceneNode* scene = asSceneNode(node);
    if (scene == nullptr || bone == nullptr) return;
    // Has to come before the rename, because the name table would otherwise be searched under the
    // new name and keep the old entry. The node's class, id, matrices and blend index stay as they
    // were.
    leave(node);
    scene->pBone = bone;
    scene->name.set(textOf(bone->name));
    nameTable.insert(scene->getName(), node);
    if (_sModelNode* model = asModelNode(node)) {
        modelTable.emplace(model->ulNodeID, model);
        if (model->pModel != nullptr) model->pModel->initialize(bone->shapeHeader);
    }
}

void _sTree::appendBone(_sSceneNode* parent, _sBone* bone, _sSkeleton* skeleton) {
    if (parent == nullptr || bone == nullptr || skeleton == nullptr) return;
    // Links from a file may loop: no more nodes than the skeleton has bones.
    int32_t budget = skeleton->bone.count;
    _sNode* levelParent = parent;
    _sBone* first = bone;
    // The first row is the given bone alone, without its siblings; later rows take all siblings.
    // For bone B with sibling S and children C1 and C2, B is added first, then C1 and C2 under it,
    // then the children of C1. The descent follows the first bone of each row.
    bool wholeRow = false;
    while (first != nullptr && budget > 0) {
        _sNode* firstNode = nullptr;
        for (_sBone* b = first; b != nullptr && budget > 0; b = wholeRow ? b->sibling : nullptr) {
            _sSceneNode* node = makeNode(skeleton, b);
            // Counted even when no node was made, as in initialize, so an id is not used twice.
            ++ulNodeNumber;
            --budget;
            if (node == nullptr) continue;
            levelParent->addChild(node);
            if (b == first) firstNode = node;
        }
        if (firstNode == nullptr) return;
        levelParent = firstNode;
        first = first->child;
        wholeRow = true;
    }
}

void _sTree::appendBone(uint32_t id, _sBone* bone, _sSkeleton* skeleton) {
    appendBone(asSceneNode(getNode(id)), bone, skeleton);
}

_sNode* _sTree::swapBone(_sSceneNode* node, _sBone* bone, _sSkeleton* skeleton) {
    // Needs a parent to hang the replacement on, so the root and unlinked nodes are refused.
    if (node == nullptr || node->pParent == nullptr || bone == nullptr || skeleton == nullptr) return nullptr;
    _sNode* p = node->pParent;
    if (node->pChild != nullptr) {
        // Clears all the children, so that the only child after appendBone is the replacement.
        removeNode(node->pChild);
        node->pChild = nullptr;
    }
    appendBone(node, bone, skeleton);
    _sNode* grown = node->pChild;
    // When nothing could be built, the old node stays in place, now without children.
    if (grown == nullptr) return nullptr;
    // Puts the replacement where the node stood: a row A, node, D becomes A, grown, D. The link to
    // change is the parent's if the node came first, otherwise that of the sibling before it.
    if (p->pChild == node) {
        p->pChild = grown;
    } else {
        for (_sNode* s = p->pChild; s != nullptr; s = s->pSibling) {
            if (s->pSibling == node) {
                s->pSibling = grown;
                break;
            }
        }
    }
    grown->pSibling = node->pSibling;
    grown->setParent(p);
    // Not removeNode, which would follow the node's links and delete the replacement and the later
    // siblings as well.
    dispose(node);
    return grown;
}

_sNode* _sTree::swapBone(uint32_t id, _sBone* bone, _sSkeleton* skeleton) {
    return swapBone(asSceneNode(getNode(id)), bone, skeleton);
}

// ---- debug dump ----

void _sTree::report(_sNode* n, unsigned long* depth, unsigned long* index) {
    // Pre-order with the depth of each node: children one deeper, siblings
    // at the same depth.
    std::vector<std::pair<_sNode*, unsigned long>> pending;
    // depth is only read, as the level of n; index goes up by one for each node printed, so the
    // caller can carry the numbering on. A node at level 2 is indented by two tabs.
    if (n != nullptr) pending.emplace_back(n, *depth);
    std::string indent;
    while (!pending.empty()) {
        auto [at, level] = pending.back();
        pending.pop_back();
        indent.assign(level, '\t');
        at->putConsole(indent.data(), *index);
        _sDebug::putConsole("\n");
        ++*index;
        if (at->pSibling != nullptr) pending.emplace_back(at->pSibling, level);
        if (at->pChild != nullptr) pending.emplace_back(at->pChild, level + 1);
    }
}

void _sTree::reportRoot() {
    _sDebug::putConsole("_sTree::dump -------------------------");
    unsigned long depth = 0;
    unsigned long index = 0;
    // Starts at the root, so unlinked nodes do not appear in the dump.
    report(pRoot, &depth, &index);
}
