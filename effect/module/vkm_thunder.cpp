/*
 * Draws a jagged, camera-facing textured ribbon along a spline through control points. The
 * constructor resolves and checks the parameter records, and ExecCalling1st allocates the arrays.
 * A tick then inverts the matrix, places the control points and samples the spline, renews jitter,
 * width and colour when due, and builds two vertices per point. DrawCallingNow needs the built
 * bit, so a tick must come before the draw. Status bits record what is random or periodic, and
 * _release drops the arrays and marks the end.
 */
#include "effect/module/vkm_thunder.h"

#include <cstddef>

#include "effect/draw/hy_env.h"
#include "effect/module/vkm_particle_rules.h"
#include "effect/runtime/vkk_leaf.h"
#include "src/scene/Random.h"
#include "src/serial/SceneDatabase.h"

namespace {

#define VKM_AT(R, f, at) static_assert(offsetof(R, f) == (at) && sizeof(R) == R::kSize, #R " layout")
VKM_AT(_vkmThunderParam, points, 0x30);
VKM_AT(_vkmThunderStyle, color, 0x0C);
VKM_AT(_vkmThunderPoint, shape, 0x24);
#undef VKM_AT

// (2r - 1) x range: within range either side.
float spread(float range) { return (2.0f * _sRandom::getRandMT_F32() - 1.0f) * range; }

// Loops index the four channels from the address of r, which needs them to lie side by side
// without gaps.
float* channels(HyColorReal& c) { return &c.r; }
const float* channels(const HyColorReal& c) { return &c.r; }

// The record an entry of the block leads to.
template <class S>
const S* entryRecord(const IzRecord<_vkmThunderParam>& p, uint32_t ref) {
    // Two hops: the reference leads to a list entry, and the entry's item to the record. The
    // constructor tests the result for null.
    const IzRecord<_vkdListEntry> entry = p.follow<_vkdListEntry>(ref);
    return entry ? entry.follow<S>(entry->item).get() : nullptr;
}

}  // namespace

static_assert(sizeof(HyColorReal) == 4 * sizeof(float), "colour channels r, g, b, a");

// Shrinks each range so that base plus or minus range stays within 0 to 1, for a base already
// inside. With range 0.5, a base of 0.8 gives 0.2 and a base of 0.3 gives 0.3.
void _vkmThunder::_ClipColorTolerance(HyColorReal* range, const HyColorReal& base) {
    float* r = channels(*range);
    const float* b = channels(base);
    for (int i = 0; i < 4; ++i) {
        if (b[i] < r[i]) r[i] = b[i];
        if (r[i] + b[i] > 1.0f) r[i] = 1.0f - b[i];
    }
}

_vkmThunder::_vkmThunder(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    m_record = IsFailed() ? IzRecord<_vkmThunderParam>() : ParamRecord<_vkmThunderParam>();
    if (!m_record) {
        Seal();
        return;
    }
    m_param = m_record.get();
    const _vkmThunderParam& q = *m_param;
    const IzRecord<_vkmGoalList> table = m_record.follow<_vkmGoalList>(q.points);
    // A line has one point more than segments; 64 bits keep the largest segment count from
    // wrapping to 0.
    const uint64_t n = uint64_t{q.segments} + 1;
    controlCount = table ? table->count : 0;
    const _vkmThunderWidth* w = entryRecord<_vkmThunderWidth>(m_record, q.width);
    const uint32_t styleRefs[3] = {q.startStyle, q.middleStyle, q.endStyle};
    for (int i = 0; i < 3; ++i) m_styles[i] = entryRecord<_vkmThunderStyle>(m_record, styleRefs[i]);
    m_timing = entryRecord<_vkmThunderTiming>(m_record, q.timing);
    m_ramp = entryRecord<_vkmThunderRamp>(m_record, q.ramp);
    // Point and control counts held within the cap; a section count of 0
    // cannot divide the points.
    if (n < 2 || !VkmCountUsable(static_cast<int64_t>(n)) || controlCount < 2 || !VkmCountUsable(controlCount) ||
        q.sections == 0 || w == nullptr || m_styles[0] == nullptr || m_styles[1] == nullptr ||
        m_styles[2] == nullptr || m_timing == nullptr || m_ramp == nullptr) {
        SetFailed();
        Seal();
        return;
    }
    m_controls.reset(new (std::nothrow) const _vkmThunderPoint*[controlCount]);
    // One missing record fails the module, because _RefreshCenterPos reads these pointers without
    // a null test.
    for (uint32_t k = 0; m_controls != nullptr && k < controlCount; ++k) {
        m_controls[k] = ParamListItem<_vkmThunderPoint>(table, controlCount, table->entries, k);
        if (m_controls[k] == nullptr) SetFailed();
    }
    if (m_controls == nullptr) SetFailed();
    pointCount = static_cast<uint32_t>(n);
    sections = q.sections;
    // 10 segments in 3 sections give 3 each, and the last section takes the remainder. More
    // sections than segments would give 0, so then there is a section for each point, and the last
    // one has no segment to draw.
    perSection = q.segments / sections;
    if (perSection == 0) {
        sections = pointCount;
        perSection = 1;
    }
    towardCamera = q.distance != 0.0f;
    for (int i = 0; i < 3; ++i) {
        ColorGroup& g = groups[i];
        const float* c = m_styles[i]->color;
        g.base = {c[0], c[2], c[4], c[6]};
        g.range = {c[1], c[3], c[5], c[7]};
        _ClipColorTolerance(&g.range, g.base);
        // A group without a range gets its colour here once. The others set one bit per group,
        // which _RefreshPolyLine tests with the same shift to draw them anew.
        const float* r = channels(g.range);
        if (r[0] != 0.0f || r[1] != 0.0f || r[2] != 0.0f || r[3] != 0.0f) status |= kRANDOM_START << i;
        else g.current = g.base;
    }
    width = w->half;
    widthRange = w->range;
    if (widthRange != 0.0f) status |= kRANDOM_WIDTH;
    textureLength = static_cast<float>(q.textureLength);
    Seal();
}

// The tick and the draw test for null arrays, so both do nothing until ExecCalling1st allocates
// again.
void _vkmThunder::_release() {
    keys.reset();
    centres.reset();
    points.reset();
    vertices.reset();
    status &= ~kBUILT;
    status |= kSTATUS_ENDING;
}

void _vkmThunder::ExecCalling1st(IzMatrix* m, float) {
    if (IsFailed() || m_param == nullptr) return;
    status &= ~(kBUILT | kSTATUS_ENDING | kPERIODIC_POINTS | kPERIODIC_JITTER);
    keys.reset(new (std::nothrow) IzInterpolationKBSpline::Key[controlCount]());
    centres.reset(new (std::nothrow) KfVector[controlCount]());
    points.reset(new (std::nothrow) Point[pointCount]);
    vertices.reset(new (std::nothrow) HyTextureVertex[2 * size_t{pointCount}]());
    if (keys == nullptr || centres == nullptr || points == nullptr || vertices == nullptr) {
        _release();
        SetFailed();
        return;
    }
    head = static_cast<float>(m_ramp->head);
    tail = static_cast<float>(m_ramp->tail);
    // The tail begins one point early because _RefreshPolyLine adds a step after storing a point's
    // colour. With 11 points and a tail of 2, points 8 and 9 add half the change each, so point 10
    // gets the end colour.
    const int64_t tailFrom = int64_t{pointCount} - m_ramp->tail - 1;
    for (uint32_t i = 0; i < pointCount; ++i) {
        Point& p = points[i];
        p.style = i == 0 ? m_styles[0] : i + 1 == pointCount ? m_styles[2] : m_styles[1];
        p.ramp = i < m_ramp->head ? -1 : int64_t{i} >= tailFrom ? 1 : 0;
        if ((status & kRANDOM_WIDTH) == 0) p.width = width;
    }
    // Texture v: every section runs it from 0 to the texture length.
    uint32_t i = 0;
    for (uint32_t s = 0; s < sections; ++s) {
        const bool last = s + 1 == sections;
        const uint32_t n = last ? pointCount - i : perSection;
        // A full section reaches the texture length at the next section's first point, so it
        // divides by perSection. The last has no next point: its n points span n - 1 steps, so 5
        // points and length 1 give 0.25.
        const float step = last ? (n > 1 ? textureLength / static_cast<float>(n - 1) : 0.0f)
                                : textureLength / static_cast<float>(perSection);
        float v = 0.0f;
        for (uint32_t k = 0; k < n && i < pointCount; ++k, ++i) {
            vertices[2 * i].u = 0.0f;
            vertices[2 * i + 1].u = 1.0f;
            vertices[2 * i].v = vertices[2 * i + 1].v = v;
            v += step;
        }
    }
    pointTimer = jitterTimer = 0.0f;
    // An interval of zero or less means one random draw for the whole run, made here;
    // _RefreshCenterPos needs the inverse first. Otherwise the timer of 0 makes the first tick
    // draw.
    if (m_timing->pointInterval <= 0.0f) {
        IzMatrixInvert(&inverse, m);
        if (!_RefreshCenterPos(m, true)) return;
    } else {
        status |= kPERIODIC_POINTS;
    }
    if (m_timing->jitterInterval <= 0.0f) _RefreshPolyLine();
    else status |= kPERIODIC_JITTER;
}

void _vkmThunder::ExecCallingNow(IzMatrix* m, float dt) {
    if (IsFailed() || points == nullptr) return;
    IzMatrixInvert(&inverse, m);
    if ((status & kPERIODIC_POINTS) != 0) {
        // With an interval of 3 and ticks of 1, the timer goes 2, 1, 0 and the next draw falls on
        // the fourth tick. In between, the centres keep their offsets but are placed anew against
        // the current matrix.
        const bool renew = !(pointTimer > 0.0f);
        if (renew) pointTimer = m_timing->pointInterval;
        if (!_RefreshCenterPos(m, renew)) return;
        pointTimer -= dt;
    } else if (!_RefreshCenterPos(m, false)) {
        return;
    }
    if ((status & kPERIODIC_JITTER) != 0) {
        if (jitterTimer <= 0.0f) {
            _RefreshPolyLine();
            jitterTimer = m_timing->jitterInterval;
        }
        jitterTimer -= dt;
    }
    // A tick of zero time keeps vertices already built.
    if ((status & kBUILT) == 0 || dt != 0.0f) _Refresh();
}

void _vkmThunder::ExecCallingAfter(IzMatrix*, float) {
    if ((status & kSTATUS_ENDING) == 0) _release();
}

// centres holds the control points with their random offsets and changes just on newRandom;
// anchoring works on a copy, so nothing accumulates between ticks.
bool _vkmThunder::_RefreshCenterPos(const IzMatrix* m, bool newRandom) {
    KfVector leafAt;
    IzMatrixGetTranslate(&leafAt, m);
    for (uint32_t k = 0; k < controlCount; ++k) {
        const _vkmThunderPoint& c = *m_controls[k];
        KfVector& centre = centres[k];
        if (newRandom) {
            centre = {c.x, c.y, c.z, 0.0f};
            if (c.xRange != 0.0f || c.yRange != 0.0f || c.zRange != 0.0f) {
                centre.x += spread(c.xRange);
                centre.y += spread(c.yRange);
                centre.z += spread(c.zRange);
            }
        }
        KfVector at = centre;
        // Anchor 1 takes the centre as a world point, 2 as an offset along world axes from the
        // leaf's position, and -1 as a point of a node of the branch's object; without that object
        // or node the centre stays as it is.
        switch (c.anchor) {
        case 1:
            IzMatrixCalcPoint(&at, &inverse, &centre);
            break;
        case 2: {
            const KfVector world = VkmSum(leafAt, centre);
            IzMatrixCalcPoint(&at, &inverse, &world);
            break;
        }
        case -1: {
            HyObject3D* object = branchStatus != nullptr ? branchStatus->coordObject : nullptr;
            IzMatrix node;
            if (object != nullptr && object->GetNodeConverted(&node, m, c.node) != 0) {
                KfVector world;
                IzMatrixCalcPoint(&world, &node, &centre);
                IzMatrixCalcPoint(&at, &inverse, &world);
            }
            break;
        }
        default:
            // 0, and anchors without a meaning, keep the centre itself.
            break;
        }
        IzInterpolationKBSpline::SetKey(&keys[k], c.time, at.x, at.y, at.z, c.shape[0], c.shape[1], c.shape[2],
                                        c.shape[3], c.shape[4]);
    }
    if (spline.Create(keys.get(), static_cast<int32_t>(controlCount)) == 0) {
        _release();
        SetFailed();
        return false;
    }
    const float step = 1.0f / static_cast<float>(pointCount - 1);
    float t = 0.0f;
    // Rounding can push the summed t just past 1, so it is capped. At least two points exist,
    // which keeps the step's divisor above zero.
    for (uint32_t i = 0; i < pointCount; ++i, t += step) spline.GetPosition(&points[i].position, t > 1.0f ? 1.0f : t);
    if (towardCamera) spline.GetPosition(&midpoint, 0.5f);
    return true;
}

void _vkmThunder::_RefreshPolyLine() {
    for (int g = 0; g < 3; ++g) {
        if ((status & (kRANDOM_START << g)) == 0) continue;
        float* cur = channels(groups[g].current);
        const float* base = channels(groups[g].base);
        const float* range = channels(groups[g].range);
        for (int i = 0; i < 4; ++i) cur[i] = base[i] + spread(range[i]);
    }
    // A running colour: a point stores it, then adds the step towards the next. With a head of 3
    // and red going from 0 to 0.9, points 0 to 3 get 0, 0.3, 0.6 and 0.9.
    HyColorReal c = groups[0].current;
    const float* start = channels(groups[0].current);
    const float* middle = channels(groups[1].current);
    const float* end = channels(groups[2].current);
    for (uint32_t i = 0; i < pointCount; ++i) {
        Point& p = points[i];
        if ((status & kRANDOM_WIDTH) != 0) p.width = width + spread(widthRange);
        const float* j = p.style->jitter;
        if (j[0] != 0.0f || j[1] != 0.0f || j[2] != 0.0f) {
            p.jitter.x = spread(j[0]);
            p.jitter.y = spread(j[1]);
            p.jitter.z = spread(j[2]);
        } else {
            p.jitter = {};
        }
        p.color = c;
        float* out = channels(c);
        for (int k = 0; k < 4; ++k) {
            if (p.ramp < 0) out[k] += (middle[k] - start[k]) / head;
            else if (p.ramp > 0) out[k] += (end[k] - middle[k]) / tail;
        }
    }
}

bool _vkmThunder::_Refresh() {
    HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
    // Without a camera the built bit is not set, so a first build is tried again next tick.
    if (camera == nullptr || camera->camera == nullptr) return false;
    KfVector eye, target;
    VkmCameraPoints(&eye, &target);
    KfVector d = {target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
    IzMatrixCalcVector(&d, &inverse, &d);
    d = VkmUnitOrUp(d);
    if (towardCamera) {
        KfVector local;
        IzMatrixCalcPoint(&local, &inverse, &eye);
        const KfVector to = {local.x - midpoint.x, local.y - midpoint.y, local.z - midpoint.z, 0.0f};
        // The offset points from the spline's middle towards the eye, scaled by distance;
        // DrawCallingNow applies it as a translation, leaving the vertices alone.
        offset = VkmScaled(VkmUnitOrUp(to), m_param->distance);
    }
    const bool leafColour = leafStatus != nullptr && (leafStatus->flags & _vkkLeafStatus::kFLAG_COLOR_SET) != 0;
    for (uint32_t i = 0; i < pointCount; ++i) {
        Point& p = points[i];
        p.centre = VkmSum(p.position, p.jitter);
        // The tangent runs from the previous point to this one, so points must go in rising order.
        // Point 0 looks ahead to point 1 instead, whose centre is not yet renewed, so its position
        // without jitter is used.
        const KfVector from = i == 0 ? points[1].position : p.centre;
        const KfVector to = i == 0 ? p.centre : points[i - 1].centre;
        const KfVector tangent = {from.x - to.x, from.y - to.y, from.z - to.z, 0.0f};
        // Perpendicular to view and tangent, side turns the ribbon's face to the camera. It is
        // added on one edge and subtracted on the other, so the ribbon is twice width across.
        const KfVector side = VkmScaled(VkmUnitOrUp(VkmCross(d, tangent)), p.width);
        HyColorReal colour = p.color;
        if (leafColour) {
            SetColor(&colour, static_cast<int>(m_param->colorBlend), &leafStatus->color);
            _vkkColorRealClipUnderZero(&colour);
        }
        const _sSerial::_sColor8 packed{VkmLeafColor(colour)};
        HyTextureVertex& a = vertices[2 * i];
        HyTextureVertex& b = vertices[2 * i + 1];
        a.x = p.centre.x + side.x, a.y = p.centre.y + side.y, a.z = p.centre.z + side.z;
        b.x = p.centre.x - side.x, b.y = p.centre.y - side.y, b.z = p.centre.z - side.z;
        a.color = b.color = packed;
    }
    status |= kBUILT;
    return true;
}

void _vkmThunder::DrawCallingNow(IzMatrix*, float) {
    if (IsFailed() || vertices == nullptr || (status & kBUILT) == 0 || leafStatus == nullptr ||
        leafStatus->objectType != _vkkLeaf::kOBJECT_QUAD || leafStatus->texture == nullptr || g_pEnv == nullptr ||
        g_pEnv->GetCurrentCamera() == nullptr)
        return;
    auto* texture = static_cast<HyTexture*>(leafStatus->texture);
    const int32_t surfaces =
        texture->database != nullptr ? static_cast<int16_t>(texture->database->getTextureNumber()) : 0;
    if (towardCamera) {
        HyMatrixPush();
        HyMatrixTranslate(&offset);
    }
    HyPrimitiveBegin();
    HyPrimitiveSetType(1, 1);
    HyPrimitiveSetTextureFilterMode(1);
    // Sections take successive textures, wrapping to 0: with 3 textures and a start of 1, four
    // sections use 1, 2, 0, 1.
    int32_t s = static_cast<int32_t>(leafStatus->textureSurface);
    for (uint32_t k = 0; k < sections; ++k) {
        const uint32_t first = k * perSection;
        if (first >= pointCount) break;
        const bool last = k + 1 == sections;
        // A section also takes the next one's first pair, so the strips join. With 11 points in 3
        // sections of 3, the runs are points 0 to 3, 3 to 6 and 6 to 10.
        const uint32_t pairs = last ? pointCount - first : perSection + 1;
        HyTextureVertex* strip = &vertices[2 * size_t{first}];
        HyPrimitiveSetTexture(texture, s);
        HyPrimitiveSetBlendMode(static_cast<HyBlendMode>(m_param->blend));
        // The boundary pair closes this section's run and opens the next.
        strip[0].v = strip[1].v = 0.0f;
        strip[2 * pairs - 2].v = strip[2 * pairs - 1].v = textureLength;
        // A single pair spans no area; it occurs when there is a section for each point.
        if (pairs >= 2) HyPrimitiveSetTextureVertex(strip, 2 * pairs, 2 * pairs, HyMatrixGetCurrent());
        ++s;
        if (s >= surfaces) s = 0;
    }
    HyPrimitiveEnd();
    if (towardCamera) HyMatrixPop();
}
