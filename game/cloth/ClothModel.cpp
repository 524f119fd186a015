/*
 * Simulates one cloth shape by moving an offset per vertex away from its skinned place, not the
 * position itself. init must come first, because it replaces the skin records and rates that the
 * setters and setupParameter fill; ready then poses the mesh and sets the anchor. Each exec skins,
 * measures the anchor, gathers forces, integrates and rebuilds normals, passing results through
 * position, accel, velocity and offset. Integration changes offset after position was made from
 * it, so its result shows at the next skinning. detectSphereColli edits the finished position and
 * so belongs after exec.
 */
#include "game/cloth/ClothModel.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "game/cloth/Cloth.h"
#include "game/cloth/ClothTarget.h"
#include "runtime/platform/Platform.h"

using _sSerial::_sVector3d;
using Vec = clothModel::Vec;

namespace {

constexpr float kGravity = 0.03f;
// Taken off keepRate per unit of squared speed: with a keep rate of 0.85 and a speed of 10 the
// offset is scaled by 0.85 - 0.105 = 0.745.
constexpr float kDecay = 0.00105f;
// An anchor acceleration longer than this is rescaled to kAccelLimited, not to the limit itself:
// length 2.1 becomes 1.05, while 1.0 stays.
constexpr float kAccelLimit = 1.0f;
constexpr float kAccelLimited = 1.05f;

// Takes room for at least one vector, so an empty mesh still gets a block. The block must go back
// through release, as it does not come from new[].
Vec* vectors(int n) {
    const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 1;
    auto* p = static_cast<Vec*>(kiv::Platform::memalign(16, count * sizeof(Vec)));
    std::memset(static_cast<void*>(p), 0, count * sizeof(Vec));
    return p;
}

void release(Vec*& p) {
    if (p != nullptr) kiv::Platform::free(p);
    p = nullptr;
}

template <typename T>
void releaseArray(T*& p) {
    delete[] p;
    p = nullptr;
}

Vec add(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vec sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec mul(const Vec& a, float k) { return {a.x * k, a.y * k, a.z * k, 0.0f}; }
float dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float guarded(const Vec& d) { return clothGuardedLength(d.x, d.y, d.z); }

Vec transform(const _sSerial::_sMatrix34& m, const Vec& p) {
    const _sVector3d q = clothApply(m, _sVector3d{p.x, p.y, p.z});
    return {q.x, q.y, q.z, 0.0f};
}

}  // namespace

// Until setupParameter replaces them, a is both follow scale and time step, b the spring rate and
// c the damping of all three link kinds. keepRate and fixAccelRate are not set here, so they need
// setupParameter before the first step.
void clothModel::init(const VBInfo& info, long part, long shape, float a, float b, float c) {
    finish();
    mkCloth builder(info, part, shape);
    for (int k = 0; k < 3; ++k) {
        springRate[k] = b;
        dampRate[k] = c;
    }
    gravity = kGravity;
    externalForce = vectors(1);
    fixPrevPos = vectors(1);
    fixPos = vectors(1);
    fixPrevVel = vectors(1);
    fixVel = vectors(1);
    fixAccel = vectors(1);

    vertexNum = static_cast<int>(builder.vertexNum);
    const size_t n = static_cast<size_t>(vertexNum);
    position = vectors(vertexNum);
    restPosition = vectors(vertexNum);
    velocity = vectors(vertexNum);
    accel = vectors(vertexNum);
    normal = vectors(vertexNum);
    offset = vectors(vertexNum);
    followRate = new float[n + 1]();
    fixDistance = new float[n + 1];
    skinInfo = new SkinInfo[n + 1]();
    isFix = new uint8_t[n + 1]();
    for (size_t v = 0; v < n; ++v) {
        fixDistance[v] = FLT_MAX;
        const mkCloth::Position& p = builder.vertexPos[v];
        position[v] = restPosition[v] = Vec{p.x, p.y, p.z, 0.0f};
    }

    fixIndex = 0;
    for (size_t v = 0; v < n; ++v) {
        isFix[v] = builder.fixation[v] ? 1 : 0;
        // The last pinned vertex wins, so the anchor is the one with the highest index; with none
        // pinned it is vertex 0.
        if (isFix[v]) fixIndex = static_cast<int>(v);
    }

    structLinkNum = static_cast<int>(builder.structLink.size());
    shearLinkNum = static_cast<int>(builder.shearLink.size());
    bendLinkNum = static_cast<int>(builder.bendLink.size());
    linkNum = structLinkNum + shearLinkNum + bendLinkNum;
    link = new LinkPair[static_cast<size_t>(linkNum) + 1];
    std::vector<unsigned long> pairs(2 * static_cast<size_t>(linkNum) + 1);
    builder.getLinks(pairs.data());
    for (int l = 0; l < linkNum; ++l) link[l] = LinkPair{pairs[2 * static_cast<size_t>(l)], pairs[2 * static_cast<size_t>(l) + 1]};
    // One array holds the struct, shear and bend links in that order; the ranges calcForce passes
    // on rely on it.
    structLinkTop = link;
    shearLinkTop = link + structLinkNum;
    bendLinkTop = shearLinkTop + shearLinkNum;
    triangleNum = builder.polygonNum;
    triangleIndex = new int[3 * static_cast<size_t>(triangleNum) + 1];
    for (int i = 0; i < 3 * triangleNum; ++i) triangleIndex[i] = builder.polygonIndex[static_cast<size_t>(i)];

    restLength = new float[static_cast<size_t>(linkNum) + 1];
    // Rest lengths come from the unskinned mesh, so this must run before calcSkinning overwrites
    // position.
    for (int l = 0; l < linkNum; ++l) restLength[l] = guarded(sub(position[link[l].second], position[link[l].first]));

    calcNormal();
    for (size_t v = 0; v < n; ++v) {
        if (isFix[v]) {
            fixDistance[v] = 0.0f;
            continue;
        }
        // fixDistance is the squared distance to the nearest pinned vertex: with pins at x = 0 and
        // x = 3, a vertex at x = 1 gets min(1, 4) = 1.
        for (size_t f = 0; f < n; ++f) {
            if (!isFix[f]) continue;
            const Vec d = sub(restPosition[v], restPosition[f]);
            fixDistance[v] = std::fmin(fixDistance[v], dot(d, d));
        }
    }
    setFollowRate(a);
    timeStep = a;
    isFirst = true;
}

void clothModel::setFollowRate(float scale) {
    bool pinned = false;
    for (int v = 0; v < vertexNum; ++v) pinned = pinned || isFix[v] != 0;
    for (int v = 0; v < vertexNum; ++v) followRate[v] = pinned ? fixDistance[v] * scale : 0.0f;
}

void clothModel::setupParameter(const CLOTH_PARAM& p) {
    timeStep = p.timeStep;
    setFollowRate(p.timeStep * p.followScale * 10.0f);
    for (int k = 0; k < 3; ++k) {
        springRate[k] = p.springRate;
        dampRate[k] = p.dampRate;
    }
    keepRate = p.keepRate;
    fixAccelRate = p.fixAccelRate;
}

// Keeps the pointer and copies nothing, so the palette must stay alive for as long as steps read
// it.
void clothModel::attachVBMatrix(unsigned long count, const _sSerial::_sMatrix34* palette) {
    vbMatrixNum = palette != nullptr ? count : 0;
    vbMatrix = palette;
}

void clothModel::setMaxInfluence(long vertex, unsigned long count) {
    // Four is the size of boneIndex and boneWeight, and calcSkinning loops up to this count
    // without another check.
    if (has(vertex)) skinInfo[vertex].maxInfluence = static_cast<int>(count > 4 ? 4 : count);
}

void clothModel::setIndex(long vertex, long i0, long i1) {
    if (!has(vertex)) return;
    skinInfo[vertex].boneIndex[0] = static_cast<int>(i0);
    skinInfo[vertex].boneIndex[1] = static_cast<int>(i1);
}

void clothModel::setIndex(long vertex, long i0, long i1, long i2, long i3) {
    if (!has(vertex)) return;
    setIndex(vertex, i0, i1);
    skinInfo[vertex].boneIndex[2] = static_cast<int>(i2);
    skinInfo[vertex].boneIndex[3] = static_cast<int>(i3);
}

void clothModel::setWeight(long vertex, float w0, float w1) {
    if (!has(vertex)) return;
    skinInfo[vertex].boneWeight[0] = w0;
    skinInfo[vertex].boneWeight[1] = w1;
}

void clothModel::setWeight(long vertex, float w0, float w1, float w2, float w3) {
    if (!has(vertex)) return;
    setWeight(vertex, w0, w1);
    skinInfo[vertex].boneWeight[2] = w2;
    skinInfo[vertex].boneWeight[3] = w3;
}

// Skinning comes first because deceaseForce copies the anchor from position. Offsets left from
// earlier steps cannot shift the anchor, since its follow rate is 0.
void clothModel::ready() {
    calcSkinning();
    deceaseForce();
    isFirst = true;
}

void clothModel::deceaseForce() {
    if (externalForce == nullptr) return;
    *externalForce = Vec{};
    const Vec anchor = vertexNum > 0 ? position[fixIndex] : Vec{};
    *fixPrevPos = *fixPos = anchor;
    *fixPrevVel = *fixVel = *fixAccel = Vec{};
    for (int v = 0; v < vertexNum; ++v) velocity[v] = accel[v] = offset[v] = Vec{};
}

void clothModel::exec(const _sVector3d& force) {
    if (externalForce == nullptr) return;
    *externalForce = Vec{force.x, force.y, force.z, 0.0f};
    exec();
}

// externalForce is null before init and after finish, so a step on an empty model does nothing.
// Called directly, this uses the force last stored.
void clothModel::exec() {
    if (externalForce == nullptr) return;
    calcSkinning();
    calcFixedAccel();
    calcForce();
    EulerProcess();
    calcNormal();
}

void clothModel::calcSkinning() {
    for (int v = 0; v < vertexNum; ++v) {
        const SkinInfo& s = skinInfo[v];
        Vec p{};
        // The first influence counts even when the record says none.
        const int count = s.maxInfluence > 1 ? s.maxInfluence : 1;
        for (int k = 0; k < count; ++k) {
            const int i = s.boneIndex[k];
            if (vbMatrix == nullptr || i < 0 || static_cast<unsigned long>(i) >= vbMatrixNum) continue;
            p = add(p, mul(transform(vbMatrix[i], restPosition[v]), s.boneWeight[k]));
        }
        // The offset is added after the bone matrices, so it does not turn with the bones.
        position[v] = add(p, mul(offset[v], followRate[v]));
    }
}

// Velocity and acceleration are plain differences between steps, not divided by timeStep. An
// anchor at x = 0, 0 and then 0.01 has velocity 0.01 and, at a rate of 34, acceleration 0.34.
void clothModel::calcFixedAccel() {
    const Vec anchor = vertexNum > 0 ? position[fixIndex] : Vec{};
    // The first step has no earlier pose to compare with; it only records the anchor, so a jump to
    // the starting place does not throw the cloth.
    if (isFirst) {
        isFirst = false;
        *fixPrevPos = *fixPos = anchor;
        return;
    }
    *fixPrevPos = *fixPos;
    *fixPrevVel = *fixVel;
    *fixPos = anchor;
    *fixVel = sub(*fixPos, *fixPrevPos);
    *fixAccel = mul(sub(*fixVel, *fixPrevVel), fixAccelRate);
    const float length = std::sqrt(dot(*fixAccel, *fixAccel));
    if (length > kAccelLimit) *fixAccel = mul(*fixAccel, kAccelLimited / length);
}

void clothModel::calcForce() {
    // Subtracting the anchor's acceleration makes free vertices lag behind when the anchor speeds
    // up.
    const Vec base = add(sub(Vec{0.0f, -gravity, 0.0f, 0.0f}, *fixAccel), *externalForce);
    for (int v = 0; v < vertexNum; ++v) accel[v] = base;
    calcForceSub(0, structLinkNum, springRate[0], dampRate[0]);
    calcForceSub(structLinkNum, shearLinkNum, springRate[1], dampRate[1]);
    calcForceSub(structLinkNum + shearLinkNum, bendLinkNum, springRate[2], dampRate[2]);
}

// n points from the first vertex to the second, and the two ends get equal and opposite forces.
// With rest length 1, length 1.5, spring rate 2 and no motion, each end is pulled by 0.5 * 2 = 1
// towards the other. Damping acts on slack links too.
void clothModel::calcForceSub(int first, int count, float spring, float damp) {
    for (int l = first; l < first + count; ++l) {
        const unsigned long i = link[l].first, j = link[l].second;
        const Vec d = sub(position[j], position[i]);
        const float length = guarded(d);
        const Vec n = mul(d, 1.0f / length);
        Vec f = mul(n, damp * dot(n, sub(velocity[j], velocity[i])));
        // Links only pull.
        const float stretch = length - restLength[l];
        if (stretch > 0.0f) f = add(f, mul(n, spring * stretch));
        accel[i] = add(accel[i], f);
        accel[j] = sub(accel[j], f);
    }
}

// The offset uses the velocity just updated. Pinned vertices are skipped, so their offset and
// velocity stay 0 although links add to their accel.
void clothModel::EulerProcess() {
    for (int v = 0; v < vertexNum; ++v) {
        if (isFix[v]) continue;
        velocity[v] = add(velocity[v], mul(accel[v], timeStep));
        offset[v] = add(offset[v], mul(velocity[v], timeStep));
        offset[v] = mul(offset[v], keepRate - kDecay * dot(velocity[v], velocity[v]));
    }
}

// Cross products are summed at full length, so larger triangles weigh more. FLT_MIN keeps the
// division defined when the sum is 0, as for a vertex in no triangle; its normal is then 0.
void clothModel::calcNormal() {
    for (int v = 0; v < vertexNum; ++v) normal[v] = Vec{};
    for (int t = 0; t < triangleNum; ++t) {
        const int a = triangleIndex[3 * t], b = triangleIndex[3 * t + 1], c = triangleIndex[3 * t + 2];
        const Vec n = cross(sub(position[b], position[a]), sub(position[c], position[a]));
        normal[a] = add(normal[a], n);
        normal[b] = add(normal[b], n);
        normal[c] = add(normal[c], n);
    }
    for (int v = 0; v < vertexNum; ++v)
        normal[v] = mul(normal[v], 1.0f / (std::sqrt(dot(normal[v], normal[v])) + FLT_MIN));
}

// With radius2 = 4, a vertex 1 away from the centre is moved by (2 - 1) / 1 of d, out to distance
// 2. offset is unchanged, so the push lasts until the next skinning, while the zeroed velocity
// carries into the next step.
void clothModel::detectSphereColli(float radius2, _sVector3d centre) {
    const Vec c{centre.x, centre.y, centre.z, 0.0f};
    const float radius = std::sqrt(radius2);
    for (int v = 0; v < vertexNum; ++v) {
        const Vec d = sub(position[v], c);
        const float s = dot(d, d);
        // A vertex at the centre has no way out; it stays.
        if (!(s < radius2) || s == 0.0f) continue;
        const float root = std::sqrt(s);
        position[v] = add(position[v], mul(d, (radius - root) / root));
        accel[v] = velocity[v] = Vec{};
    }
}

void clothModel::writePosition(char* out, int vertex) const {
    if (has(vertex)) std::memcpy(out, &position[vertex], 3 * sizeof(float));
}

void clothModel::writeNormal(char* out, int vertex) const {
    if (has(vertex)) std::memcpy(out, &normal[vertex], 3 * sizeof(float));
}

void clothModel::getPosition(_sVector3d* out, int vertex) const {
    if (has(vertex)) *out = _sVector3d{position[vertex].x, position[vertex].y, position[vertex].z};
}

// Leaves null pointers and zero counts, so init and the destructor can call it at any time. The
// palette is not owned and is not freed.
void clothModel::finish() {
    for (Vec** p : {&position, &velocity, &normal, &restPosition, &offset, &accel, &externalForce, &fixPrevPos,
                    &fixPos, &fixPrevVel, &fixVel, &fixAccel})
        release(*p);
    releaseArray(followRate);
    releaseArray(fixDistance);
    releaseArray(isFix);
    releaseArray(triangleIndex);
    releaseArray(link);
    releaseArray(restLength);
    releaseArray(skinInfo);
    structLinkTop = shearLinkTop = bendLinkTop = nullptr;
    vertexNum = triangleNum = linkNum = structLinkNum = shearLinkNum = bendLinkNum = 0;
    fixIndex = 0;
}
