/*
 * Builds one player's cloth from a model tree and runs it frame by frame. The constructor matches
 * the model's batches to targets, makes a part for each complete pair of batches, then prepares
 * the vertex copies and sphere ranges that exec and write index later. The caller refreshes the
 * spheres' model-space centres before exec, which refills the skinning matrices, steps the parts
 * and writes their vertices out. Resets and switching off are requests that exec carries out on a
 * later call, a reset before a disable.
 */
#include "game/cloth/Cloth.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "sceneframe/Batch.h"
#include "sceneframe/Model.h"
#include "sceneframe/DynamicVertices.h"
#include "src/scene/Model.h"
#include "src/scene/Tree.h"
#include "src/serial/ShapeHeader.h"

using _sSerial::_sVector3d;

namespace {

// N must fit the blend-index byte.
constexpr int kMaxBlendMatrices = 255;
constexpr uint32_t kDescNormal = 0x2;

// Position (and normal) before the two blend words that end a record.
int leastStride(bool hasNormals) { return (hasNormals ? 24 : 12) + 8; }

}  // namespace

_sVector3d clothApply(const _sSerial::_sMatrix34& m, const _sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

void ClothMatrices::reset(size_t n) {
    p.reset();
    if (n == 0) return;
    // Storage from the aligned new must go back through the aligned delete, so the pointer carries
    // its own deleter. The construct call returns the end of the array, and subtracting n gives
    // the first element.
    void* raw = ::operator new[](n * sizeof(KScene::Mat3), std::align_val_t(64));
    p.reset(std::uninitialized_value_construct_n(static_cast<KScene::Mat3*>(raw), n) - n);
}

// Null, for a model without a companion or a batch that is not dynamic, makes the constructor skip
// that shape index. The unnamed context is there to fit ClothBatchSource.
KScene::DynamicVertices* clothDynamicBatch(_sModel* model, int i, void*) {
    KScene::Model* companion = KScene::Model::getFromQv(model);
    KScene::Batch* batch = companion != nullptr ? companion->getBatch(i) : nullptr;
    return batch != nullptr && batch->isDynamic() ? batch : nullptr;
}

hCloth::hCloth(_sTree* tree, hClothTarget** targets, int targetCount, const CLOTH_PARAM* params, int partMask,
               const hClothPart::Col* cols, int sphereCount, ClothBatchSource source, void* context) {
    rootAccelGain = params != nullptr ? params[0].inertiaRate : 0.0f;
    sphereTotal = cols != nullptr && sphereCount > 0 ? sphereCount : 0;
    // Mask bit 0 selects parts 0 and 1, bit 1 part 2, bit 2 parts 3 and 4. A mask of 2 keeps part
    // 2 alone, and 7 keeps all five.
    bool selected[5] = {(partMask & 1) != 0, (partMask & 1) != 0, (partMask & 2) != 0, (partMask & 4) != 0,
                        (partMask & 4) != 0};

    const int n = tree != nullptr ? static_cast<int>(tree->ulVertexBlendMtxNumber) : 0;
    const bool usable = tree != nullptr && params != nullptr && targets != nullptr && n <= kMaxBlendMatrices;
    const hClothTarget* partTarget[5] = {};
    hClothPart::Links links[5][2];
    if (usable) {
        for (const auto& [id, node] : tree->modelTable) {
            _sModel* model = node != nullptr ? node->getModel() : nullptr;
            _sSerial::_sShapeHeader* header = model != nullptr ? model->getShapeHeader() : nullptr;
            if (header == nullptr) continue;
            const std::string name = header->name.getText();
            if (name.find("_M1_") == std::string::npos && name.find("_M2_") == std::string::npos &&
                name.find("_M3_") != std::string::npos)
                m3 = true;
            for (int j = 0; j < header->shape.count; ++j) {
                KScene::DynamicVertices* batch = source(model, j, context);
                if (batch == nullptr) continue;
                const bool hasNormals = (batch->getVertexDesc() & kDescNormal) != 0;
                if (batch->getStrideSize() < leastStride(hasNormals)) continue;
                const int kind = hasNormals ? 0 : 1;
                for (int t = 0; t < targetCount; ++t) {
                    const hClothTarget* target = targets[t];
                    if (target == nullptr || target->part < 0 || target->part > 4 || !selected[target->part])
                        continue;
                    const int k = target->part;
                    hClothPart::Links found;
                    // The first batch of each kind to match a part keeps the slot. The loop goes
                    // on after a match, so one batch can serve several parts.
                    if (!target->match(found, batch) || partBatch_[k][kind] != nullptr) continue;
                    partBatch_[k][kind] = batch;
                    links[k][kind] = std::move(found);
                    if (hasNormals) partTarget[k] = target;
                }
            }
        }
    }

    for (int k = 0; k < 5; ++k) {
        // A piece needs both its batches. If one is missing, both slots are cleared so the batch
        // list does not pick up the half that was found.
        if (partBatch_[k][0] == nullptr || partBatch_[k][1] == nullptr) {
            partBatch_[k][0] = partBatch_[k][1] = nullptr;
            continue;
        }
        for (KScene::DynamicVertices* b : partBatch_[k])
            if (std::find(batches.begin(), batches.end(), b) == batches.end()) batches.push_back(b);
        // The change to keepRate is made on a copy, so the caller's parameter table stays as it
        // was.
        CLOTH_PARAM param = params[k];
        if ((k == 3 || k == 4) && m3) param.keepRate -= 0.2f;
        parts[k] = std::make_unique<hClothPart>(partBatch_[k][0], partTarget[k], param, links[k][0], links[k][1], n);
    }
    batchNum = static_cast<int>(batches.size());

    // batchParts is one flat list cut up by batchPartNum. If parts 0 and 1 share the same two
    // batches, batchParts is 0, 1, 0, 1 and batchPartNum is 2, 2.
    for (KScene::DynamicVertices* b : batches) {
        int count = 0;
        for (int k = 0; k < 5; ++k) {
            if (partBatch_[k][0] != b && partBatch_[k][1] != b) continue;
            batchParts.push_back(k);
            ++count;
        }
        batchPartNum.push_back(count);
    }

    if (tree != nullptr) {
        // Only the pointer is kept, so each frame reads the tree's current matrices, and the tree
        // must stay alive while this cloth runs.
        blendMatrices = tree->pVertexBlendMtx;
        blendMatrixNum = blendMatrices != nullptr ? n : 0;
    }
    skinMatrices.reset(static_cast<size_t>(blendMatrixNum));

    size_t listed = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
        KScene::DynamicVertices* batch = batches[b];
        const size_t stride = static_cast<size_t>(batch->getStrideSize());
        const char* from = batch->getVertexArray();
        std::vector<char> copy(from, from + stride * static_cast<size_t>(batch->getVertexNumber()));
        const bool hasNormals = (batch->getVertexDesc() & kDescNormal) != 0;
        for (int p = 0; p < batchPartNum[b]; ++p) {
            const hClothPart& part = *parts[batchParts[listed + static_cast<size_t>(p)]];
            for (const auto& link : hasNormals ? part.normalLinks : part.plainLinks) {
                // The blend words are the last 8 bytes of a record, and their odd bytes take N.
                // With a stride of 32 these are bytes 25, 27, 29 and 31.
                char* record = copy.data() + link.second * stride + stride - 8;
                for (int byte = 1; byte < 8; byte += 2) record[byte] = static_cast<char>(n);
            }
        }
        listed += static_cast<size_t>(batchPartNum[b]);
        vertexCopies.push_back(std::move(copy));
    }

    if (sphereTotal > 0) spheres.assign(cols, cols + sphereTotal);
    for (const hClothPart::Col& c : spheres)
        if (c.part >= 0 && c.part < 5) ++sphereNum[c.part];
    std::stable_sort(spheres.begin(), spheres.end());
    // Spheres of no part index sort before part 0 or after part 4 and are
    // never handed to a part.
    int start = static_cast<int>(std::count_if(spheres.begin(), spheres.end(), [](const hClothPart::Col& c) {
        return c.part < 0;
    }));
    // Turns the counts into ranges of the sorted list. For spheres of parts -1, 0, 0 and 2, start
    // begins at 1 and sphereStart becomes 1, 3, 3, 4, 4.
    for (int k = 0; k < 5; ++k) {
        sphereStart[k] = start;
        start += sphereNum[k];
    }
}

hCloth::~hCloth() = default;

// Transposes each matrix: column r of the 3x4 source becomes row r of the result, so the
// translation ends up in row 3.
void hCloth::fillSkinMatrices() {
    for (int i = 0; i < blendMatrixNum; ++i) {
        const _sSerial::_sMatrix34& m = blendMatrices[i];
        KScene::Mat3& s = skinMatrices[static_cast<size_t>(i)];
        for (int r = 0; r < 4; ++r) s.row[r] = KScene::Vec3{m.m[0][r], m.m[1][r], m.m[2][r], 0.0f};
    }
}

void hCloth::exec(const _sVector3d& rootPos, float gain) {
    if (!isEnable) return;
    // A reset frame poses and writes the parts without stepping them. A disable requested at the
    // same time waits for the next call.
    if (resetRequest) {
        resetRequest = false;
        reset(rootPos);
        write();
        return;
    }
    if (disableRequest) {
        disableRequest = false;
        for (KScene::DynamicVertices* b : batches) b->resetDynamicGeometry();
        isEnable = false;
        return;
    }
    fillSkinMatrices();
    prevRootDelta = rootDelta;
    // The acceleration is the change between two successive root steps. If root x goes 0, 1, 3,
    // the steps are 1 and 2, and the parts get 1 times both gains.
    rootDelta = rootPos - lastRootPos;
    lastRootPos = rootPos;
    const _sVector3d rootAccel = (rootDelta - prevRootDelta) * rootAccelGain * gain;
    for (int k = 0; k < 5; ++k)
        if (parts[k] != nullptr)
            parts[k]->exec(rootAccel, skinMatrices.data(), spheres.data() + sphereStart[k], sphereNum[k]);
    write();
}

void hCloth::reset(const _sVector3d& rootPos) {
    // Forgetting the old motion keeps a jump of the root from reaching the parts as a huge
    // acceleration.
    prevRootDelta = rootDelta = _sVector3d::zero;
    lastRootPos = rootPos;
    fillSkinMatrices();
    for (auto& part : parts)
        if (part != nullptr) part->reset(skinMatrices.data());
}

void hCloth::write() {
    size_t listed = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
        KScene::DynamicVertices* batch = batches[b];
        const size_t count = static_cast<size_t>(batchPartNum[b]);
        char* buffer = batch->lock();
        if (buffer != nullptr) {
            const std::vector<char>& copy = vertexCopies[b];
            std::memcpy(buffer, copy.data(), copy.size());
            const bool hasNormals = (batch->getVertexDesc() & kDescNormal) != 0;
            for (size_t p = 0; p < count; ++p)
                parts[batchParts[listed + p]]->write(buffer, batch->getStrideSize(), hasNormals);
            batch->unlock();
        }
        // Advances even when the lock failed, or the next batch would be written by the wrong
        // parts.
        listed += count;
    }
}

void hCloth::setEnable(bool on) {
    // While on, a call with true cancels a disable that is still pending. Switching on from off
    // always asks for a reset, because the root may have moved meanwhile.
    if (isEnable) {
        disableRequest = !on;
    } else if (on) {
        isEnable = true;
        resetRequest = true;
    }
}
