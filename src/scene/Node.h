// Scene nodes: the joints of a model's hierarchy. _sNode links (parent,
// first child, next sibling), _sSceneNode adds the matrices and the bounding
// sphere, _sModelNode one drawable model, _sVBModelNode a skinned model whose
// node computes the skinning matrices of the whole hierarchy.
//
// Nodes are built, linked and deleted by the node tree (_sTree), one per
// bone. They keep the resource base for its name only: they are allocated
// through the platform allocator (the object system's operator new) and
// deleted directly, never through the reference count. No destructor
// touches links or children.
#pragma once

#include <cstdint>

#include "src/scene/Model.h"
#include "src/serial/Math.h"
#include "src/serial/Resource.h"

namespace _sSerial {
class _sBone;
class _sSkeleton;
class _sSceneDatabase;
}  // namespace _sSerial

class _sNode : public _sSerial::_sResource {
public:
    // One bit per class an object is; a skinned model node carries all four.
    enum TYPE_ID : uint32_t {
        kTYPE_NODE = 1,
        kTYPE_SCENE_NODE = 2,
        kTYPE_MODEL_NODE = 4,
        kTYPE_VBMODEL_NODE = 8,
    };
    // Set by the matrix setters.
    static constexpr uint32_t kFLAG_MATRIX = 0x1;
    // The model is not queued and the sphere not merged into the parent's.
    static constexpr uint32_t kFLAG_HIDE = 0x4;

    _sNode(uint32_t id, uint32_t flags);
    ~_sNode() override;

    virtual void destroy() {}
    virtual void update() {}
    virtual _sNode* getParent() { return pParent; }
    virtual _sNode* getChild() { return pChild; }
    virtual _sNode* getSibling() { return pSibling; }
    // Null for a leaf.
    virtual _sNode* getEndChild();
    // This node when it has no sibling.
    virtual _sNode* getEndSibling();
    // Pre-order successor. Not bounded by the start: from a root it runs on
    // into the root's siblings.
    virtual _sNode* getNext();
    // Appends at the end of the child list and makes this n's parent.
    virtual void addChild(_sNode* n);
    // Appends at the end of this node's sibling list; n's parent is left.
    virtual void addSibling(_sNode* n);
    virtual _sNode* setParent(_sNode* p) { return pParent = p; }
    virtual const char* getType() const { return "_sNode"; }
    virtual void putConsole(char* indent, unsigned long index);

    bool isType(TYPE_ID type) const { return (ulTypeMask & type) != 0; }
    // The name as text; "" when it has none.
    const char* getName() const;

    uint32_t ulNodeFlags;
    uint32_t ulTypeMask;
    uint32_t ulNodeID;
    _sNode* pParent = nullptr;
    _sNode* pChild = nullptr;
    _sNode* pSibling = nullptr;
};

class _sSceneNode : public _sNode {
public:
    _sSceneNode(uint32_t id, _sSerial::_sBone* bone, uint32_t flags);

    const char* getType() const override { return "_sSceneNode"; }
    void putConsole(char* indent, unsigned long index) override;

    void setLocalMatrix(const _sSerial::_sMatrix34* m);
    // Overwritten by the tree's next world-matrix update.
    void setWorldMatrix(const _sSerial::_sMatrix34* m);
    void setDefaultMatrix(const _sSerial::_sMatrix34* m);

    // a becomes the smallest sphere holding a and b; an all-zero sphere is
    // none.
    static void mergeBSphere(_sSerial::_sVector4d* a, const _sSerial::_sVector4d* b);

    // World space; all zero when the node has no sphere.
    _sSerial::_sVector4d vBSphere = _sSerial::_sVector4d::zero;
    // Slot in the skinning matrices, -1 for none.
    int32_t slBlendIndex = -1;
    _sSerial::_sMatrix34 mtxL = _sSerial::_sMatrix34::unit;
    _sSerial::_sMatrix34 mtxW = _sSerial::_sMatrix34::unit;
    // The inverse bind pose.
    _sSerial::_sMatrix34 mtxD = _sSerial::_sMatrix34::unit;
    // Not owned.
    _sSerial::_sBone* pBone;

protected:
    void putMatrices(const char* indent) const;
};

class _sModelNode : public _sSceneNode {
public:
    _sModelNode(uint32_t id, _sSerial::_sBone* bone, uint32_t flags);
    ~_sModelNode() override;

    // Frees the model.
    void destroy() override;
    const char* getType() const override { return "_sModelNode"; }
    void putConsole(char* indent, unsigned long index) override;

    // A model of the bone's shape header drawn at mtxW; the database and the
    // skeleton are not used.
    virtual void createModel(_sSerial::_sSceneDatabase* db, const _sSerial::_sSkeleton* skeleton,
                             const _sSerial::_sBone* bone);
    virtual _sModel* getModel() { return pModel; }
    // The node owns m from now on and frees the model it held; m must not
    // be that model.
    virtual void setModel(_sModel* m);

    // Owned.
    _sModel* pModel = nullptr;
    bool bDraw = true;

protected:
    static void freeModel(_sModel* m);
};

class _sVBModelNode : public _sModelNode {
public:
    _sVBModelNode(uint32_t id, _sSerial::_sBone* bone, uint32_t flags);
    ~_sVBModelNode() override;

    void destroy() override;
    // Also a model node by name.
    const char* getType() const override { return "_sModelNode"; }
    void putConsole(char* indent, unsigned long index) override;
    // m, a skinned model, takes over the held model's matrix list first.
    void setModel(_sModel* m) override;
    using _sModelNode::createModel;
    // A skinned model over matrices, as many as the skeleton's blend bones.
    virtual void createModel(_sSerial::_sSceneDatabase* db, const _sSerial::_sSkeleton* skeleton,
                             const _sSerial::_sBone* bone, _sSerial::_sMatrix34* matrices);

    // Every scene node from first on (pre-order) with a blend index inside
    // the model's matrix list gets inverse(own mtxW) * its mtxW * its mtxD.
    void setVertexBlendMatrix(_sNode* first);

    _sVertexBlendModel* getVertexBlendModel() const { return static_cast<_sVertexBlendModel*>(pModel); }
};
