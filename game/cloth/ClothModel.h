// clothModel: the older cloth family's mass-spring solver for one shape of
// a costume part. Each step it skins its rest mesh with the player's
// palette, adds each vertex's simulated offset scaled by how far the vertex
// lies from the pinned ones, applies gravity, the anchor's acceleration,
// the inertia force and the links (which only pull), integrates the offsets
// and recomputes the normals. Sphere pushes come after the step.
//
// A mesh without a pinned vertex does not move (every follow rate is 0):
// with nothing holding it the offsets would be scaled without bound. Skin
// influences naming no palette matrix add nothing; setters and writers
// ignore vertices the model does not have.
#pragma once

#include <cstdint>
#include <utility>

#include "game/cloth/ClothParam.h"
#include "game/cloth/MkCloth.h"
#include "src/serial/Math.h"

class clothModel {
public:
    // A vector in a 16-byte slot; the fourth float carries nothing.
    struct alignas(16) Vec {
        float x, y, z, w;
    };
    struct SkinInfo {
        int maxInfluence;
        int boneIndex[4];
        float boneWeight[4];
    };
    using LinkPair = std::pair<unsigned long, unsigned long>;

    clothModel() = default;
    ~clothModel() { finish(); }
    clothModel(const clothModel&) = delete;
    clothModel& operator=(const clothModel&) = delete;

    void init(const VBInfo& info, long part, long shape, float a, float b, float c);
    void setupParameter(const CLOTH_PARAM& p);
    void attachVBMatrix(unsigned long count, const _sSerial::_sMatrix34* palette);
    void setMaxInfluence(long vertex, unsigned long count);
    void setIndex(long vertex, long i0, long i1);
    void setIndex(long vertex, long i0, long i1, long i2, long i3);
    void setWeight(long vertex, float w0, float w1);
    void setWeight(long vertex, float w0, float w1, float w2, float w3);
    void ready();
    void deceaseForce();
    void exec(const _sSerial::_sVector3d& force);
    void exec();
    void detectSphereColli(float radius2, _sSerial::_sVector3d centre);
    void writePosition(char* out, int vertex) const;
    void writeNormal(char* out, int vertex) const;
    void getPosition(_sSerial::_sVector3d* out, int vertex) const;
    void finish();

    void calcSkinning();
    void calcFixedAccel();
    void calcForce();
    void calcForceSub(int first, int count, float spring, float damp);
    void EulerProcess();
    void calcNormal();

    float* followRate = nullptr;
    float timeStep = 0.0f;
    float springRate[3] = {0.0f, 0.0f, 0.0f};
    float dampRate[3] = {0.0f, 0.0f, 0.0f};
    float keepRate = 0.0f;
    float gravity = 0.0f;
    Vec* position = nullptr;
    Vec* velocity = nullptr;
    Vec* normal = nullptr;
    float* fixDistance = nullptr;
    Vec* restPosition = nullptr;
    Vec* offset = nullptr;
    uint8_t* isFix = nullptr;
    int fixIndex = 0;
    int* triangleIndex = nullptr;
    LinkPair* link = nullptr;
    float* restLength = nullptr;
    LinkPair* structLinkTop = nullptr;
    LinkPair* shearLinkTop = nullptr;
    LinkPair* bendLinkTop = nullptr;
    float fixAccelRate = 0.0f;
    SkinInfo* skinInfo = nullptr;
    const _sSerial::_sMatrix34* vbMatrix = nullptr;
    unsigned long vbMatrixNum = 0;
    int structLinkNum = 0;
    int shearLinkNum = 0;
    int bendLinkNum = 0;
    int linkNum = 0;
    int vertexNum = 0;
    int triangleNum = 0;
    Vec* accel = nullptr;
    Vec* externalForce = nullptr;
    bool isFirst = false;
    Vec* fixPrevPos = nullptr;
    Vec* fixPos = nullptr;
    Vec* fixPrevVel = nullptr;
    Vec* fixVel = nullptr;
    Vec* fixAccel = nullptr;

private:
    bool has(long vertex) const { return vertex >= 0 && vertex < vertexNum; }
    void setFollowRate(float scale);
};
