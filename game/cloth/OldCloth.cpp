/*
 * Couples simulated models to the draw vertices of a tree's skinned nodes and writes the simulated
 * shape into the renderer's buffers. init() gathers the batches, sizes the tables indexed by draw
 * model and shape, builds the models and then pairs vertices by position, each stage reading what
 * the one before it filled. After that exec() turns root translation into a force and steps the
 * models, and adaptVertex() copies their state out. Both writing paths go through skinCopy, a full
 * image of each batch's records whose blend indices are either the source's or redirected. A null
 * drawBatch entry takes its shape out of all this.
 */
#include "game/cloth/OldCloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "sceneframe/DynamicVertices.h"
#include "src/scene/Model.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "src/serial/ShapeHeader.h"

using _sSerial::_sVector3d;

namespace {

// The limit holds for each axis alone, so an offset of (0.09, 0.09, 0.09) still matches although
// its length is about 0.156.
constexpr float kMatchTolerance = 0.1f;
constexpr float kByteWeight = 0.003921569f;
constexpr int kMaxBlendIndex = 255;
constexpr uint32_t kDescNormal = 0x2;
// Both bits of a blend word in the vertex description.
constexpr uint32_t kDescBlendWord0 = 0x600;
constexpr uint32_t kDescBlendWord1 = 0x1800;
// A position, then the eight bytes that end the record.
constexpr int kLeastStride = 12 + 8;
constexpr int kNormalAt = 12;

// The second word is tested first because a description with both words, such as 0x1E00, would
// also pass the other test and count as 2. A word counts only with both bits set, so 0x200 alone
// gives 0.
int influenceOf(uint32_t desc) {
    if ((desc & kDescBlendWord1) == kDescBlendWord1) return 4;
    if ((desc & kDescBlendWord0) == kDescBlendWord0) return 2;
    return 0;
}

// Asks for a stride of at least 32 (position 12, normal 12, closing bytes 8); in a shorter record
// the normal would run over the blend bytes.
bool hasNormal(const KScene::DynamicVertices& batch) {
    return (batch.getVertexDesc() & kDescNormal) != 0 && batch.getStrideSize() >= kNormalAt + 12 + 8;
}

}  // namespace

// Starts with finish(), so a repeated call drops the earlier models and tables. The order matters:
// tellEachInfo() needs the batches, the model array needs calcNum, and decideVertexInfo() needs
// the built models' positions to match against.
void cloth::init(_sTree* tree, const VBInfo& info, float a, float b, float c, ClothBatchSource source,
                 void* context) {
    finish();
    calcInfo = info;
    tellDrawModel(tree, source, context);
    tellEachInfo();
    modelArray = std::make_unique<clothModel[]>(calcNum);
    for (unsigned int p = 0; p < calcPartNum; ++p)
        for (unsigned int q = 0; q < calcShapeNum[p]; ++q)
            modelArray[static_cast<size_t>(calcModelIndex[p][q])].init(calcInfo, p, q, a, b, c);
    // attachModelTree
    vbMatrix = tree != nullptr ? tree->pVertexBlendMtx : nullptr;
    vbMatrixNum = vbMatrix != nullptr ? static_cast<int>(tree->ulVertexBlendMtxNumber) : 0;
    for (unsigned int m = 0; m < calcNum; ++m)
        modelArray[m].attachVBMatrix(static_cast<unsigned long>(vbMatrixNum), vbMatrix);
    decideVertexInfo();
    isFirst = true;
}

void cloth::tellDrawModel(_sTree* tree, ClothBatchSource source, void* context) {
    std::vector<_sModel*> models;
    if (tree != nullptr)
        for (uint32_t i = 0; i < tree->ulNodeNumber; ++i) {
            _sNode* node = tree->getNode(i);
            if (node == nullptr || !node->isType(_sNode::kTYPE_VBMODEL_NODE)) continue;
            _sModel* model = static_cast<_sModelNode*>(node)->getModel();
            const char* name = model != nullptr ? model->getName() : nullptr;
            if (name != nullptr && std::strstr(name, "mainbody_shadow") != nullptr)
                shadowModel = static_cast<int>(models.size());
            // A null model is kept too: shadowModel was taken from the current size, and later
            // tables use the same positions. Its batch row stays empty.
            models.push_back(model);
        }
    drawModelNum = static_cast<unsigned int>(models.size());
    isShadow.assign(drawModelNum, 0);
    drawShapeHeader.assign(drawModelNum, nullptr);
    drawBatch.assign(drawModelNum, {});
    for (size_t k = 0; k < models.size(); ++k) {
        _sModel* model = models[k];
        if (model == nullptr) continue;
        const char* name = model->getName();
        isShadow[k] = name != nullptr && std::strstr(name, "shadow") != nullptr ? 1 : 0;
        drawShapeHeader[k] = model->getShapeHeader();
        const int shapes = drawShapeHeader[k] != nullptr ? drawShapeHeader[k]->shape.count : 0;
        for (int s = 0; s < shapes; ++s) drawBatch[k].push_back(source(model, s, context));
    }
}

// Numbers the simulation models in one run over parts and shapes: shape counts of 2, 0 and 1 give
// the indices {0, 1}, {} and {2}, with calcNum 3. The draw tables are then sized from the batches
// tellDrawModel() stored.
void cloth::tellEachInfo() {
    // tellCalcModelInfo
    calcPartNum = calcInfo.shapeNum != nullptr ? calcInfo.partNum : 0;
    calcShapeNum.assign(calcPartNum, 0);
    calcModelIndex.assign(calcPartNum, {});
    calcNum = 0;
    for (unsigned int p = 0; p < calcPartNum; ++p) {
        calcShapeNum[p] = calcInfo.shapeNum[p];
        for (unsigned int q = 0; q < calcShapeNum[p]; ++q) calcModelIndex[p].push_back(static_cast<int>(calcNum++));
    }
    // tellDrawModelInfo
    drawShapeNum.assign(drawModelNum, 0);
    for (auto* table : {&strideSize, &vertexByte, &vertexNumber}) table->assign(drawModelNum, {});
    vertexInfo.assign(drawModelNum, {});
    calcVertexList.assign(drawModelNum, {});
    calcVertexOffset.assign(drawModelNum, {});
    skinCopy.assign(drawModelNum, {});
    for (unsigned int k = 0; k < drawModelNum; ++k) {
        const size_t shapes = drawBatch[k].size();
        drawShapeNum[k] = static_cast<unsigned int>(shapes);
        strideSize[k].assign(shapes, 0);
        vertexByte[k].assign(shapes, 0);
        vertexNumber[k].assign(shapes, 0);
        vertexInfo[k].resize(shapes);
        calcVertexList[k].resize(shapes);
        calcVertexOffset[k].resize(shapes);
        skinCopy[k].resize(shapes);
        for (size_t s = 0; s < shapes; ++s) {
            KScene::DynamicVertices* batch = drawBatch[k][s];
            if (batch == nullptr) continue;
            vertexInfo[k][s].influence = influenceOf(batch->getVertexDesc());
            // Records too short for a position and the blend bytes are
            // left alone.
            if (batch->getStrideSize() < kLeastStride || batch->getVertexNumber() < 0 ||
                batch->getVertexArray() == nullptr) {
                drawBatch[k][s] = nullptr;
                continue;
            }
            strideSize[k][s] = batch->getStrideSize();
            vertexNumber[k][s] = batch->getVertexNumber();
            vertexByte[k][s] = strideSize[k][s] * vertexNumber[k][s];
            skinCopy[k][s].assign(static_cast<size_t>(vertexByte[k][s]), 0);
        }
    }
}

void cloth::decideVertexInfo() {
    for (size_t k = 0; k < drawModelNum; ++k)
        for (size_t s = 0; s < drawBatch[k].size(); ++s) {
            const KScene::DynamicVertices* batch = drawBatch[k][s];
            if (batch == nullptr) continue;
            // checkCalcAllVertex() sizes calcVertex from this count at the first match, so it is
            // set before the loop.
            vertexInfo[k][s].vertexCount = vertexNumber[k][s];
            const size_t stride = static_cast<size_t>(strideSize[k][s]);
            const auto* records = reinterpret_cast<const uint8_t*>(batch->getVertexArray());
            for (int l = 0; l < vertexNumber[k][s]; ++l) {
                const uint8_t* record = records + static_cast<size_t>(l) * stride;
                float xyz[3];
                std::memcpy(xyz, record, sizeof xyz);
                checkCalcAllVertex(_sVector3d{xyz[0], xyz[1], xyz[2]}, k, s, static_cast<unsigned long>(l),
                                   record + stride - 8);
            }
            std::memcpy(skinCopy[k][s].data(), records, skinCopy[k][s].size());
            rewriteIndices(k, s);
            // Cleared only after pairing: the shadow body still hands its skinning to the model
            // vertices it matched, but adaptVertex() then passes over it.
            if (static_cast<int>(k) == shadowModel) vertexInfo[k][s].isActive = 0;
        }
}

// Does not stop at a match: each model vertex in range receives this record's skinning, while
// calcVertex[l] keeps only the last pair. l is listed once per match, so adaptVertex() may write
// the same pair to the record more than once.
void cloth::checkCalcAllVertex(const _sVector3d& position, unsigned long k, unsigned long s, unsigned long l,
                               const uint8_t* skin) {
    VertexInfo& info = vertexInfo[k][s];
    for (unsigned int m = 0; m < calcNum; ++m) {
        const clothModel& model = modelArray[m];
        for (int v = 0; v < model.vertexNum; ++v) {
            const clothModel::Vec& p = model.position[v];
            // Negated so that a NaN coordinate, for which each comparison is false, counts as no
            // match.
            if (!(std::fabs(p.x - position.x) <= kMatchTolerance && std::fabs(p.y - position.y) <= kMatchTolerance &&
                  std::fabs(p.z - position.z) <= kMatchTolerance))
                continue;
            if (!info.isActive) {
                info.isActive = 1;
                info.calcVertex.assign(static_cast<size_t>(info.vertexCount), Pair{0, -1});
            }
            info.calcVertex[l] = Pair{static_cast<long>(m), v};
            calcVertexList[k][s].push_back(l);
            calcVertexOffset[k][s].push_back(l * static_cast<unsigned long>(strideSize[k][s]));
            clothModel& target = modelArray[m];
            target.setMaxInfluence(v, static_cast<unsigned long>(info.influence));
            // Odd bytes are indices and even bytes weights, paired crosswise: index byte 5 goes
            // with weight byte 6, and 7 with 4. Bytes 4 to 7 holding 51, 3, 204, 7 give index 3
            // the weight 0.8 and index 7 the weight 0.2.
            if (info.influence == 2) {
                // One blend word: it fills the last four bytes.
                target.setIndex(v, skin[5], skin[7]);
                target.setWeight(v, skin[6] * kByteWeight, skin[4] * kByteWeight);
            } else if (info.influence == 4) {
                target.setIndex(v, skin[1], skin[3], skin[5], skin[7]);
                target.setWeight(v, skin[2] * kByteWeight, skin[0] * kByteWeight, skin[6] * kByteWeight,
                                 skin[4] * kByteWeight);
            }
        }
    }
}

// Changes paired vertices only and leaves the weights alone. With stride 32 the closing bytes of
// vertex 2 start at 2 * 32 + 24 = 88, so one blend word changes bytes 93 and 95, and two change
// 89, 91, 93 and 95.
void cloth::rewriteIndices(size_t k, size_t s) {
    const size_t stride = static_cast<size_t>(strideSize[k][s]);
    const char index = static_cast<char>(std::min(vbMatrixNum, kMaxBlendIndex));
    // Bytes 1 and 3 of a one-blend-word record belong to the field before.
    const int influence = vertexInfo[k][s].influence;
    // A record without blend words has no index to rewrite.
    if (influence != 2 && influence != 4) return;
    const int first = influence == 2 ? 5 : 1;
    for (unsigned long l : calcVertexList[k][s]) {
        char* skin = skinCopy[k][s].data() + l * stride + stride - 8;
        for (int byte = first; byte < 8; byte += 2) skin[byte] = index;
    }
}

// The force follows the change in velocity: from rest, root x of 0, 1, 3, 5 gives velocities 1, 2,
// 2 and forces of 1, 1 and 0 times inertiaRate. matrix must be set, as both exec() overloads do.
void cloth::operateMatrix() {
    const _sVector3d t{matrix->m[0][3], matrix->m[1][3], matrix->m[2][3]};
    if (isFirst) {
        // With no earlier translation to compare, only the position is recorded, and force stays
        // zero after a ready(). A jump to a new place then does not act as movement.
        isFirst = false;
        prevTrans = t;
        return;
    }
    prevVel = vel;
    vel = t - prevTrans;
    force = (vel - prevVel) * inertiaRate;
    prevTrans = t;
}

void cloth::exec(const _sSerial::_sMatrix34& m) {
    matrix = &m;
    operateMatrix();
    for (unsigned int i = 0; i < calcNum; ++i) modelArray[i].exec(force * forceScale);
    matrix = nullptr;
}

// The motion history is shared by all models, so each call counts as one step of the root,
// whichever model it steps. An index out of range returns before the history changes.
void cloth::exec(long model, const _sSerial::_sMatrix34& m) {
    if (model < 0 || static_cast<unsigned long>(model) >= calcNum) return;
    matrix = &m;
    operateMatrix();
    modelArray[static_cast<size_t>(model)].exec(force * forceScale);
    matrix = nullptr;
}

void cloth::ready() {
    isFirst = true;
    prevVel = vel = force = _sVector3d::zero;
    for (unsigned int i = 0; i < calcNum; ++i) {
        modelArray[i].ready();
        modelArray[i].exec(_sVector3d::zero);
    }
}

void cloth::deceaseForce() {
    for (unsigned int i = 0; i < calcNum; ++i) modelArray[i].deceaseForce();
}

// inertiaRate belongs to the whole cloth: when several models are set up, the last accepted call
// decides it for all.
void cloth::setupParameter(unsigned long model, const CLOTH_PARAM& p) {
    if (model >= calcNum) return;
    inertiaRate = p.inertiaRate;
    modelArray[model].setupParameter(p);
}

void cloth::detectSphereCollision(unsigned long model, float radius2, _sVector3d centre) {
    if (model < calcNum) modelArray[model].detectSphereColli(radius2, centre);
}

void cloth::adaptVertex() {
    for (size_t k = 0; k < drawModelNum; ++k)
        for (size_t s = 0; s < drawBatch[k].size(); ++s) {
            const VertexInfo& info = vertexInfo[k][s];
            KScene::DynamicVertices* batch = drawBatch[k][s];
            if (!info.isActive || batch == nullptr) continue;
            char* buffer = batch->lock();
            // No buffer: nothing more is written this frame.
            if (buffer == nullptr) return;
            // The full image goes in first, giving unpaired vertices their source data and paired
            // ones their redirected indices; positions and normals are then laid over it.
            std::memcpy(buffer, skinCopy[k][s].data(), skinCopy[k][s].size());
            const bool normals = !isShadow[k] && hasNormal(*batch);
            const std::vector<unsigned long>& list = calcVertexList[k][s];
            for (size_t i = 0; i < list.size(); ++i) {
                const Pair& pair = info.calcVertex[list[i]];
                const clothModel& model = modelArray[static_cast<size_t>(pair.model)];
                char* record = buffer + calcVertexOffset[k][s][i];
                model.writePosition(record, static_cast<int>(pair.vertex));
                if (normals) model.writeNormal(record + kNormalAt, static_cast<int>(pair.vertex));
            }
            batch->unlock();
        }
}

void cloth::swapSkin(bool rewrite) {
    for (size_t k = 0; k < drawModelNum; ++k) {
        if (static_cast<int>(k) == shadowModel) continue;
        for (size_t s = 0; s < drawBatch[k].size(); ++s) {
            KScene::DynamicVertices* batch = drawBatch[k][s];
            if (batch == nullptr) continue;
            char* buffer = batch->lock();
            if (buffer == nullptr) continue;
            std::vector<char>& copy = skinCopy[k][s];
            // Starting again from the source records drops any earlier rewrite. The lock comes
            // first, so a shape without a buffer keeps its copy unchanged too.
            std::memcpy(copy.data(), batch->getVertexArray(), copy.size());
            if (rewrite) rewriteIndices(k, s);
            std::memcpy(buffer, copy.data(), copy.size());
            batch->unlock();
        }
    }
}

void cloth::restoreSkinInfo() { swapSkin(false); }

void cloth::redoSkinInfo() { swapSkin(true); }

// Can run repeatedly, as init() and the destructor need, since calcNum is 0 after the first call.
// The motion history, inertiaRate and forceScale are not reset here.
void cloth::finish() {
    for (unsigned int i = 0; i < calcNum && modelArray != nullptr; ++i) modelArray[i].finish();
    modelArray.reset();
    calcNum = calcPartNum = drawModelNum = 0;
    for (auto* table : {&strideSize, &vertexByte, &vertexNumber}) table->clear();
    drawShapeHeader.clear();
    drawBatch.clear();
    calcShapeNum.clear();
    drawShapeNum.clear();
    calcModelIndex.clear();
    isShadow.clear();
    vertexInfo.clear();
    calcVertexList.clear();
    calcVertexOffset.clear();
    skinCopy.clear();
    shadowModel = -1;
    calcInfo = VBInfo{};
    vbMatrix = nullptr;
    vbMatrixNum = 0;
}
