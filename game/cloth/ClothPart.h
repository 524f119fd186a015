// hClothPart: one piece of a player's cloth (a sleeve, the shirt body or a
// leg of the shorts). Each step skins the target mesh with the model's blend
// matrices and adds a simulated offset, scaled by the vertex's squared
// distance from the pinned vertices, so pinned vertices follow the skin and
// the cloth swings more the farther it hangs from them. Springs, gravity and
// the attachment point's and model's accelerations drive the offset; spheres
// on the body push vertices out; positions and normals go into the costume
// batches' vertex records.
//
// Batch bytes are file data: a blend index at or past the matrix count adds
// nothing, and nothing that is not finite is written into a vertex record.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothTarget.h"
#include "sceneframe/Mat3.h"
#include "src/serial/Math.h"

namespace KScene {
class DynamicVertices;
}

class hClothPart {
public:
    using Links = std::vector<std::pair<unsigned short, unsigned short>>;
    using Vec4 = hClothTarget::Vec4;

    // A collision sphere as the simulation uses it.
    struct Col {
        _sSerial::_sVector3d centre;
        _sSerial::_sVector3d modelCentre;
        int part = 0;
        int node = 0;
        float radius2 = 0.0f;
        float radius = 0.0f;

        // modelCentre is left as it was.
        void set(const _sSerial::_sVector3d& c, int p, int n, float r2);
        // Part ascending, then the larger radius first.
        bool operator<(const Col& other) const;
    };

    // `batch` is the costume batch with normals that normalLinks pairs with;
    // its blend words give the skinning data. matrixCount is the number of
    // skinning matrices exec and reset will be given.
    hClothPart(const KScene::DynamicVertices* batch, const hClothTarget* target, const CLOTH_PARAM& param,
               Links& normalLinks, Links& plainLinks, int matrixCount);
    hClothPart(const hClothPart&) = delete;
    hClothPart& operator=(const hClothPart&) = delete;

    void reset(const KScene::Mat3* matrices);
    void exec(const _sSerial::_sVector3d& rootAccel, const KScene::Mat3* matrices, const Col* spheres,
              int sphereCount);
    // Positions (and normals) into the paired records; a value that is not
    // finite is written as 0.
    void write(char* vertices, int stride, bool hasNormals) const;

    void doSkinning(const KScene::Mat3* matrices);
    void calcFixedAccel(_sSerial::_sVector3d& out);
    void calcForce(const _sSerial::_sVector3d& fixedAccel, const _sSerial::_sVector3d& rootAccel);
    void calcForceSub(const Links& links, const float* restLengths);
    void integrate();
    void doCollisionReaction(const Col* spheres, int count);
    void calcNormal();

    const hClothTarget* target;
    CLOTH_PARAM param;
    Links normalLinks;
    Links plainLinks;
    int vertexNum;
    std::vector<Vec4> position;
    std::vector<Vec4> offset;
    std::vector<Vec4> velocity;
    std::vector<Vec4> normal;
    std::vector<Vec4> accel;
    std::vector<uint8_t> collided;
    // The highest-numbered pinned vertex's entry of position; null without
    // a pinned vertex (no attachment acceleration then).
    const Vec4* anchor = nullptr;
    std::vector<float> offsetScale;
    _sSerial::_sVector3d lastAnchorPos;
    _sSerial::_sVector3d lastAnchorVel;
    // An index at or past matrixCount adds nothing.
    std::vector<std::array<uint8_t, 4>> blendIndex;
    std::vector<std::array<float, 4>> blendWeight;
    int matrixCount;
};
