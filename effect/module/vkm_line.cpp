/*
 * Launches lines that trail behind a moving head and draws them all from one vertex array. The
 * module owns its lines through a list running from newest to oldest, and ExecCalling1st sizes the
 * array for the lines it expects to be alive together. Each tick may launch, then removes finished
 * lines, then lets the remaining ones write their blocks in list order. DrawCallingNow counts the
 * list again, so the list must not change between the tick and the draw.
 */
#include "effect/module/vkm_line.h"

#include <cmath>
#include <cstddef>

#include "src/scene/Random.h"

namespace {

#define VKM_AT(R, f, at) static_assert(offsetof(R, f) == (at) && sizeof(R) == R::kSize, #R " layout")
VKM_AT(_vkmLineExParam, cameraCentre, 0x18);
VKM_AT(_vkmLineExParam, width, 0x2C);
VKM_AT(_vkmLineExParam, perLaunch, 0x44);
VKM_AT(_vkmLineExParam, acceleration, 0x6C);
VKM_AT(_vkmLineExParam, colorKeys, 0x8C);
#undef VKM_AT

// A draw of 0.25 in the range 2 to 6 gives 3.
float between(const float* range) { return range[0] + (range[1] - range[0]) * _sRandom::getRandMT_F32(); }

}  // namespace

// ---- one line ---------------------------------------------------------------------------------------------

_vkmLineEx::_line::_line(_vkmLineEx* o, _line* n, int32_t k, const KfVector& a, const KfVector& v,
                         const KfVector& start, int32_t points_, float width, float l, float s, int32_t c)
    : older(n), count(points_ < 2 ? 2 : points_), kind(k), owner(o), acceleration(a), velocity(v), life(l), slope(s),
      clamp(c), halfWidth(width * 0.5f) {
    // Linked before the allocation that may fail, so that _create can take a failed line out again
    // with remove.
    if (older != nullptr) older->newer = this;
    points.reset(new (std::nothrow) KfVector[static_cast<size_t>(count)]);
    if (points == nullptr) {
        owner->SetFailed();
        return;
    }
    // All points start at the birth point, so a new line has no length and grows as its head moves
    // away.
    for (int32_t i = 0; i < count; ++i) points[i] = start;
}

void _vkmLineEx::_line::_main(HyTextureVertex* out, float dt, const IzMatrix* matrix) {
    age += dt;
    const uint32_t colour = owner->colors.At(owner->colors.Advance(0.0f, age, owner->m_param->colorLoop != 0));
    // With slope -0.5 at age 3 the factor is -0.5 and the velocity would reverse. Clamp 1 holds it
    // at 0 instead. Acceleration is added without this factor.
    float factor = 1.0f + slope * age;
    if (clamp == 1 && factor <= 0.0f) factor = 0.0f;
    const KfVector move = VkmScaled(VkmSum(VkmScaled(velocity, factor), VkmScaled(acceleration, age)), dt);
    // Runs from the tail forwards so that each point is copied before it is overwritten. The line
    // thus holds the head's last positions: with 5 points the tail is four ticks behind.
    for (int32_t i = count - 1; i > 0; --i) points[i] = points[i - 1];
    points[0] = VkmSum(points[0], move);
    life -= dt;
    // Only marks the line. It still writes its vertices this tick and is removed by _deleteCheck
    // on a later one.
    if (life <= 0.0f) finished = 1;
    if (kind == 0) _refreshPrimitiveLine(out, colour);
    else _refreshPolygonLine(out, colour, matrix);
}

void _vkmLineEx::_line::_refreshPrimitiveLine(HyTextureVertex* out, uint32_t colour) const {
    for (int32_t i = 0; i < count; ++i) {
        out[i].x = points[i].x;
        out[i].y = points[i].y;
        out[i].z = points[i].z;
        out[i].color = _sSerial::_sColor8{colour};
    }
}

void _vkmLineEx::_line::_refreshPolygonLine(HyTextureVertex* out, uint32_t colour, const IzMatrix* matrix) const {
    KfVector eye, target;
    VkmCameraPoints(&eye, &target);
    KfVector view = VkmSub(target, eye);
    // Brings the view direction into the matrix's frame, so that it can be crossed with
    // differences between the line's points.
    if (matrix != nullptr) {
        IzMatrix inverse;
        IzMatrixInvert(&inverse, matrix);
        IzMatrixCalcVector(&view, &inverse, &view);
    }
    view = VkmUnitOrUp(view);
    for (int32_t i = 0; i < count; ++i) {
        // The last point has no follower and reuses the segment before it. This reads points[i -
        // 1], which is why the constructor holds count to at least 2.
        const KfVector d = i + 1 < count ? VkmSub(points[i], points[i + 1]) : VkmSub(points[i - 1], points[i]);
        const KfVector side = VkmScaled(VkmUnitOrUp(VkmCross(view, d)), halfWidth);
        HyTextureVertex& even = out[2 * i];
        HyTextureVertex& odd = out[2 * i + 1];
        even.x = points[i].x + side.x, even.y = points[i].y + side.y, even.z = points[i].z + side.z;
        odd.x = points[i].x - side.x, odd.y = points[i].y - side.y, odd.z = points[i].z - side.z;
        even.color = odd.color = _sSerial::_sColor8{colour};
    }
}

// ---- the module -------------------------------------------------------------------------------------------

_vkmLineEx::_vkmLineEx(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    m_record = IsFailed() ? IzRecord<_vkmLineExParam>() : ParamRecord<_vkmLineExParam>();
    // Points into the record, which is kept as well because the colour keys are followed from it.
    m_param = m_record.get();
    Seal();
}

// Each remove moves newest on to the next older line, which is what ends the loop.
_vkmLineEx::~_vkmLineEx() {
    while (newest != nullptr) remove(newest);
}

// Has to match what a line writes: one vertex per point for kind 0, two for other kinds, so 5
// points take 5 or 10.
uint32_t _vkmLineEx::PerLine() const {
    const uint32_t n = static_cast<uint32_t>(m_param->points);
    return m_param->kind == 0 ? n : 2 * n;
}

int32_t _vkmLineEx::LineCount() const {
    int32_t n = 0;
    for (const _line* l = newest; l != nullptr; l = l->older) ++n;
    return n;
}

void _vkmLineEx::ExecCalling1st(IzMatrix*, float) {
    const _vkmLineExParam& q = *m_param;
    m_texture = leafStatus != nullptr ? static_cast<HyTexture*>(leafStatus->GetTexturePtr()) : nullptr;
    surface = q.surface;
    blend = q.blend;
    // A leaf without a texture fails the whole module here.
    bool ok = m_texture != nullptr;
    // The room: lines per launch x (trunc(life / interval) + 1) lines, every
    // size held within the count cap.
    if (ok && vertices == nullptr) {
        // With life 10 and interval 3 this gives 4 launches. At 2 lines each that makes room for 8
        // lines, and 5 points in the two-sided form need 80 vertices. An interval of 0 or less
        // gives -1, which is refused.
        const float launches = q.interval > 0.0f ? std::trunc(q.life / q.interval) + 1.0f : -1.0f;
        ok = q.points >= 2 && VkmCountUsable(q.points) && VkmCountUsable(q.perLaunch) && launches >= 1.0f &&
             launches <= static_cast<float>(kVkmParticleCountMax);
        // The cast happens only after the range check, and the products are taken in 64 bits so
        // that VkmCountUsable sees the true size.
        const int64_t room = ok ? int64_t{q.perLaunch} * static_cast<int64_t>(launches) : 0;
        const int64_t total = room * (q.kind == 0 ? q.points : 2 * int64_t{q.points});
        ok = ok && VkmCountUsable(total);
        if (ok && total > 0) {
            vertices.reset(new (std::nothrow) HyTextureVertex[static_cast<size_t>(total)]());
            ok = vertices != nullptr;
        }
        if (ok) {
            lineRoom = static_cast<uint32_t>(room);
            const int32_t n = q.points;
            // UVs depend only on the place within a block, so they are written once. The lines
            // later change only position and colour, and a line can move to another block when a
            // newer one is launched.
            for (uint32_t line = 0; line < lineRoom; ++line) {
                HyTextureVertex* block = &vertices[line * PerLine()];
                for (int32_t i = 0; i < n; ++i) {
                    if (q.kind == 0) {
                        block[i].u = 0.5f;
                        block[i].v = static_cast<float>(i) / static_cast<float>(n);
                    } else {
                        // Here v runs from 0 to 1 inclusive. With 5 points the kind 0 form above
                        // stops at 0.8.
                        const float v = static_cast<float>(i) / static_cast<float>(n - 1);
                        block[2 * i].u = 0.0f;
                        block[2 * i + 1].u = 1.0f;
                        block[2 * i].v = block[2 * i + 1].v = v;
                    }
                }
            }
        }
    }
    // The colour total starts from 0 on every set-up.
    ok = ok && colors.Load(*this, m_record.follow<_vkmGoalList>(q.colorKeys));
    // Starting with a full interval lets the first tick launch without waiting.
    clock = q.interval;
    if (!ok) SetFailed();
}

// Answers false only on failure. When the room is full it answers true and the tick goes on
// without the line. Lines that finished last tick still take up room here, because launching comes
// before _deleteCheck.
bool _vkmLineEx::_create() {
    const _vkmLineExParam& q = *m_param;
    // A launch beyond the vertex room is not made.
    if (static_cast<uint32_t>(LineCount()) >= lineRoom) return true;
    const KfVector centre = q.cameraCentre != 0 ? VkmCameraOrigin(q.centre) : VkmVec(q.centre);
    const KfVector start = VkmBirthPoint(q.shape, centre, q.radius, q.box);
    KfVector velocity{};
    // Mode 1 sends the line away from the centre at a random speed, mode 0 draws each axis on its
    // own, and other modes leave only the acceleration to move it.
    if (q.velocityMode == 1) {
        const KfVector d = VkmUnitOrUp(VkmSub(start, centre));
        velocity = VkmScaled(d, q.speed[0] + _sRandom::getRandMT_F32() * (q.speed[1] - q.speed[0]));
    } else if (q.velocityMode == 0) {
        velocity.x = between(&q.velocity[0]);
        velocity.y = between(&q.velocity[2]);
        velocity.z = between(&q.velocity[4]);
    }
    KfVector acceleration{};
    acceleration.x = between(&q.acceleration[0]);
    acceleration.y = between(&q.acceleration[2]);
    acceleration.z = between(&q.acceleration[4]);
    _line* line = new (std::nothrow) _line(this, newest, q.kind, acceleration, velocity, start, q.points, q.width,
                                           q.life, q.slope, q.clamp);
    if (line == nullptr) {
        SetFailed();
        return false;
    }
    // The line enters the list before the failure test, because remove expects it to be linked.
    newest = line;
    if (IsFailed()) {
        remove(line);
        return false;
    }
    return true;
}

// Joins the neighbours before deleting. A caller walking the list must read older beforehand, as
// _deleteCheck does.
void _vkmLineEx::remove(_line* line) {
    if (line->newer != nullptr) line->newer->older = line->older;
    else newest = line->older;
    if (line->older != nullptr) line->older->newer = line->newer;
    delete line;
}

void _vkmLineEx::_deleteCheck() {
    for (_line* l = newest; l != nullptr;) {
        _line* const older = l->older;
        if (l->finished != 0) remove(l);
        l = older;
    }
}

void _vkmLineEx::ExecCallingNow(IzMatrix* m, float dt) {
    // A tick of no time must not reach the lines: their points would shift without the head
    // moving, and the trail would shrink into it.
    if (IsFailed() || m_param == nullptr || dt == 0.0f) return;
    const _vkmLineExParam& q = *m_param;
    clock += dt;
    if (GetMyCounter() <= q.emitEnd && clock >= q.interval) {
        bool launched = true;
        for (int32_t i = 0; i < q.perLaunch && launched; ++i) launched = _create();
        // Time beyond the interval is dropped. With interval 3 and ticks of 2, launches come on
        // the first, third and fifth ticks, 4 apart.
        clock = 0.0f;
        if (!launched) return;
    }
    _deleteCheck();
    int32_t k = 0;
    // Packs the live lines into the first blocks, newest in block 0.
    for (_line* l = newest; l != nullptr; l = l->older, ++k) l->_main(&vertices[k * PerLine()], dt, m);
    updated = k;
}

void _vkmLineEx::DrawCallingNow(IzMatrix*, float) {
    if (IsFailed() || m_param == nullptr || newest == nullptr || updated == 0) return;
    const uint32_t per = PerLine();
    HyPrimitiveBegin();
    HyPrimitiveSetType(m_param->kind == 0 ? 5 : 1, 1);
    HyPrimitiveSetTexture(m_texture, surface);
    HyPrimitiveSetBlendMode(blend);
    // Because the blocks are packed from the start, 3 lines of 10 vertices are sent as the first
    // 30.
    HyPrimitiveSetTextureVertex(vertices.get(), per * static_cast<uint32_t>(LineCount()), per, nullptr);
    HyPrimitiveEnd();
}
