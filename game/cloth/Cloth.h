// hCloth: the cloth of one player on court. It finds which of the model's
// dynamic costume batches the cloth targets drive (each piece is shown by a
// batch with normals and one without), builds a part per piece found, and
// keeps copies of those batches' vertices in which the cloth vertices name
// blend matrix N, one past the model's N matrices, so the renderer draws
// them as written. Each frame while it is on it skins, steps and rewrites.
//
// A model of more than 255 blend matrices gets no parts (N must fit the
// blend-index byte); a batch whose records cannot hold a position (and a
// normal) and the two blend words is not matched; a batch whose lock gives
// no buffer is skipped that frame.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "game/cloth/ClothPart.h"
#include "sceneframe/Mat3.h"
#include "src/serial/Math.h"

class _sModel;
class _sTree;

namespace KScene {
class DynamicVertices;
}

// m times the point p (rotation and translation).
_sSerial::_sVector3d clothApply(const _sSerial::_sMatrix34& m, const _sSerial::_sVector3d& p);

// Batch i of a model when it is dynamic (has writable vertex buffers), else
// null. The game's comes from the renderer's model companions.
using ClothBatchSource = KScene::DynamicVertices* (*)(_sModel* model, int i, void* context);
KScene::DynamicVertices* clothDynamicBatch(_sModel* model, int i, void* context);

// The skinning matrices, 64-byte aligned.
struct ClothMatrices {
    struct Free {
        void operator()(KScene::Mat3* p) const { ::operator delete[](p, std::align_val_t(64)); }
    };
    void reset(size_t n);
    KScene::Mat3* data() const { return p.get(); }
    KScene::Mat3& operator[](size_t i) const { return p[i]; }
    std::unique_ptr<KScene::Mat3[], Free> p;
};

class hCloth {
public:
    hCloth(_sTree* tree, hClothTarget** targets, int targetCount, const CLOTH_PARAM* params, int partMask,
           const hClothPart::Col* spheres, int sphereCount, ClothBatchSource source = clothDynamicBatch,
           void* context = nullptr);
    ~hCloth();
    hCloth(const hCloth&) = delete;
    hCloth& operator=(const hCloth&) = delete;

    void exec(const _sSerial::_sVector3d& rootPos, float gain);
    void reset(const _sSerial::_sVector3d& rootPos);
    void write();
    void setEnable(bool on);

    const _sSerial::_sMatrix34* blendMatrices = nullptr;
    int blendMatrixNum = 0;
    ClothMatrices skinMatrices;
    std::unique_ptr<hClothPart> parts[5];
    std::vector<KScene::DynamicVertices*> batches;
    int batchNum = 0;
    std::vector<int> batchParts;
    std::vector<int> batchPartNum;
    std::vector<std::vector<char>> vertexCopies;
    _sSerial::_sVector3d prevRootDelta;
    _sSerial::_sVector3d rootDelta;
    _sSerial::_sVector3d lastRootPos;
    float rootAccelGain = 0.0f;
    bool isEnable = false;
    bool resetRequest = true;
    bool disableRequest = false;
    std::vector<hClothPart::Col> spheres;
    int sphereStart[5] = {0, 0, 0, 0, 0};
    int sphereNum[5] = {0, 0, 0, 0, 0};
    int sphereTotal = 0;
    // Set when a shape of the model is of the third build (legs keep less).
    bool m3 = false;

private:
    void fillSkinMatrices();
    // The batches part k writes: (with normals, without).
    KScene::DynamicVertices* partBatch_[5][2] = {};
};
