// The game's small maths: headings to directions, distances and crossings on
// the court plane (x, z), a line through an ellipse, world points to the
// 640 x 480 virtual screen and draws of distinct values from a list.
// moveobj::summarize builds a placement from position, rotation and scale.
#pragma once

#include "src/serial/Math.h"

class _sCamera;
class _sTree;

class mtrMath {
public:
    // (sin a, 0, cos a).
    static _sSerial::_sVector3d rad2vec(float a);
    static float getDistanceXZ(_sSerial::_sVector3d& a, _sSerial::_sVector3d& b);
    // The crossing of two lines in the x-z plane, y = 0; p1 (its y kept) when
    // the points or the directions coincide.
    static _sSerial::_sVector3d getLineCrossPos(_sSerial::_sVector3d p1, _sSerial::_sVector3d d1,
                                                _sSerial::_sVector3d p2, _sSerial::_sVector3d d2);
    // The two crossings of a line with the axis-aligned ellipse of half-axes
    // a (x) and b (y) around centre, into out[0] and out[1]; false when the
    // line misses it.
    static bool getLineCrossPosEllipse(const _sSerial::_sVector2d& centre, float a, float b,
                                       const _sSerial::_sVector2d& point, const _sSerial::_sVector2d& direction,
                                       _sSerial::_sVector2d* out);
    // Through scene pass 1, x from -320 to 320 and y from -240 (top) to 240;
    // 0, 0 without that pass or a window.
    static void vecToScr(_sSerial::_sVector3d v, float* x, float* y);
    // The same with y up.
    static void vecToScr_brannoc(_sSerial::_sVector3d v, float* x, float* y);
    // Through the camera's own matrices; a point on the eye plane gives large
    // but finite values.
    static void vecToScr_check(const _sSerial::_sVector3d& v, float* x, float* y, _sCamera* camera);
    // out[0..count - 1] drawn from src[0..n - 1], each unlike those drawn
    // before while such values remain (then src[0]). At most 256 candidates
    // count per draw; with no src every result is -1.
    static void selectNum_array(long* src, long n, long count, long* out);
};

class moveobj {
public:
    // The tree's placement = T(position) Ry Rx Rz S(scale), radians.
    static void summarize(_sTree* tree, _sSerial::_sVector3d position, _sSerial::_sVector3d rotation,
                          _sSerial::_sVector3d scale);
};
