// Node trees: the node hierarchy of one model instance, one scene node per
// bone of a skeleton, with a model on every node whose bone carries a shape.
// Once a frame a tree computes its world matrices, the skinning matrices and
// the bounding spheres, and queues its visible models into a scene pass. It
// finds nodes by name or id, sets per-model render settings for the whole
// instance, grafts bone subtrees of other skeletons and replaces subtrees.
//
// Bones come from files and are checked before they link anything: a bone
// whose parent index is not below its own, or whose parent node is not
// reachable, stays unlinked (still found by name, and freed with the tree);
// a blend index outside the skinning matrices is skipped; bone links are
// followed at most as many steps as the skeleton has bones.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "src/scene/Node.h"
#include "src/scene/Model.h"
#include "src/serial/Math.h"

// A multi-map from key to value that keeps the entries of one key in
// insertion order and counts them.
template <class Key, class Value>
class _sItemTable {
public:
    // After the existing entries of k.
    void insert(const Key& k, const Value& v) {
        entries.emplace(k, v);
        auto [at, added] = counts.emplace(k, 0u);
        if (!added) ++at->second;
    }
    // The first entry (k, v) in insertion order; nothing when there is none.
    void remove(const Key& k, const Value& v) {
        auto [first, last] = entries.equal_range(k);
        for (auto it = first; it != last; ++it) {
            if (!(it->second == v)) continue;
            entries.erase(it);
            auto c = counts.find(k);
            if (c->second == 0) {
                counts.erase(c);
            } else {
                --c->second;
            }
            return;
        }
    }
    // More than n entries of k.
    bool isExist(const Key& k, unsigned long n) const {
        auto c = counts.find(k);
        return c != counts.end() && c->second >= n;
    }
    // The n-th entry of k (from 0) into *out; null and false when there is
    // none.
    bool get(const Key& k, unsigned long n, Value* out) const {
        auto [first, last] = entries.equal_range(k);
        for (auto it = first; it != last; ++it, --n) {
            if (n == 0) {
                *out = it->second;
                return true;
            }
        }
        *out = Value{};
        return false;
    }
    void clear() {
        entries.clear();
        counts.clear();
    }

private:
    std::multimap<Key, Value> entries;
    // Per key present, its number of entries minus one.
    std::map<Key, uint32_t> counts;
};

class _sTree {
public:
    // Bit of ulTreeFlags: models are culled against the pass camera.
    static constexpr uint32_t kFLAG_CULLING = 0x1;

    using Hook = void (*)(_sTree*);
    // The scene framework's tree-creation and tree-destruction callbacks.
    static Hook _fpPostInitialize;
    static Hook _fpPreDestroy;

    _sTree();
    // destroy(), then the tables.
    ~_sTree();
    _sTree(const _sTree&) = delete;
    _sTree& operator=(const _sTree&) = delete;

    // One node per bone, ids = bone indices; then update() and the creation
    // hook. A skeleton without bones leaves the tree empty, without either.
    void initialize(_sSceneManager* manager, _sSerial::_sSceneDatabase* db, _sSerial::_sSkeleton* skeleton);
    // With the database's skeleton 0.
    void initialize(_sSceneManager* manager, _sSerial::_sSceneDatabase* db);
    // The destruction hook, then every node, model and the skinning array.
    void destroy();

    // World matrices, skinning matrices, spheres, and the pass camera's
    // frustum when culling is on.
    void update();
    void updateWorldMatrix();
    void updateVertexBlendMatrix();
    // n, its subtree and its later siblings with theirs: children merged
    // into their parent's sphere, hidden ones not.
    void updateBSphere(_sNode* n);
    // The model of every model node, in id order, into m (or the tree's
    // pass); hidden, switched off and culled ones not.
    void addScene(_sSceneManager* m = nullptr);
    void addScene(const _sNode*) {}

    // Only when exactly one node has the name.
    _sNode* getNodeByName(const char* name) const;
    // The n-th (from 0, creation order) of that name.
    _sNode* getNodeByName(const char* name, unsigned long n) const;
    // The first in pre-order from the root.
    _sNode* getNode(uint32_t id) const;
    _sSerial::_sMatrix34* getNodeLocalMatrix(uint32_t id) const;
    _sSerial::_sMatrix34* getNodeWorldMatrix(uint32_t id) const;
    uint32_t getNodeNumber(_sNode::TYPE_ID mask) const;
    _sNode* getRoot() const { return pRoot; }

    void setEnableCulling(bool on);
    void setUVOffset(const _sSerial::_sVector2d& v, unsigned char set);
    void enableFilterColor(bool on);
    void setFilterColor(_sSerial::_sColor8 c);
    void enableForcedAlpha(bool on);
    void setTransparency(float t);
    void setEnalbleForcedBlendMode(bool on);
    void setBlendMode(_sScene::BLEND_MODE mode, _sScene::BLEND_FACTOR src, _sScene::BLEND_FACTOR dst);
    void setSortGroup(uint16_t group);

    // Models in step with src's: world matrices, and the skinning matrices
    // where both are skinned; up to the shorter table and matrix list.
    void copyModelWorldMatrix(_sTree* src);
    // Re-points a node of this tree at another bone (name, model shape).
    void setNodeBone(_sNode* node, _sSerial::_sBone* bone);
    // Grafts nodes for bone and, level by level along first children, the
    // rows of siblings below it.
    void appendBone(_sSceneNode* parent, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton);
    void appendBone(uint32_t id, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton);
    // Replaces node and its subtree by nodes grafted from bone; the new node,
    // or null (nothing replaced) when node has no parent or nothing grew.
    _sNode* swapBone(_sSceneNode* node, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton);
    _sNode* swapBone(uint32_t id, _sSerial::_sBone* bone, _sSerial::_sSkeleton* skeleton);
    void removeNode();
    // Deletes n, its subtree and every later sibling with theirs, out of the
    // tables; the links into n are the caller's to clear.
    void removeNode(_sNode* n);

    // The node of one bone: a scene node, a model node or (skinned shape) a
    // skinned model node over matrices; null without a bone.
    static _sSceneNode* createSceneNode(_sSerial::_sSceneDatabase* db, _sSerial::_sSkeleton* skeleton,
                                        _sSerial::_sBone* bone, uint32_t id, _sSerial::_sMatrix34* matrices);
    // The same by database id, skeleton index and bone index; null when one
    // of them is not there.
    static _sSceneNode* createSceneNode(uint32_t databaseID, uint32_t skeletonIndex, uint32_t boneIndex, uint32_t id,
                                        _sSerial::_sMatrix34* matrices);

    void report(_sNode* n, unsigned long* depth, unsigned long* index);
    void reportRoot();

    _sNode* pRoot = nullptr;
    uint32_t ulNodeNumber = 0;
    _sSceneManager* pSceneManager = nullptr;
    _sSerial::_sSceneDatabase* pSceneDatabase = nullptr;
    // Parent matrix of the root.
    _sSerial::_sMatrix34 mtxBase = _sSerial::_sMatrix34::unit;
    uint32_t ulTreeFlags = 0;
    _sItemTable<std::string, _sNode*> nameTable;
    std::map<uint32_t, _sModelNode*> modelTable;
    // Shared by every skinned model of the tree.
    _sSerial::_sMatrix34* pVertexBlendMtx = nullptr;
    uint32_t ulVertexBlendMtxNumber = 0;

private:
    // createSceneNode, then entered in the tables; a skinned model gets at
    // most the tree's matrices.
    _sSceneNode* makeNode(_sSerial::_sSkeleton* skeleton, _sSerial::_sBone* bone);
    void enter(_sNode* node);
    void leave(_sNode* node);
    // Out of the tables and every list, then deleted.
    void dispose(_sNode* node);
    // The nodes of n's subtree and later siblings, in pre-order.
    void collect(_sNode* n, std::vector<_sNode*>& out) const;
    void freeMatrices();

    // Nodes of bones that link to no parent: in the tables, out of reach
    // from the root.
    std::vector<_sNode*> unlinked;
    std::vector<_sNode*> scratch;
};
