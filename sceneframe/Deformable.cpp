/*
 * Turns a strip mesh into a mass-spring network and steps it once per exec to move a batch's
 * vertices. Deformable holds the shared data: links, rest lengths, weights and a numbering with
 * free vertices first. DeformableInstance keeps the moving state in that numbering. A normal exec
 * places the pinned vertices by the world matrix, gathers accelerations in execCore, integrates
 * and blends the free vertices, and lets write copy the result back in batch order. The instance
 * holds plain pointers to the Deformable, batch and matrix, which must outlive it.
 */
#include "sceneframe/Deformable.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace KScene {

namespace {

// Smallest normal float, added to a length before dividing so that a zero length gives a huge but
// finite factor; times a zero vector that is still zero.
constexpr float kTiny = 1.1754944e-38f;
constexpr float kLargest = 3.4028235e38f;

Vec3 readPosition(const char* record) {
    Vec3 v;
    std::memcpy(&v.x, record, 12);
    return v;
}

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vec3 scale(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k, 0.0f}; }
float lengthSq(const Vec3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

Vec3 transform(const _sSerial::_sMatrix34* m, const Vec3& v) {
    if (m == nullptr) return v;
    const auto& r = m->m;
    return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z + r[0][3],
            r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z + r[1][3],
            r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z + r[2][3], 0.0f};
}

// Byte offset of the vertex colour in a record of the descriptor.
int colourOffset(uint32_t desc) { return 12 + ((desc & 0x2) != 0 ? 12 : 0) + ((desc & 0x4) != 0 ? 16 : 0); }

}  // namespace

// An early return leaves valid_ false, which create turns into null. Links keep batch numbering
// until step 7, so rest lengths can read the source records directly.
Deformable::Deformable(const ShapeStrips& shape, const DeformableParam* param) {
    setParam(param != nullptr ? *param : DeformableParam());
    const int n = shape.vertexNumber;
    // With descriptor 0x6 the colour follows position (12), normal (12) and tangent (16), at byte
    // 40, so the stride must be at least 44.
    const int colour = colourOffset(shape.vertexDesc);
    if (n <= 0 || n > 0xFFFF || shape.vertices == nullptr || shape.stride < colour + 4) return;
    if (shape.index == nullptr && !shape.runs.empty()) return;

    // 1. Every run read as a triangle strip; degenerate triangles skipped.
    std::vector<uint16_t> tris;
    for (const ShapeStrips::PrimitiveList& run : shape.runs) {
        // A subtraction, because start + count could wrap in 32 bits; the first test keeps it from
        // going below zero.
        if (run.start > shape.indexCount || run.count > shape.indexCount - run.start) return;
        const uint16_t* i = shape.index + run.start;
        for (uint32_t k = 0; k < run.count; ++k) {
            if (i[k] >= n) return;
        }
        for (uint32_t k = 2; k < run.count; ++k) {
            const uint16_t a = i[k - 2], b = i[k - 1], c = i[k];
            if (a == b || b == c || a == c) continue;
            // A strip's winding flips at every triangle, so odd ones are reversed: indices 0 1 2 3
            // give (0,1,2) and (3,2,1). Otherwise neighbouring face normals would cancel in
            // calcNormal.
            if ((k & 1) == 0) {
                tris.insert(tris.end(), {a, b, c});
            } else {
                tris.insert(tris.end(), {c, b, a});
            }
        }
    }

    // 2. Pinned where the colour's second byte is 0.
    auto colourByte = [&](int v) {
        return static_cast<uint8_t>(shape.vertices[static_cast<size_t>(v) * shape.stride + colour + 1]);
    };
    fixed_.assign(n, false);
    for (int v = 0; v < n; ++v) fixed_[v] = colourByte(v) == 0;

    // 3. Neighbours.
    std::vector<std::set<uint16_t>> near(n);
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const uint16_t a = tris[t], b = tris[t + 1], c = tris[t + 2];
        near[a].insert({b, c});
        near[b].insert({c, a});
        near[c].insert({a, b});
    }

    // 4. Stretch and bend links as ordered sets.
    std::set<Link> sets[2];
    for (int i = 0; i < n; ++i) {
        const uint16_t ui = static_cast<uint16_t>(i);
        for (uint16_t j : near[i]) {
            // Each pair is met from both ends; ordering it by index makes the set keep one link.
            // Two pinned ends need none, as neither is moved by forces.
            if (!(fixed_[i] && fixed_[j])) sets[0].insert({std::min(ui, j), std::max(ui, j)});
        }
        // Counts the two-edge paths from i to vertices that are not its neighbours; exactly one
        // path makes a bend link. In the strip 0 1 2 3 4, vertex 0 reaches 3 through both 1 and 2
        // and gets no link, but reaches 4 through 2 alone and gets one.
        std::map<uint16_t, int> reached;
        for (uint16_t j : near[i]) {
            for (uint16_t k : near[j]) {
                if (k == ui || (fixed_[i] && fixed_[k]) || near[i].count(k) != 0) continue;
                ++reached[k];
            }
        }
        for (const auto& [k, times] : reached) {
            if (times == 1) sets[1].insert({std::min(ui, k), std::max(ui, k)});
        }
    }

    // 5, 6. Free links from the front, links with a pinned end (second) from
    // the back; rest lengths in the source mesh.
    for (int s = 0; s < 2; ++s) {
        std::vector<Link>& out = links_[s];
        out.assign(sets[s].size(), Link{0, 0});
        size_t front = 0, back = out.size();
        for (const Link& l : sets[s]) {
            if (!fixed_[l.first] && !fixed_[l.second]) {
                out[front++] = l;
            } else {
                // The pinned end goes second, the layout by which execCore knows which end to
                // leave alone.
                out[--back] = fixed_[l.first] ? Link{l.second, l.first} : l;
            }
        }
        pinnedLinks_[s] = static_cast<int>(out.size() - back);
        rest_[s].resize(out.size());
        for (size_t k = 0; k < out.size(); ++k) {
            const Vec3 a = readPosition(shape.vertices + static_cast<size_t>(out[k].first) * shape.stride);
            const Vec3 b = readPosition(shape.vertices + static_cast<size_t>(out[k].second) * shape.stride);
            rest_[s][k] = std::sqrt(lengthSq(sub(a, b)));
        }
    }

    // 7. Free vertices first in batch order, pinned ones from the end down.
    remap_.assign(n, 0);
    // With 1 and 2 pinned out of four, batch vertices 0 1 2 3 become 0 3 2 1. Free vertices fill 0
    // to f - 1, so arrays that serve only them need just f entries.
    int freeNext = 0, pinnedNext = n - 1;
    for (int v = 0; v < n; ++v) {
        remap_[v] = static_cast<uint16_t>(fixed_[v] ? pinnedNext-- : freeNext++);
    }
    pinnedNumber_ = n - freeNext;
    for (uint16_t& v : tris) v = remap_[v];
    triangles_ = std::move(tris);
    for (auto& links : links_) {
        for (Link& l : links) l = {remap_[l.first], remap_[l.second]};
    }

    // 8. Weights of the free vertices.
    weights_.assign(freeNext, 0.0f);
    for (int v = 0; v < n; ++v) {
        if (!fixed_[v]) weights_[remap_[v]] = static_cast<float>(colourByte(v)) / 255.0f;
    }
    vertexNumber_ = n;
    stride_ = shape.stride;
    valid_ = true;
}

std::unique_ptr<Deformable> Deformable::create(const ShapeStrips& shape, const DeformableParam* param) {
    auto d = std::make_unique<Deformable>(shape, param);
    return d->isValid() ? std::move(d) : nullptr;
}

void Deformable::setParam(const DeformableParam& p) {
    constants_[0] = p.stretch;
    constants_[1] = p.bend;
    damp_ = p.damp;
    gravity_ = p.gravity;
    interpolation_ = p.interpolation;
    setResetThresholdDistance(p.resetDistance);
}

// Kept squared so that exec needs no root: 10 becomes 100. A negative distance stores the largest
// float, which no ordinary movement reaches.
void Deformable::setResetThresholdDistance(float d) { resetDistanceSq_ = d >= 0.0f ? d * d : kLargest; }

// The running instance.

DeformableInstance::DeformableInstance(const Deformable* deformable, DynamicVertices& batch,
                                       const _sSerial::_sMatrix34* world)
    : deformable_(deformable), batch_(&batch), world_(world) {
    if (deformable == nullptr || !deformable->isValid() || batch.getVertexArray() == nullptr ||
        batch.getVertexNumber() != deformable->vertexNumber() || batch.getStrideSize() != deformable->stride()) {
        return;
    }
    // Must be set before execReset below, which returns at once on an unusable instance.
    usable_ = true;
    hasNormals_ = (batch.getVertexDesc() & 0x2) != 0 && batch.getStrideSize() >= 24;
    const int n = deformable->vertexNumber(), f = deformable->freeNumber();
    positions_.resize(n);
    if (hasNormals_) normals_.resize(n);
    velocities_.resize(f);
    accelerations_.resize(f);
    restFree_.resize(f);
    restPinned_.resize(n - f);
    execReset(true);
    const char* src = batch.getVertexArray();
    for (int i = 0; i < n; ++i) {
        const int r = deformable->remap(i);
        const Vec3 p = readPosition(src + static_cast<size_t>(i) * batch.getStrideSize());
        (r < f ? restFree_[r] : restPinned_[r - f]) = p;
    }
    // Without pinned vertices there is no root: it stays at the origin.
    if (n > f) lastRoot_ = positions_[f];
}

// Switching on asks for a reset, so no old motion carries over. Switching off is only noted: a
// later exec restores the source pose and then disables, and setEnable(true) before that cancels
// it.
void DeformableInstance::setEnable(bool on) {
    if (!enabled_) {
        if (on) {
            enabled_ = true;
            resetRequest_ = true;
        }
    } else {
        disableRequest_ = !on;
    }
}

// Puts pinned and free vertices alike at their source positions, in world space when asked, and
// stops all motion. The parameter hides the function transform, hence the qualified call.
void DeformableInstance::execReset(bool transform) {
    if (!usable_) return;
    const char* src = batch_->getVertexArray();
    const int stride = batch_->getStrideSize();
    for (int i = 0; i < deformable_->vertexNumber(); ++i) {
        const Vec3 p = readPosition(src + static_cast<size_t>(i) * stride);
        positions_[deformable_->remap(i)] = transform ? KScene::transform(world_, p) : p;
    }
    for (Vec3& v : velocities_) v = Vec3{};
}

void DeformableInstance::execCore() {
    const Deformable& d = *deformable_;
    const Vec3 g{0.0f, -d.gravity(), 0.0f, 0.0f};
    for (Vec3& a : accelerations_) a = g;
    const float damp = d.damp();
    for (int s = 0; s < 2; ++s) {
        const std::vector<Deformable::Link>& links = d.links(s);
        const std::vector<float>& rest = d.restLengths(s);
        const float k = d.constant(s);
        const size_t freeLinks = links.size() - static_cast<size_t>(d.pinnedLinkNumber(s));
        for (size_t i = 0; i < links.size(); ++i) {
            const uint16_t a = links[i].first, b = links[i].second;
            const Vec3 dv = sub(positions_[a], positions_[b]);
            const float l2 = lengthSq(dv);
            // q is the inverse length, so l2 * q is the length and the spring force is (rest -
            // length) * k along the link. With rest 1, k 0.04 and a two units from b along x, q is
            // 0.5 and a gets -0.04, toward b.
            const float q = 1.0f / (std::sqrt(l2) + kTiny);
            Vec3 force = scale(dv, (rest[i] - l2 * q) * k * q);
            if (i < freeLinks) {
                force = sub(force, scale(sub(velocities_[a], velocities_[b]), damp));
                accelerations_[a] = add(accelerations_[a], force);
                accelerations_[b] = sub(accelerations_[b], force);
            } else {
                // b is pinned, so its index is f or above, past the end of velocities_ and
                // accelerations_; only a may be touched.
                force = sub(force, scale(velocities_[a], damp));
                accelerations_[a] = add(accelerations_[a], force);
            }
        }
    }
}

void DeformableInstance::exec() {
    if (!usable_ || !enabled_) return;
    if (resetRequest_) {
        resetRequest_ = false;
        execReset(true);
        write();
        return;
    }
    if (disableRequest_) {
        disableRequest_ = false;
        enabled_ = false;
        execReset(false);
        write();
        return;
    }
    const Deformable& d = *deformable_;
    const int f = d.freeNumber();
    for (int i = 0; i < d.pinnedNumber(); ++i) positions_[f + i] = transform(world_, restPinned_[i]);
    if (d.pinnedNumber() > 0) {
        // Slot f stands for the whole root. After a jump of the threshold or more the mesh
        // restarts from its rigid pose, instead of being dragged there by overstretched links.
        const Vec3 moved = sub(lastRoot_, positions_[f]);
        lastRoot_ = positions_[f];
        if (lengthSq(moved) >= d.resetDistanceSq()) execReset(true);
    }
    execCore();
    const float interpolation = d.interpolation();
    // The new velocity moves the position in the same step, and one exec is the unit of time. The
    // blend then pulls toward the rigid pose t: with weight 1 and interpolation 0.75, a vertex 4
    // units from t ends 3 units away.
    for (int i = 0; i < f; ++i) {
        velocities_[i] = add(velocities_[i], accelerations_[i]);
        positions_[i] = add(positions_[i], velocities_[i]);
        const Vec3 t = transform(world_, restFree_[i]);
        positions_[i] = add(t, scale(sub(positions_[i], t), d.weight(i) * interpolation));
    }
    write();
}

void DeformableInstance::calcNormal() {
    if (!hasNormals_) return;
    for (Vec3& v : normals_) v = Vec3{};
    const std::vector<uint16_t>& tris = deformable_->triangles();
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const uint16_t a = tris[t], b = tris[t + 1], c = tris[t + 2];
        const Vec3 e1 = sub(positions_[b], positions_[a]), e2 = sub(positions_[c], positions_[a]);
        // Left at full length, so larger triangles weigh more in the vertex sum.
        const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x, 0.0f};
        normals_[a] = add(normals_[a], n);
        normals_[b] = add(normals_[b], n);
        normals_[c] = add(normals_[c], n);
    }
    for (Vec3& v : normals_) v = scale(v, 1.0f / (std::sqrt(lengthSq(v)) + kTiny));
}

void DeformableInstance::write() {
    if (!usable_) return;
    char* dst = batch_->lock();
    if (dst == nullptr) return;
    const int n = deformable_->vertexNumber();
    const size_t stride = static_cast<size_t>(batch_->getStrideSize());
    // The whole record is copied first, because the locked buffer must also carry the colour and
    // other fields that the loop below does not write.
    std::memcpy(dst, batch_->getVertexArray(), stride * n);
    if (hasNormals_) calcNormal();
    for (int i = 0; i < n; ++i) {
        const int r = deformable_->remap(i);
        std::memcpy(dst + i * stride, &positions_[r].x, 12);
        if (hasNormals_) std::memcpy(dst + i * stride + 12, &normals_[r].x, 12);
    }
    batch_->unlock();
}

}  // namespace KScene
