/*
 * Links the joints of a model's hierarchy, walks them in pre-order and turns their matrices into
 * the ones that skin a mesh. Constructors run from base to derived and each adds its own type bit,
 * which tells a walk over plain nodes what a node may be cast to. A model node owns its model and
 * lends it the address of mtxW, so the model follows the node without copying. Skinning reads the
 * world matrices of the nodes it visits, so these must be up to date first.
 */
#include "src/scene/Node.h"

#include <cmath>
#include <cstdint>

#include "src/scene/Debug.h"
#include "src/serial/Bone.h"
#include "src/serial/Skeleton.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector4d;

namespace {

// The debug dump shows addresses in a 32-bit field.
unsigned int addressOf(const void* p) { return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// ---- _sNode ----

_sNode::_sNode(uint32_t id, uint32_t flags) : ulNodeFlags(flags), ulTypeMask(kTYPE_NODE), ulNodeID(id) {}

_sNode::~_sNode() = default;

_sNode* _sNode::getEndChild() { return pChild != nullptr ? pChild->getEndSibling() : nullptr; }

_sNode* _sNode::getEndSibling() {
    _sNode* n = this;
    while (n->pSibling != nullptr) n = n->pSibling;
    return n;
}

// Without a child, climbs from this node until one on the way up has a sibling. For root A with
// children B and C, and D below B, the order is A, B, D, C, null.
_sNode* _sNode::getNext() {
    if (pChild != nullptr) return pChild;
    for (_sNode* n = this; n != nullptr; n = n->pParent)
        if (n->pSibling != nullptr) return n->pSibling;
    return nullptr;
}

void _sNode::addChild(_sNode* n) {
    if (pChild == nullptr) {
        pChild = n;
    } else {
        pChild->getEndSibling()->pSibling = n;
    }
    // Only n gets the parent; siblings already chained to n come along with theirs unchanged.
    n->setParent(this);
}

// getNext climbs through parent links, so a node added here below a parent also needs setParent,
// or the walk ends at it.
void _sNode::addSibling(_sNode* n) { getEndSibling()->pSibling = n; }

const char* _sNode::getName() const {
    const char* text = name.getSize() > 0 ? name.getPtr(0) : nullptr;
    return text != nullptr ? text : "";
}

void _sNode::putConsole(char* indent, unsigned long index) {
    _sDebug::putConsole("%s%s[%d]<0x%6x>", indent, getType(), static_cast<int>(index), addressOf(this));
}

// ---- _sSceneNode ----

_sSceneNode::_sSceneNode(uint32_t id, _sSerial::_sBone* bone, uint32_t flags) : _sNode(id, flags), pBone(bone) {
    ulTypeMask |= kTYPE_SCENE_NODE;
}

void _sSceneNode::setLocalMatrix(const _sMatrix34* m) {
    mtxL = *m;
    ulNodeFlags |= kFLAG_MATRIX;
}

void _sSceneNode::setWorldMatrix(const _sMatrix34* m) {
    mtxW = *m;
    ulNodeFlags |= kFLAG_MATRIX;
}

void _sSceneNode::setDefaultMatrix(const _sMatrix34* m) {
    mtxD = *m;
    ulNodeFlags |= kFLAG_MATRIX;
}

void _sSceneNode::mergeBSphere(_sVector4d* a, const _sVector4d* b) {
    // Merging an empty sphere as if it were real would stretch the result to the origin.
    if (*a == _sVector4d::zero) {
        *a = *b;
        return;
    }
    if (*b == _sVector4d::zero) return;
    const float dx = b->x - a->x;
    const float dy = b->y - a->y;
    const float dz = b->z - a->z;
    const float dr = b->w - a->w;
    const float dist2 = dx * dx + dy * dy + dz * dz;
    // One sphere holds the other when their radii differ by at least the centre distance.
    // Coinciding centres end here too, which keeps the division by dist below away from zero.
    if (dr * dr >= dist2) {
        if (dr >= 0.0f) *a = *b;
        return;
    }
    const float dist = std::sqrt(dist2);
    const float radius = (dist + a->w + b->w) * 0.5f;
    // t is the new centre's fraction of the way from a to b. Radii 1 and 2 with centres 5 apart
    // give radius 4 and t = 6 / 10, a centre 3 from a's.
    const float t = (dist + b->w - a->w) / (2.0f * dist);
    *a = {a->x + t * dx, a->y + t * dy, a->z + t * dz, radius};
}

void _sSceneNode::putMatrices(const char* indent) const {
    _sDebug::putConsole("%s\t vBSphere - <%f %f %f %f>", indent, vBSphere.x, vBSphere.y, vBSphere.z, vBSphere.w);
    for (int r = 0; r < 3; ++r)
        _sDebug::putConsole("%s\t mtxW[%d] - <%f %f %f %f>", indent, r, mtxW.m[r][0], mtxW.m[r][1], mtxW.m[r][2],
                            mtxW.m[r][3]);
    for (int r = 0; r < 3; ++r)
        _sDebug::putConsole("%s\t mtxL[%d] - <%f %f %f %f>", indent, r, mtxL.m[r][0], mtxL.m[r][1], mtxL.m[r][2],
                            mtxL.m[r][3]);
}

void _sSceneNode::putConsole(char* indent, unsigned long index) {
    const char* text = getName();
    _sDebug::putConsole("%s%s[%d]<0x%6x>(%s)", indent, getType(), static_cast<int>(index), addressOf(this),
                        text[0] != '\0' ? text : nullptr);
    putMatrices(indent);
}

// ---- _sModelNode ----

_sModelNode::_sModelNode(uint32_t id, _sSerial::_sBone* bone, uint32_t flags) : _sSceneNode(id, bone, flags) {
    ulTypeMask |= kTYPE_MODEL_NODE;
}

_sModelNode::~_sModelNode() { _sModelNode::destroy(); }

// A skinned model is freed as one, whichever node held it.
void _sModelNode::freeModel(_sModel* m) {
    if (m == nullptr) return;
    // _sModel has no virtual destructor, so this flag must match the type the model was created
    // as.
    if (m->ulModelFlags & _sModel::kFLAG_VERTEX_BLEND) {
        delete static_cast<_sVertexBlendModel*>(m);
    } else {
        delete m;
    }
}

void _sModelNode::destroy() {
    _sModel* m = pModel;
    // Cleared before the free, so a second destroy finds nothing to release.
    pModel = nullptr;
    freeModel(m);
}

void _sModelNode::putConsole(char* indent, unsigned long index) {
    const char* text = getName();
    _sDebug::putConsole("%s%s[%d]<0x%6x>(%s)", indent, getType(), static_cast<int>(index), addressOf(this),
                        text[0] != '\0' ? text : nullptr);
    _sDebug::putConsole("%s\t pModel - <0x%6x>", indent, addressOf(pModel));
    putMatrices(indent);
}

void _sModelNode::createModel(_sSerial::_sSceneDatabase*, const _sSerial::_sSkeleton*, const _sSerial::_sBone* bone) {
    auto* m = new _sModel();
    // The class's operator new is noexcept and returns null on failure; the node then keeps the
    // model it had.
    if (m == nullptr) return;
    m->entryWorldMatrix(&mtxW);
    m->initialize(bone != nullptr ? bone->shapeHeader : nullptr);
    _sModelNode::setModel(m);
}

void _sModelNode::setModel(_sModel* m) {
    if (m != nullptr) m->entryWorldMatrix(&mtxW);
    // Going on with the held model would free it and then store the dead pointer. Null empties the
    // node.
    if (m == pModel) return;
    destroy();
    pModel = m;
}

// ---- _sVBModelNode ----

_sVBModelNode::_sVBModelNode(uint32_t id, _sSerial::_sBone* bone, uint32_t flags) : _sModelNode(id, bone, flags) {
    ulTypeMask |= kTYPE_VBMODEL_NODE;
}

// The base destructor calls destroy again and finds pModel already null.
_sVBModelNode::~_sVBModelNode() { _sVBModelNode::destroy(); }

void _sVBModelNode::destroy() { _sModelNode::destroy(); }

void _sVBModelNode::putConsole(char* indent, unsigned long index) { _sModelNode::putConsole(indent, index); }

void _sVBModelNode::setModel(_sModel* m) {
    // Must run before the base call, which frees the held model. The matrix array itself is not
    // the model's and outlives it.
    if (m != nullptr && pModel != nullptr && m != pModel) {
        _sVertexBlendModel* held = getVertexBlendModel();
        static_cast<_sVertexBlendModel*>(m)->setVertexBlendMtx(held->getVertexBlendMtxList(),
                                                               held->getVertexBlendMtxNumber());
    }
    _sModelNode::setModel(m);
}

void _sVBModelNode::createModel(_sSerial::_sSceneDatabase*, const _sSerial::_sSkeleton* skeleton,
                                const _sSerial::_sBone* bone, _sMatrix34* matrices) {
    auto* m = new _sVertexBlendModel();
    if (m == nullptr) return;
    m->ulModelFlags |= _sModel::kFLAG_VERTEX_BLEND;
    // Without a skeleton the count is 0 and setVertexBlendMatrix does nothing.
    m->setVertexBlendMtx(matrices, skeleton != nullptr ? skeleton->blendBoneNumber : 0);
    m->entryWorldMatrix(&mtxW);
    m->initialize(bone != nullptr ? bone->shapeHeader : nullptr);
    // The override would replace the list just given with the held model's, so the base version is
    // called.
    _sModelNode::setModel(m);
}

void _sVBModelNode::setVertexBlendMatrix(_sNode* first) {
    _sVertexBlendModel* model = getVertexBlendModel();
    if (model == nullptr) return;
    _sMatrix34* list = model->getVertexBlendMtxList();
    const uint32_t count = list != nullptr ? model->getVertexBlendMtxNumber() : 0;
    if (count == 0) return;
    // The model is drawn at mtxW, so its inverse makes the skinning matrices relative to this
    // node.
    const _sMatrix34 inv = mtxW.getInverse();
    for (_sNode* n = first; n != nullptr; n = n->getNext()) {
        if (!n->isType(kTYPE_SCENE_NODE)) continue;
        const auto* s = static_cast<const _sSceneNode*>(n);
        // Blend indices come from files: one outside the list is skipped.
        if (s->slBlendIndex < 0 || static_cast<uint32_t>(s->slBlendIndex) >= count) continue;
        // When two nodes share a slot, the later one in the walk wins.
        _sMatrix34& out = list[s->slBlendIndex];
        out.setMul(inv, s->mtxW);
        out.setMul(out, s->mtxD);
    }
}
