// The immediate-mode vertex records that _sRender::drawPrimitive and
// drawVerticesUP draw: position, then the colour as the bytes red, green,
// blue, alpha, then one texture coordinate, each only where the record has
// it. Laid out exactly as callers fill arrays of them.
#pragma once

#include <cstddef>
#include <cstdint>

struct _sPolyVertexP {
    float x, y, z;
};

struct _sPolyVertexPC {
    float x, y, z;
    uint8_t r, g, b, a;
};

struct _sPolyVertexPT {
    float x, y, z;
    float u, v;
};

struct _sPolyVertexPCT {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

static_assert(sizeof(_sPolyVertexP) == 12);
static_assert(sizeof(_sPolyVertexPC) == 16 && offsetof(_sPolyVertexPC, r) == 12);
static_assert(sizeof(_sPolyVertexPT) == 20 && offsetof(_sPolyVertexPT, u) == 12);
static_assert(sizeof(_sPolyVertexPCT) == 24 && offsetof(_sPolyVertexPCT, r) == 12 && offsetof(_sPolyVertexPCT, u) == 16);
