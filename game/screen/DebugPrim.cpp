/*
 * Collects shapes as line strips and quadrilaterals in static buffers, then hands them to the
 * engine's primitives and empties the buffers. Each wire shape comes down to line, line_to and
 * to_line: line_to opens a strip with its colour, to_line lengthens the newest strip, and line
 * stores a whole one. Strips lie end to end in one vertex buffer, with their lengths and colours
 * in parallel arrays, so their order there is the only link between a strip and its vertices.
 * Filled shapes keep separate world and screen lists. init has to come before the first draw, as
 * it sets up the primitives' work buffer.
 */
#include "game/screen/DebugPrim.h"

#include <cmath>

#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "src/scene/Primitive.h"

using _sSerial::_sColor8;
using _sSerial::_sMatrix34;
using _sSerial::_sVector2d;
using _sSerial::_sVector3d;

_sVector3d debug_prim::avtxLineBuff_[kLINE_VERTICES];
int32_t debug_prim::asLineVtxNum_[kLINES];
_sColor8 debug_prim::asLineColor_[kLINES];
int32_t debug_prim::sLineNum_ = 0;
int32_t debug_prim::sLineVtxNum_ = 0;
debug_prim::polyType debug_prim::vPoly_[kPOLYS];
int32_t debug_prim::sPolyNum_ = 0;
debug_prim::polyType2d debug_prim::vPoly2d_[kPOLYS];
int32_t debug_prim::sPolyNum2d_ = 0;

namespace {

constexpr float kTWO_PI = 6.2831855f;
constexpr float kQUARTER_TURN = 1.5707964f;
// The pass the shapes are queued on, in the root's list.
constexpr int kTARGET_PASS = 5;
constexpr uint32_t kWORK_BYTES = 1048576;
constexpr uint32_t kWORK_RECORDS = 256;
// drawPrimitive: world or screen space, line or triangle strip, positions.
constexpr uint32_t kWORLD = 0;
constexpr uint32_t kSCREEN = 1;
constexpr uint32_t kLINE_STRIP = 2;
constexpr uint32_t kTRIANGLE_STRIP = 4;
constexpr uint32_t kPOSITION = 1;

enum Axis { kAXIS_X, kAXIS_Y, kAXIS_Z };

// The turn by the angle whose sine and cosine are given, about one axis;
// about Y it takes +X towards -Z.
_sMatrix34 turnAbout(Axis axis, float s, float c) {
    _sMatrix34 m = _sMatrix34::unit;
    switch (axis) {
    case kAXIS_X:
        m.m[1][1] = c;
        m.m[1][2] = -s;
        m.m[2][1] = s;
        m.m[2][2] = c;
        break;
    case kAXIS_Y:
        m.m[0][0] = c;
        m.m[0][2] = s;
        m.m[2][0] = -s;
        m.m[2][2] = c;
        break;
    case kAXIS_Z:
        m.m[0][0] = c;
        m.m[0][1] = -s;
        m.m[1][0] = s;
        m.m[1][1] = c;
        break;
    }
    return m;
}

// Applies the 3x3 part only; the translation in column 3 is left out, which place adds.
_sVector3d rotate(const _sMatrix34& m, const _sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z, m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}

_sVector3d place(const _sMatrix34& m, const _sVector3d& p) {
    return rotate(m, p) + _sVector3d{m.m[0][3], m.m[1][3], m.m[2][3]};
}

_sVector3d translationOf(const _sMatrix34& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

// Clears the translation so that a caller can add its own centre. With the translation kept,
// circleRot would shift the shape twice.
_sMatrix34 rotationOf(const _sMatrix34& m) {
    _sMatrix34 r = m;
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    return r;
}

// Zero counts as positive, so a component of 0 agrees in sign with a positive one.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The step angle of n segments; n below 1 draws no segment, so any value
// serves.
float stepAngle(long n) { return n > 0 ? kTWO_PI / static_cast<float>(n) : 0.0f; }

// Vertex 0, then vertex k turned k steps by a running rotation; stops once
// the buffers are full. With a placement the turned point is placed by it
// before the centre is added.
void circleAbout(Axis axis, const _sVector3d& c, const _sMatrix34* placement, float r, const _sColor8& color,
                 long n) {
    // The start point has to lie off the turning axis: a point on X would stay put under a turn
    // about X, so that circle starts on Y.
    const _sVector3d start = axis == kAXIS_X ? _sVector3d{0.0f, r, 0.0f} : _sVector3d{r, 0.0f, 0.0f};
    auto vertex = [&](const _sMatrix34& turn) {
        const _sVector3d p = rotate(turn, start);
        return c + (placement != nullptr ? place(*placement, p) : p);
    };
    _sMatrix34 turn = _sMatrix34::unit;
    // Without an opened strip the to_line calls below would lengthen the strip of whatever shape
    // was stored before, so a refused first vertex ends the circle.
    if (debug_prim::line_to(vertex(turn), color) == 0) return;
    const float theta = stepAngle(n);
    // k runs up to n inclusive, so the last vertex returns to the first, up to rounding. With n =
    // 16 the step is about 0.393 radians and the strip holds 17 vertices.
    for (long k = 1; k <= n; ++k) {
        turn = turnAbout(axis, std::sin(theta), std::cos(theta)) * turn;
        if (debug_prim::to_line(vertex(turn)) == 0) return;
    }
}

}  // namespace

void debug_prim::init() { _sPrimitive::initializeWorkBuffer(kWORK_BYTES, kWORK_RECORDS); }

void debug_prim::finish() { _sPrimitive::terminateWorkBuffer(); }

void debug_prim::draw() {
    _sSceneManager* target = nullptr;
    if (g_pTennis != nullptr && g_pTennis->pSceneManager_ != nullptr)
        target = g_pTennis->pSceneManager_[kTARGET_PASS];
    if (target != nullptr) {
        _sPrimitive::pSceneManagerCurrent = target;
        // Start of the current strip in the shared vertex buffer, found by adding up the lengths
        // before it: strips of 2, 17 and 2 vertices start at 0, 2 and 19.
        int32_t first = 0;
        for (int32_t i = 0; i < sLineNum_; ++i) {
            // The colour is no argument of drawPrimitive but static state, so it is set before
            // each call.
            _sPrimitive::uColorCurrent = asLineColor_[i].argb;
            _sPrimitive::drawPrimitive(&avtxLineBuff_[first], static_cast<uint32_t>(asLineVtxNum_[i]), kWORLD,
                                       kLINE_STRIP, kPOSITION);
            first += asLineVtxNum_[i];
        }
        for (int32_t i = 0; i < sPolyNum_; ++i) {
            _sPrimitive::uColorCurrent = vPoly_[i].color.argb;
            _sPrimitive::drawPrimitive(vPoly_[i].avtx, 4, kWORLD, kTRIANGLE_STRIP, kPOSITION);
        }
        for (int32_t i = 0; i < sPolyNum2d_; ++i) {
            _sPrimitive::uColorCurrent = vPoly2d_[i].color.argb;
            _sPrimitive::drawPrimitive(vPoly2d_[i].avtx, 4, kSCREEN, kTRIANGLE_STRIP, kPOSITION);
        }
        _sPrimitive::resetCurrentState();
    }
    // The counts go back to zero even when there was no scene manager to draw on; otherwise the
    // shapes of such frames would pile up until the buffers refused new ones.
    sLineNum_ = 0;
    sLineVtxNum_ = 0;
    sPolyNum_ = 0;
    sPolyNum2d_ = 0;
}

long debug_prim::line(const _sVector3d& a, const _sVector3d& b, const _sColor8& color) {
    // Both vertices must fit before anything is stored, so a line is never left half in the
    // buffer. The last start accepted is 1021, which fills the buffer to 1023.
    if (sLineNum_ >= kLINE_MAX || sLineVtxNum_ >= kVERTEX_MAX - 1) return 0;
    asLineVtxNum_[sLineNum_] = 2;
    asLineColor_[sLineNum_] = color;
    ++sLineNum_;
    avtxLineBuff_[sLineVtxNum_++] = a;
    avtxLineBuff_[sLineVtxNum_++] = b;
    return 1;
}

long debug_prim::line_to(const _sVector3d& p, const _sColor8& color) {
    if (sLineNum_ >= kLINE_MAX || sLineVtxNum_ >= kVERTEX_MAX) return 0;
    asLineVtxNum_[sLineNum_] = 1;
    asLineColor_[sLineNum_] = color;
    ++sLineNum_;
    avtxLineBuff_[sLineVtxNum_++] = p;
    return 1;
}

long debug_prim::to_line(const _sVector3d& p) {
    if (sLineNum_ <= 0 || sLineNum_ >= kLINE_MAX || sLineVtxNum_ >= kVERTEX_MAX) return 0;
    // Vertices are appended at the end of the buffer, so only the newest strip can grow. That
    // strip may also come from line, which then becomes a bent line in its own colour.
    ++asLineVtxNum_[sLineNum_ - 1];
    avtxLineBuff_[sLineVtxNum_++] = p;
    return 1;
}

long debug_prim::mark(const _sVector3d& c, float size, const _sColor8& color) {
    const float h = size * 0.5f;
    // All three segments are tried even after one is refused, and those that fit stay stored.
    long stored = 0;
    stored += line(c - _sVector3d{h, 0.0f, 0.0f}, c + _sVector3d{h, 0.0f, 0.0f}, color);
    stored += line(c - _sVector3d{0.0f, h, 0.0f}, c + _sVector3d{0.0f, h, 0.0f}, color);
    stored += line(c - _sVector3d{0.0f, 0.0f, h}, c + _sVector3d{0.0f, 0.0f, h}, color);
    return stored == 3 ? 1 : 0;
}

long debug_prim::circle(const _sVector3d& c, float r, const _sColor8& color, long n) {
    circleAbout(kAXIS_Y, c, nullptr, r, color, n);
    return 1;
}

long debug_prim::circleX(const _sVector3d& c, float r, const _sColor8& color, long n) {
    circleAbout(kAXIS_X, c, nullptr, r, color, n);
    return 1;
}

long debug_prim::circleZ(const _sVector3d& c, float r, const _sColor8& color, long n) {
    circleAbout(kAXIS_Z, c, nullptr, r, color, n);
    return 1;
}

long debug_prim::circleRot(const _sVector3d& c, const _sMatrix34& m, float r, const _sColor8& color, long n) {
    circleAbout(kAXIS_Y, c, &m, r, color, n);
    return 1;
}

// Finds each vertex by crossing a ray from the centre with the ellipse in its own plane, in
// coordinates u and v, and lifts the result into space around c. The ray starts along the first
// axis, where the crossing is known to be (a, 0).
long debug_prim::ellipse(const _sVector3d& c, float a, float b, const _sColor8& color, long n, Plane plane) {
    auto vertex = [&](float u, float v) {
        switch (plane) {
        case kPLANE_XY: return c + _sVector3d{u, v, 0.0f};
        case kPLANE_YZ: return c + _sVector3d{0.0f, u, v};
        case kPLANE_XZ: break;
        }
        return c + _sVector3d{u, 0.0f, v};
    };
    if (line_to(vertex(a, 0.0f), color) == 0) return 1;
    const float theta = stepAngle(n);
    // The ray's direction, turned a step at a time.
    float du = 1.0f, dv = 0.0f;
    for (long k = 1; k <= n; ++k) {
        const float s = std::sin(theta), co = std::cos(theta);
        // The new u is held apart because dv still needs the old du. Turning the ray before any
        // continue below keeps the later directions right when a vertex is left out.
        const float u = du * co - dv * s;
        dv = du * s + dv * co;
        du = u;
        const _sVector2d ray{du, dv};
        _sVector2d cross[2];
        if (!mtrMath::getLineCrossPosEllipse(_sVector2d::zero, a, b, _sVector2d::zero, ray, cross)) continue;
        // The line through the centre meets the ellipse on both sides, and the crossing on the
        // ray's side is wanted. With a = 2, b = 1 and a ray of (0.71, 0.71) the crossings are
        // (0.89, 0.89) and (-0.89, -0.89); if the negative one is cross[1], neither sign agrees
        // and cross[0] is taken.
        const bool second = signOf(cross[1].x) == signOf(ray.x) || signOf(cross[1].y) == signOf(ray.y);
        _sVector2d pick = second ? cross[1] : cross[0];
        // On a ray along an axis the signs cannot tell the crossings apart;
        // the vertex is the crossing ahead of the ray.
        if (pick.dot(ray) < 0.0f) pick = second ? cross[0] : cross[1];
        // An infinite or NaN vertex would spoil both segments that touch it; skipping it joins its
        // neighbours directly.
        if (!std::isfinite(pick.x) || !std::isfinite(pick.y)) continue;
        if (to_line(vertex(pick.x, pick.y)) == 0) break;
    }
    return 1;
}

long debug_prim::ellipseXZ(const _sVector3d& c, float a, float b, const _sColor8& color, long n) {
    return ellipse(c, a, b, color, n, kPLANE_XZ);
}

long debug_prim::ellipseXY(const _sVector3d& c, float a, float b, const _sColor8& color, long n) {
    return ellipse(c, a, b, color, n, kPLANE_XY);
}

long debug_prim::ellipseYZ(const _sVector3d& c, float a, float b, const _sColor8& color, long n) {
    return ellipse(c, a, b, color, n, kPLANE_YZ);
}

// Takes 5 strips and 40 vertices of the frame's 511 and 1023: three segments of 2 for the mark and
// two circles of 17, one level and one upright.
long debug_prim::sphere(const _sVector3d& c, float r, const _sColor8&) {
    mark(c, 1.0f, _sColor8::blue);
    circle(c, r, _sColor8::blue, 16);
    circleZ(c, r, _sColor8::blue, 16);
    return 1;
}

// Each call takes its two radii in the order of the axes in its name, so any two ellipses meet on
// the axis they share.
long debug_prim::axiolite(const _sVector3d& c, float rx, float ry, float rz, const _sColor8& color, long n) {
    ellipseXZ(c, rx, rz, color, n);
    ellipseXY(c, rx, ry, color, n);
    ellipseYZ(c, ry, rz, color, n);
    return 1;
}

long debug_prim::cylinder(const _sMatrix34& m, float r, float h, const _sColor8&) {
    const _sVector3d t = translationOf(m);
    const _sMatrix34 rot = rotationOf(m);
    // Column 1 is where the rotation takes local Y. It is not normalised, so a scale in m also
    // stretches the height.
    const _sVector3d up{rot.m[0][1], rot.m[1][1], rot.m[2][1]};
    mark(t, 1.0f, _sColor8::blue);
    circleRot(t + up * h, rot, r, _sColor8::blue, 16);
    circleRot(t - up * h, rot, r, _sColor8::blue, 16);
    // Four side lines a quarter turn apart, as local x and z, each running from -h to h between
    // the two circles.
    const float side[4][2] = {{r, 0.0f}, {-r, 0.0f}, {0.0f, r}, {0.0f, -r}};
    for (const auto& xz : side)
        line(t + rotate(rot, {xz[0], -h, xz[1]}), t + rotate(rot, {xz[0], h, xz[1]}), _sColor8::blue);
    return 1;
}

long debug_prim::box(const _sMatrix34& m, const _sVector3d& size, const _sColor8&) {
    const _sVector3d t = translationOf(m);
    // The quarter turn about Y is applied after m's rotation. With m unrotated it takes local X to
    // -Z and local Z to +X, so size.x measures along world Z and size.z along world X.
    const _sMatrix34 turned = turnAbout(kAXIS_Y, std::sin(kQUARTER_TURN), std::cos(kQUARTER_TURN)) * rotationOf(m);
    auto corner = [&](float sx, float sy, float sz) {
        // size holds half extents: a size.y of 3 gives a box 6 high.
        return t + rotate(turned, {sx * size.x, sy * size.y, sz * size.z});
    };
    mark(t, 1.0f, _sColor8::blue);
    const float sign[2] = {-1.0f, 1.0f};
    // The four sign pairs each give one edge along every local axis, 12 edges in all.
    for (float p : sign)
        for (float q : sign) {
            line(corner(-1.0f, p, q), corner(1.0f, p, q), _sColor8::blue);
            line(corner(p, -1.0f, q), corner(p, 1.0f, q), _sColor8::blue);
            line(corner(p, q, -1.0f), corner(p, q, 1.0f), _sColor8::blue);
        }
    return 1;
}

long debug_prim::poly(const _sVector3d& a, const _sVector3d& b, const _sVector3d& c, const _sVector3d& d,
                      const _sColor8& color) {
    if (sPolyNum_ >= kPOLY_MAX) return 0;
    // The corners are kept in the order given, which is the order the triangle strip reads them
    // in.
    vPoly_[sPolyNum_++] = {{a, b, c, d}, color};
    return 1;
}

long debug_prim::poly2d(const _sVector3d& a, const _sVector3d& b, const _sVector3d& c, const _sVector3d& d,
                        const _sColor8& color) {
    if (sPolyNum2d_ >= kPOLY_MAX) return 0;
    vPoly2d_[sPolyNum2d_++] = {{a, b, c, d}, color};
    return 1;
}

long debug_prim::poly2d(const _sVector3d& p, const _sVector3d& q, const _sColor8& color) {
    // The two mixed corners go in the middle, as the strip's triangles share them. From p = (10,
    // 20) and q = (110, 60) the order is (10, 20), (10, 60), (110, 20), (110, 60).
    return poly2d({p.x, p.y, p.z}, {p.x, q.y, p.z}, {q.x, p.y, p.z}, {q.x, q.y, p.z}, color);
}
