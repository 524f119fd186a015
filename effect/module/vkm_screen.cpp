/*
 * Handles two screen effects: one sets the current camera's field of view from values sent in from
 * outside, the other draws a textured four-corner strip on the screen. For the strip,
 * ExecCalling1st copies the parameters and sets up the corner tracks, ExecCallingNow advances them
 * and rebuilds the vertices, and DrawCallingNow submits the result. Texture coordinates persist
 * between ticks, because scrolling adds to them in place.
 */
#include "effect/module/vkm_screen.h"

#include <new>

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_camera.h"
#include "effect/runtime/vkk_leaf.h"

// ---- screen perspective ------------------------------------------------------------------------------

void _vkmScreenPerspective::SetExternControlParam(unsigned long id, float value) {
    if (id != 0) return;
    // Values sent since the last clear add up: 10 and 20 give 30. A sum of 0 leaves the projection
    // as it is.
    fov += value;
    sent = true;
}

void _vkmScreenPerspective::ClearExternControlParam() {
    fov = 0.0f;
    sent = false;
}

void _vkmScreenPerspective::ExecCallingNow(IzMatrix*, float) {
    HyCamera* camera = VkmCurrentCamera();
    // A tick in which nothing was sent keeps the projection: a field of view
    // of 0 would collapse it.
    if (camera == nullptr || !sent || fov == 0.0f) return;
    _sCamera* c = camera->camera;
    // The factor turns degrees into radians, so 60 becomes about 1.047; aspect and clip distances
    // are passed back unchanged.
    c->setPerspective(fov * 0.017453292f, c->fAspect, c->fNear, c->fFar);
}

// ---- screen texture ----------------------------------------------------------------------------------

void _vkmTexScreen::_ElementCtrl::_InitElement() {
    // A 64-bit difference cannot wrap for 32-bit frame numbers. An empty, reversed or oversized
    // span gives duration 0 and an inactive track, which holds its start value and never reaches
    // the division by duration.
    const int64_t span = static_cast<int64_t>(endFrame) - startFrame;
    duration = span > 0 && span <= INT32_MAX ? static_cast<int32_t>(span) : 0;
    active = duration > 0 ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        current[i] = start[i];
        delta[i] = 0.0f;
    }
    lastStep = 0.0f;
    remaining = static_cast<float>(duration);
}

void _vkmTexScreen::_ElementCtrl::_CalcCurElemnt(long frame, float step) {
    if (active == 0) return;
    if (frame > endFrame) {
        for (int i = 0; i < 4; ++i) current[i] = goal[i];
        active = 0;
        return;
    }
    if (frame <= startFrame) return;
    // Each step is charged one tick late, so the first tick inside the span still shows the start.
    // With frames 10 to 14, step 1, start 0 and goal 8, frames 11 to 15 give 0, 2, 4, 6, 8, the
    // last by the snap to goal above.
    remaining -= lastStep;
    lastStep = step;
    const float ratio = (static_cast<float>(duration) - remaining) / static_cast<float>(duration);
    for (int i = 0; i < 4; ++i) {
        delta[i] = (goal[i] - start[i]) * ratio;
        current[i] = start[i] + delta[i];
    }
}

_vkmTexScreen::_vkmTexScreen(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    Seal();
}

void _vkmTexScreen::ExecCalling1st(IzMatrix* m, float) {
    texture = leafStatus != nullptr ? static_cast<HyTexture*>(leafStatus->GetTexturePtr()) : nullptr;
    const IzRecord<_vkmTexScreenParam> p = ParamRecord<_vkmTexScreenParam>();
    if (texture == nullptr || !p) {
        SetFailed();
        return;
    }
    vertices.reset(new (std::nothrow) HyTextureVertex[4]);
    offsets.reset(new (std::nothrow) _ElementCtrl[4]);
    colors.reset(new (std::nothrow) _ElementCtrl[4]);
    if (!vertices || !offsets || !colors) {
        SetFailed();
        return;
    }
    // Works on a copy, so rewriting the mode and scroll values below leaves the parameter block as
    // it was.
    param = *p;
    static constexpr int32_t kModes[3] = {0, 1, 3};
    // Maps 0, 1, 2 to 0, 1, 3; anything outside that range becomes 0 before it can index the
    // table.
    param.textureMode = param.textureMode >= 0 && param.textureMode <= 2 ? kModes[param.textureMode] : 0;
    param.scroll[0] = -param.scroll[0];
    param.scroll[1] = -param.scroll[1];
    for (int i = 0; i < 4; ++i) {
        const IzRecord<_vkmGoalList> table = p.follow<_vkmGoalList>(p->corners[i]);
        const _vkmTexScreenCorner* c =
            table ? ParamListItem<_vkmTexScreenCorner>(table, table->count, table->entries, 0) : nullptr;
        _ElementCtrl& o = offsets[i];
        _ElementCtrl& k = colors[i];
        if (c != nullptr) {
            o.start[0] = c->startOffset[0];
            o.start[1] = c->startOffset[1];
            o.goal[0] = c->goalOffset[0];
            o.goal[1] = c->goalOffset[1];
            o.startFrame = c->offsetStart;
            o.endFrame = c->offsetEnd;
            for (int j = 0; j < 4; ++j) {
                k.start[j] = c->startColor[j];
                k.goal[j] = c->goalColor[j];
            }
            k.startFrame = c->colorStart;
            k.endFrame = c->colorEnd;
        } else if (!table || IsFailed()) {
            // A corner needs its table and its first record.
            SetFailed();
            return;
        }
        o._InitElement();
        k._InitElement();
    }
    _refreshPolygon(m, false);
    const float* r = param.rect;
    // Strip order: corners 0 and 1 share one u, 2 and 3 the other, so triangles 0-1-2 and 1-2-3
    // cover the rectangle.
    const float uv[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
    }
}

void _vkmTexScreen::ExecCallingNow(IzMatrix* m, float r) {
    // A zero step changes nothing, not even the scroll, which moves by a fixed amount per refresh
    // and ignores r.
    if (IsFailed() || r == 0.0f) return;
    const int32_t t = VkmTruncate(GetMyCounter());
    for (int i = 0; i < 4; ++i) {
        offsets[i]._CalcCurElemnt(t, r);
        colors[i]._CalcCurElemnt(t, r);
    }
    bool scroll = false;
    if (param.scrollStart != param.scrollEnd) {
        const bool inside = t >= param.scrollStart && t <= param.scrollEnd;
        scroll = !inside || param.scrollEnd == -1;
    }
    _refreshPolygon(m, scroll);
}

namespace {

uint32_t channel(float v) { return static_cast<uint32_t>(VkmTruncate(v)); }

_sSerial::_sColor8 pack(float a, float r, float g, float b) {
    // Colour bytes are masked, so 256 wraps to 0 and is not clamped; alpha needs no mask, as the
    // shift drops its upper bits. pack(255, 128, 0, 64) gives 0xFF800040.
    return {channel(a) << 24 | (channel(r) & 0xFF) << 16 | (channel(g) & 0xFF) << 8 | (channel(b) & 0xFF)};
}

}  // namespace

void _vkmTexScreen::_refreshPolygon(const IzMatrix* m, bool scroll) {
    KfVector anchor = {0.0f, 0.0f, 0.0f, 0.0f};
    if (param.anchor == 1 && VkmCurrentCamera() != nullptr) {
        KfVector at;
        IzMatrixGetTranslate(&at, m);
        const VkkBranchData& br = branchStatus->branchData;
        HyObject3D* object = branchStatus->coordObject;
        IzMatrix node;
        const bool followed = br && br->coordMode == 1 && object != nullptr &&
                              object->GetNodeConverted(&node, &trunkStatus->coordMatrix, br->coordNode) != 0;
        KfVector point = at;
        if (followed) IzMatrixGetTranslate(&point, &node);
        // The pass's own view and projection place the world point.
        HyScreen::CalculateProjection(nullptr, &point, &anchor);
        // With a coordinate node it is the node that gets projected, and the translation of m then
        // acts as an offset on the projected point.
        if (followed) anchor = VkmSum(anchor, at);
    }
    const HyColorReal& sub = leafStatus->subColor;
    const _sSerial::_sColor8 shared = pack(sub.a * 255.0f, sub.r * 255.0f, sub.g * 255.0f, sub.b * 255.0f);
    float ax = 1.0f, ay = 1.0f;
    HyScreen::GetAspect2D(&ax, &ay);
    for (int i = 0; i < 4; ++i) {
        HyTextureVertex& v = vertices[i];
        v.x = (anchor.x + offsets[i].current[0]) / ax;
        v.y = (anchor.y + offsets[i].current[1]) / ay;
        v.z = 0.0f;
        const float* c = colors[i].current;
        v.color = param.subColor != 0 ? shared : pack(c[0], c[1], c[2], c[3]);
    }
    if (!scroll) return;
    for (int i = 0; i < 4; ++i) {
        vertices[i].u += param.scroll[0];
        vertices[i].v += param.scroll[1];
        float du = 0.0f, dv = 0.0f;
        if (vertices[i].u > 1.0f) du = -1.0f;
        else if (vertices[i].u < -1.0f) du = 1.0f;
        if (vertices[i].v > 1.0f) dv = -1.0f;
        else if (vertices[i].v < -1.0f) dv = 1.0f;
        // All four corners shift together, so the rectangle keeps its width. With u = 0, 0, 1, 1
        // and scroll 0.1, corner 2 reaches 1.1 and pulls them all back by 1, ending at -0.9, -0.9,
        // 0.1, 0.1.
        for (int j = 0; j < 4; ++j) {
            vertices[j].u += du;
            vertices[j].v += dv;
        }
    }
}

void _vkmTexScreen::DrawCallingNow(IzMatrix*, float) {
    if (IsFailed() || g_pEnv == nullptr || !vertices) return;
    HyAttribute* a = g_pEnv->PushAttribute();
    if (a == nullptr) return;
    a->flags |= 0x800;
    a->blendCode = static_cast<int8_t>(param.blend);
    if (param.alphaTest != 0) a->flags = 0x2000000;
    const int32_t group = static_cast<int32_t>(g_pEnv->GetSortGroup()) + param.sortOffset;
    // Clamped before the cast to 16 bits, so group 10 with offset -20 becomes 0 and does not wrap
    // to a high group.
    g_pEnv->SetSortGroup(static_cast<uint16_t>(group < 0 ? 0 : (group > 0xFFFF ? 0xFFFF : group)));
    g_pEnv->SetTexture(texture, 0);
    const bool own = param.anchor > 0;
    if (own) {
        IzMatrix unit;
        IzMatrixUnit(&unit);
        g_pEnv->PushMatrix();
        // With an anchor mode set, the vertices are drawn under the identity instead of the
        // caller's matrix; PopMatrix below runs under the same condition, which keeps the stack
        // balanced.
        g_pEnv->SetCurrentMatrix(&unit);
    }
    const KfVector depth = {0.0f, 0.0f, param.depth, 0.0f};
    HyMatrixTranslate(&depth);
    HyPolygon2DDrawStrip(vertices.get(), 4, 1);
    if (own) g_pEnv->PopMatrix();
    g_pEnv->PopAttribute();
}
