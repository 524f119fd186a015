// debug_prim: wire lines, marks, circles, ellipses, spheres, cylinders,
// boxes and filled quadrilaterals for one frame, from any game code and
// without objects of its own. Calls in the update phase store the shapes in
// fixed static buffers; the root's draw phase flushes them once a frame
// through the engine's immediate primitives on scene pass 5 and empties the
// buffers. A shape that does not fit is cut vertex by vertex (what was
// stored stays). Game thread only: the buffers have no lock.
//
//     debug_prim::line(a, b, _sSerial::_sColor8::red);
//     debug_prim::circle(centre, 2.0f, _sSerial::_sColor8::green, 16);
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/serial/Math.h"

class debug_prim {
public:
    using V3 = _sSerial::_sVector3d;
    using C8 = _sSerial::_sColor8;
    using M34 = _sSerial::_sMatrix34;

    // Four corners then the colour, so that the corners go to the renderer
    // as one vertex list.
    struct polyType {
        V3 avtx[4];
        C8 color;
    };
    struct polyType2d {
        V3 avtx[4];
        C8 color;
    };

    static constexpr int kLINE_VERTICES = 1024;
    static constexpr int kLINES = 512;
    static constexpr int kPOLYS = 128;
    // What a frame can hold: one entry of each buffer stays unused.
    static constexpr int32_t kLINE_MAX = kLINES - 1;
    static constexpr int32_t kVERTEX_MAX = kLINE_VERTICES - 1;
    static constexpr int32_t kPOLY_MAX = kPOLYS - 1;

    // The engine's primitive work buffer: 1 MiB of vertices, 256 records.
    static void init();
    static void finish();
    static void exec() {}
    // Queues the frame's shapes on the root's scene pass 5 and empties the
    // buffers.
    static void draw();

    // 1 when stored, 0 when the buffers are full (or, for to_line, when no
    // strip exists this frame).
    static long line(const V3& a, const V3& b, const C8& color);
    static long line_to(const V3& p, const C8& color);
    static long to_line(const V3& p);
    // Three segments of length size along X, Y and Z; 1 when all three fit.
    static long mark(const V3& c, float size, const C8& color);
    // n segments closing on the first vertex; always 1.
    static long circle(const V3& c, float r, const C8& color, long n);
    static long circleX(const V3& c, float r, const C8& color, long n);
    static long circleZ(const V3& c, float r, const C8& color, long n);
    static long circleRot(const V3& c, const M34& m, float r, const C8& color, long n);
    // Semi-axis a along the first, b along the second axis named. The
    // vertices lie at equal angles around the centre; a direction without a
    // crossing leaves its vertex out.
    static long ellipseXZ(const V3& c, float a, float b, const C8& color, long n);
    static long ellipseXY(const V3& c, float a, float b, const C8& color, long n);
    static long ellipseYZ(const V3& c, float a, float b, const C8& color, long n);
    // The composite shapes draw in blue whatever colour they are given.
    static long sphere(const V3& c, float r, const C8& color);
    static long axiolite(const V3& c, float rx, float ry, float rz, const C8& color, long n);
    // 2h high around m's local Y axis.
    static long cylinder(const M34& m, float r, float h, const C8& color);
    static long box(const M34& m, const V3& size, const C8& color);
    // Triangles (a, b, c) and (b, c, d): a and d are opposite corners.
    static long poly(const V3& a, const V3& b, const V3& c, const V3& d, const C8& color);
    static long poly2d(const V3& a, const V3& b, const V3& c, const V3& d, const C8& color);
    // The screen rectangle with opposite corners p and q, at p's z.
    static long poly2d(const V3& p, const V3& q, const C8& color);

    static V3 avtxLineBuff_[kLINE_VERTICES];
    static int32_t asLineVtxNum_[kLINES];
    static C8 asLineColor_[kLINES];
    static int32_t sLineNum_;
    static int32_t sLineVtxNum_;
    static polyType vPoly_[kPOLYS];
    static int32_t sPolyNum_;
    static polyType2d vPoly2d_[kPOLYS];
    static int32_t sPolyNum2d_;

private:
    enum Plane { kPLANE_XZ, kPLANE_XY, kPLANE_YZ };
    static long ellipse(const V3& c, float a, float b, const C8& color, long n, Plane plane);
};

static_assert(sizeof(_sSerial::_sVector3d) == 12);
static_assert(sizeof(debug_prim::polyType) == 52 && offsetof(debug_prim::polyType, color) == 48);
static_assert(sizeof(debug_prim::polyType2d) == 52 && offsetof(debug_prim::polyType2d, color) == 48);
