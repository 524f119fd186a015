/*
 * Runs the cloth of one part: it skins the target's bind pose, lets a scaled offset per vertex
 * swing under links and accelerations, pushes vertices out of spheres and copies the result into a
 * vertex buffer. The constructor reads bone indices and weights from the batch; reset then has to
 * set the pose and the anchor's history before the first exec. Within a step, position is built
 * from the previous step's offsets, and the new offsets show at the next one. The target supplies
 * links, rest lengths and triangles and is read throughout, so it must outlive the part.
 */
#include "game/cloth/ClothPart.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

#include "sceneframe/DynamicVertices.h"

using _sSerial::_sVector3d;
using Vec4 = hClothPart::Vec4;

namespace {

// The link and normal guard of the solvers: |d|^2 / (|d| + smallest normal).
constexpr float kTiny = FLT_MIN;
// About 1/255, so a weight byte of 255 becomes 1.
constexpr float kWeightUnit = 0.003921569f;
constexpr float kGravity = -0.03f;

inline _sVector3d v3(const Vec4& v) { return {v.x, v.y, v.z}; }
inline void set(Vec4& v, const _sVector3d& a) {
    v.x = a.x;
    v.y = a.y;
    v.z = a.z;
}
inline void add(Vec4& v, const _sVector3d& a) {
    v.x += a.x;
    v.y += a.y;
    v.z += a.z;
}
// Inline, as the solver calls it once a link.
inline float length(const _sVector3d& v) { return std::sqrt(v.getLengthSq()); }
// Adds neighbours, then the two halves: products 1, 2, 3, 4 become 3, 3, 7, 7 and then 10.
inline float dot4(__m128 a, __m128 b) {
    const __m128 m = _mm_mul_ps(a, b);
    const __m128 pair = _mm_add_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(1, 0, 3, 2))));
}
inline bool finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline float clean(float f) { return std::isfinite(f) ? f : 0.0f; }

}  // namespace

// Keeps the radius and its square, so the inside test needs no root. modelCentre, which
// doCollisionReaction tests against, is not set here.
void hClothPart::Col::set(const _sVector3d& c, int p, int n, float r2) {
    centre = c;
    part = p;
    node = n;
    radius2 = r2;
    radius = std::sqrt(r2);
}

// Sorts by part and, within a part, puts larger spheres first: radius 5 comes before radius 3.
bool hClothPart::Col::operator<(const Col& other) const {
    if (part != other.part) return part < other.part;
    return radius > other.radius;
}

hClothPart::hClothPart(const KScene::DynamicVertices* batch, const hClothTarget* t, const CLOTH_PARAM& p,
                       Links& normal, Links& plain, int matrices)
    : target(t),
      param(p),
      normalLinks(normal),
      plainLinks(plain),
      vertexNum(t->vertexNum),
      position(static_cast<size_t>(vertexNum), Vec4{}),
      offset(static_cast<size_t>(vertexNum), Vec4{}),
      velocity(static_cast<size_t>(vertexNum), Vec4{}),
      normal(static_cast<size_t>(vertexNum), Vec4{}),
      accel(static_cast<size_t>(vertexNum), Vec4{}),
      collided(static_cast<size_t>(vertexNum), 0),
      offsetScale(static_cast<size_t>(vertexNum), 0.0f),
      blendIndex(static_cast<size_t>(vertexNum), std::array<uint8_t, 4>{0, 0, 0, 0}),
      blendWeight(static_cast<size_t>(vertexNum), std::array<float, 4>{0, 0, 0, 0}),
      matrixCount(matrices) {
    const size_t n = static_cast<size_t>(vertexNum);
    int highestFixed = -1;
    for (size_t i = 0; i < n && i < t->fixed.size(); ++i)
        if (t->fixed[i] != 0) highestFixed = static_cast<int>(i);
    // Without a pinned vertex every distance is the largest float: such a
    // target follows the skin (scale 0) and has no attachment point.
    const float scale = param.followScale * param.timeStep * 10.0f;
    if (highestFixed >= 0) {
        // The anchor is the pinned vertex with the highest index. The pointer reaches into
        // position, so that vector must not be resized afterwards.
        anchor = &position[static_cast<size_t>(highestFixed)];
        for (size_t i = 0; i < n && i < t->fixedDistSq.size(); ++i) offsetScale[i] = t->fixedDistSq[i] * scale;
    }

    const char* source = batch != nullptr ? batch->getVertexArray() : nullptr;
    const int stride = batch != nullptr ? batch->getStrideSize() : 0;
    const int records = batch != nullptr ? batch->getVertexNumber() : 0;
    // A record shorter than 8 bytes cannot hold the blend data. Returning here leaves all weights
    // at 0, so no bone moves the vertices.
    if (source == nullptr || stride < 8) return;
    for (const auto& [c, v] : normalLinks) {
        if (c >= n || v >= records) continue;
        // The blend data is the last 8 bytes of a record. Indices sit in the odd bytes and weights
        // in the even ones, in a different order: influence 0 pairs index b[1] with weight b[2],
        // influence 1 pairs b[3] with b[0]. If several records share a cloth vertex, the last one
        // counts.
        uint8_t b[8];
        std::memcpy(b, source + static_cast<size_t>(v) * static_cast<size_t>(stride) + stride - 8, 8);
        blendIndex[c] = {b[1], b[3], b[5], b[7]};
        blendWeight[c] = {b[2] * kWeightUnit, b[0] * kWeightUnit, b[6] * kWeightUnit, b[4] * kWeightUnit};
    }
}

// Offsets are cleared before skinning so that the pose is the bare skin, and the anchor is read
// from that pose. The next exec then measures the anchor's motion from here and not from an old
// place.
void hClothPart::reset(const KScene::Mat3* matrices) {
    for (int i = 0; i < vertexNum; ++i) offset[i] = velocity[i] = Vec4{};
    std::fill(collided.begin(), collided.end(), 0);
    doSkinning(matrices);
    lastAnchorPos = anchor != nullptr ? v3(*anchor) : _sVector3d::zero;
    lastAnchorVel = _sVector3d::zero;
    calcNormal();
}

// Skinning must come before the anchor is measured, and the spheres after integrate, which lowers
// the collided flags of the vertices it moves. Normals come last so that they include the pushes.
void hClothPart::exec(const _sVector3d& rootAccel, const KScene::Mat3* matrices, const Col* spheres,
                      int sphereCount) {
    doSkinning(matrices);
    _sVector3d fixedAccel;
    calcFixedAccel(fixedAccel);
    calcForce(fixedAccel, rootAccel);
    integrate();
    doCollisionReaction(spheres, sphereCount);
    calcNormal();
}

// Positions are row vectors: rows 0 to 2 turn and scale, row 3 moves. Influences beyond
// matrixCount add nothing, and the weights are not rescaled to make up for them.
void hClothPart::doSkinning(const KScene::Mat3* matrices) {
    for (int i = 0; i < vertexNum; ++i) {
        const Vec4& b = target->bindPos[static_cast<size_t>(i)];
        float s[3] = {0.0f, 0.0f, 0.0f};
        for (int j = 0; j < 4; ++j) {
            const int m = blendIndex[i][j];
            if (m >= matrixCount || matrices == nullptr) continue;
            const float w = blendWeight[i][j];
            const KScene::Mat3& mat = matrices[m];
            s[0] += w * (mat.row[0].x * b.x + mat.row[1].x * b.y + mat.row[2].x * b.z + mat.row[3].x);
            s[1] += w * (mat.row[0].y * b.x + mat.row[1].y * b.y + mat.row[2].y * b.z + mat.row[3].y);
            s[2] += w * (mat.row[0].z * b.x + mat.row[1].z * b.y + mat.row[2].z * b.z + mat.row[3].z);
        }
        const float k = offsetScale[i];
        const Vec4& o = offset[i];
        position[i] = Vec4{s[0] + k * o.x, s[1] + k * o.y, s[2] + k * o.z, 0.0f};
    }
}

// Call it once a step, since it moves the stored anchor forward. The differences are per step: a
// change in velocity of 0.01 at a rate of 19 gives 0.19. A result of length 3 is scaled by 1.05 /
// 3 = 0.35, down to 1.05.
void hClothPart::calcFixedAccel(_sVector3d& out) {
    if (anchor == nullptr) {
        out = _sVector3d::zero;
        return;
    }
    const _sVector3d a = v3(*anchor);
    const _sVector3d vel = a - lastAnchorPos;
    _sVector3d acc = (vel - lastAnchorVel) * param.fixAccelRate;
    const float size = length(acc);
    if (size > 1.0f) acc = acc * (1.05f / size);
    lastAnchorPos = a;
    lastAnchorVel = vel;
    out = acc;
}

// accel is written afresh here, so nothing carries over from the last step. Each rest array needs
// an entry for each of its links, as calcForceSub uses one index for both.
void hClothPart::calcForce(const _sVector3d& fixedAccel, const _sVector3d& rootAccel) {
    const _sVector3d base = rootAccel - fixedAccel + _sVector3d{0.0f, kGravity, 0.0f};
    for (int i = 0; i < vertexNum; ++i) set(accel[i], base);
    calcForceSub(target->structLinks, target->structRest.data());
    calcForceSub(target->shearLinks, target->shearRest.data());
    calcForceSub(target->bendLinks, target->bendRest.data());
}

void hClothPart::calcForceSub(const Links& links, const float* rest) {
    const float k = param.springRate;
    const float c = param.dampRate;
    // Four lanes at a time; the w lanes of positions and velocities stay 0,
    // so four-lane dot products are the three-lane ones.
    for (size_t l = 0; l < links.size(); ++l) {
        const auto [a, b] = links[l];
        // The aligned loads need Vec4 to lie on 16-byte boundaries.
        const __m128 d = _mm_sub_ps(_mm_load_ps(&position[b].x), _mm_load_ps(&position[a].x));
        const __m128 dv = _mm_sub_ps(_mm_load_ps(&velocity[b].x), _mm_load_ps(&velocity[a].x));
        const float squared = dot4(d, d);
        // kTiny turns 0 / 0 into 0, which the test below then catches.
        const float guarded = squared / (std::sqrt(squared) + kTiny);
        // Two vertices at one place give the link no direction.
        if (!(guarded > 0.0f)) continue;
        const __m128 u = _mm_mul_ps(d, _mm_set1_ps(1.0f / guarded));
        // Damping acts on slack links too, the spring only on stretched ones. With rates 3 and
        // 0.515, a stretch of 0.2 and ends parting at 0.4, strength is 0.206 + 0.6 = 0.806.
        float strength = c * dot4(u, dv);
        const float stretch = guarded - rest[l];
        if (stretch > 0.0f) strength += stretch * k;
        const __m128 f = _mm_mul_ps(u, _mm_set1_ps(strength));
        _mm_store_ps(&accel[a].x, _mm_add_ps(_mm_load_ps(&accel[a].x), f));
        _mm_store_ps(&accel[b].x, _mm_sub_ps(_mm_load_ps(&accel[b].x), f));
    }
}

void hClothPart::integrate() {
    const float h = param.timeStep;
    for (int i = 0; i < vertexNum; ++i) {
        if (target->fixed[static_cast<size_t>(i)] != 0) continue;
        Vec4& v = velocity[i];
        Vec4& o = offset[i];
        const Vec4& a = accel[i];
        v.x += a.x * h;
        v.y += a.y * h;
        v.z += a.z * h;
        o.x += v.x * h;
        o.y += v.y * h;
        o.z += v.z * h;
        // Draws the offset back towards the skin, more strongly as speed rises: a keep rate of
        // 0.89 at speed 10 gives 0.89 - 0.105 = 0.785.
        const float keep = param.keepRate - 0.00105f * v3(v).getLengthSq();
        o.x *= keep;
        o.y *= keep;
        o.z *= keep;
        // A step that ran away starts the vertex again from its skin.
        if (!finite(v) || !finite(o)) v = o = Vec4{};
        collided[static_cast<size_t>(i)] = 0;
    }
}

// A vertex 2 from the centre of a sphere of radius 3 moves by (3 - 2) / 2 of d, out to distance 3.
// Later spheres test the moved position, so their order can change the result. The offset is
// untouched: the next skinning drops the push, but the velocity starts again from 0.
void hClothPart::doCollisionReaction(const Col* spheres, int count) {
    if (spheres == nullptr) return;
    for (int i = 0; i < vertexNum; ++i) {
        if (collided[static_cast<size_t>(i)] != 0) continue;
        Vec4& p = position[i];
        for (int s = 0; s < count; ++s) {
            const Col& sphere = spheres[s];
            const _sVector3d d = v3(p) - sphere.modelCentre;
            const float squared = d.getLengthSq();
            if (!(squared < sphere.radius2)) continue;
            const float length = std::sqrt(squared);
            // At the very centre there is no way out to choose.
            if (length == 0.0f) continue;
            collided[static_cast<size_t>(i)] = 1;
            add(p, d * ((sphere.radius - length) / length));
            velocity[i] = Vec4{};
            accel[i] = Vec4{};
        }
    }
}

// Triangles add their cross products at full length, so larger ones weigh more. Triangles naming a
// vertex out of range are skipped, as are one or two indices left over at the end.
void hClothPart::calcNormal() {
    for (int i = 0; i < vertexNum; ++i) normal[i] = Vec4{};
    const std::vector<uint16_t>& tri = target->triangles;
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        const int i0 = tri[t], i1 = tri[t + 1], i2 = tri[t + 2];
        if (i0 >= vertexNum || i1 >= vertexNum || i2 >= vertexNum) continue;
        const _sVector3d p0 = v3(position[i0]);
        const _sVector3d n = (v3(position[i1]) - p0).cross(v3(position[i2]) - p0);
        add(normal[i0], n);
        add(normal[i1], n);
        add(normal[i2], n);
    }
    for (int i = 0; i < vertexNum; ++i) {
        Vec4& n = normal[i];
        const float k = 1.0f / (length(v3(n)) + kTiny);
        n.x *= k;
        n.y *= k;
        n.z *= k;
    }
}

// Each link copies cloth vertex c to record v, so one cloth vertex can fill several records. The
// 12 or 24 bytes go to the start of the record and the rest of it is kept. v is not checked here,
// so the buffer must reach the highest record the links name.
void hClothPart::write(char* vertices, int stride, bool hasNormals) const {
    if (vertices == nullptr) return;
    const Links& links = hasNormals ? normalLinks : plainLinks;
    for (const auto& [c, v] : links) {
        if (c >= vertexNum) continue;
        // A component that is not finite is written as 0, so it does not reach the vertex buffer.
        float f[6] = {clean(position[c].x), clean(position[c].y), clean(position[c].z),
                      clean(normal[c].x),   clean(normal[c].y),   clean(normal[c].z)};
        std::memcpy(vertices + static_cast<size_t>(v) * static_cast<size_t>(stride), f,
                    (hasNormals ? 6 : 3) * sizeof(float));
    }
}
