// cloth: one player's cloth in the older cloth family. It joins the
// simulation models (one clothModel per shape of each matched costume part)
// to the player's skinned model nodes: at build time every draw vertex
// within 0.1 of a model vertex on each axis is paired with it and hands it
// its skinning; each frame the player's root movement becomes an inertia
// force, the models step, and their positions and normals are written over
// the paired draw vertices, whose blend indices name matrix N (one past the
// palette, at most 255) so the renderer draws them as written.
//
// Decided here: with no draw model named "mainbody_shadow" there is no
// shadow model; a one-blend-word record keeps the bytes before its blend
// word (only bytes 5 and 7 are indices); normals are written only into
// records that hold one; a draw record too short for a position and its
// blend bytes is not paired.
#pragma once

#include <memory>
#include <vector>

#include "game/cloth/Cloth.h"
#include "game/cloth/ClothModel.h"
#include "game/cloth/ClothParam.h"
#include "game/cloth/MkCloth.h"
#include "src/serial/Math.h"

class _sTree;
namespace _sSerial {
class _sShapeHeader;
}
namespace KScene {
class DynamicVertices;
}

class cloth {
public:
    struct Pair {
        long model;
        long vertex;
    };
    struct VertexInfo {
        uint8_t isActive = 0;
        int influence = 0;
        std::vector<Pair> calcVertex;
        int vertexCount = 0;
    };
    template <typename T>
    using PerShape = std::vector<std::vector<T>>;

    cloth() = default;
    ~cloth() { finish(); }
    cloth(const cloth&) = delete;
    cloth& operator=(const cloth&) = delete;

    // The batches come from source (the renderer's dynamic batches unless a
    // test hands its own).
    void init(_sTree* tree, const VBInfo& info, float a, float b, float c, ClothBatchSource source = clothDynamicBatch,
              void* context = nullptr);
    void exec(const _sSerial::_sMatrix34& m);
    void exec(long model, const _sSerial::_sMatrix34& m);
    void update() { adaptVertex(); }
    void draw() {}
    void ready();
    void boostForce(float s) { forceScale = s; }
    void deceaseForce();
    unsigned int getCalcNum() const { return calcNum; }
    void setupParameter(unsigned long model, const CLOTH_PARAM& p);
    void detectSphereCollision(unsigned long model, float radius2, _sSerial::_sVector3d centre);
    void restoreSkinInfo();
    void redoSkinInfo();
    void finish();

    void operateMatrix();
    void adaptVertex();
    void checkCalcAllVertex(const _sSerial::_sVector3d& position, unsigned long k, unsigned long s,
                            unsigned long vertex, const uint8_t* skin);

    std::unique_ptr<clothModel[]> modelArray;
    PerShape<int> strideSize;
    PerShape<int> vertexByte;
    std::vector<_sSerial::_sShapeHeader*> drawShapeHeader;
    VBInfo calcInfo;
    PerShape<KScene::DynamicVertices*> drawBatch;
    unsigned int calcNum = 0;
    PerShape<int> vertexNumber;
    unsigned int calcPartNum = 0;
    unsigned int drawModelNum = 0;
    std::vector<unsigned int> calcShapeNum;
    std::vector<unsigned int> drawShapeNum;
    PerShape<int> calcModelIndex;
    const _sSerial::_sMatrix34* vbMatrix = nullptr;
    int vbMatrixNum = 0;
    std::vector<uint8_t> isShadow;
    // -1: no draw model is the shadow body.
    int shadowModel = -1;
    PerShape<VertexInfo> vertexInfo;
    PerShape<std::vector<unsigned long>> calcVertexList;
    PerShape<std::vector<unsigned long>> calcVertexOffset;
    PerShape<std::vector<char>> skinCopy;
    bool isFirst = false;
    const _sSerial::_sMatrix34* matrix = nullptr;
    _sSerial::_sVector3d prevTrans;
    _sSerial::_sVector3d prevVel;
    _sSerial::_sVector3d vel;
    _sSerial::_sVector3d force;
    float inertiaRate = 0.0f;
    float forceScale = 1.0f;

private:
    void tellDrawModel(_sTree* tree, ClothBatchSource source, void* context);
    void tellEachInfo();
    void decideVertexInfo();
    // The blend indices of the listed vertices of (k, s) in its skin copy
    // become min(N, 255).
    void rewriteIndices(size_t k, size_t s);
    // The source vertices into the skin copy (indices rewritten when asked)
    // and out to the buffer, for every shape with a batch but the shadow's.
    void swapSkin(bool rewrite);
};
