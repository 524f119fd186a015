// Parameter blocks of the sparkling tail, line and thunder modules built
// word by word with the effect builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effect/module/vkm_line.h"
#include "effect/module/vkm_sparkling_tail.h"
#include "tests/effect/module/ParticleBlocks.h"

namespace streakblocks {

using effectbuilder::Param;
using particleblocks::colorKey;
using particleblocks::words;

// Both ends of the count, width and height ranges are equal, so a test gets known values unless it
// widens a range itself. Fields not set here stay zero through the braces.
inline _vkmSparklingTailParam tailParam() {
    _vkmSparklingTailParam p{};
    p.countMin = p.countMax = 1;
    p.width[0] = p.width[1] = 1.0f;
    p.height[0] = p.height[1] = 1.0f;
    p.blend = 3;
    p.poolSize = 64;
    p.deathValue = 1000.0f;
    p.divisions = 1;
    p.framesPerPattern = 1.0f;
    return p;
}

// The key lists are separate arguments because the struct only has fields for their references;
// words() is given each list with the byte offset of its field. Scale keys are empty by default,
// while colours get one key.
inline Param tailBlock(const _vkmSparklingTailParam& p, std::vector<Param> colors = {colorKey(0, 1, 1, 1)},
                std::vector<Param> scales = {}) {
    return words(&p, sizeof p,
                 {{offsetof(_vkmSparklingTailParam, scaleKeys), std::move(scales)},
                  {offsetof(_vkmSparklingTailParam, colorKeys), std::move(colors)}});
}

inline _vkmLineExParam lineParam() {
    _vkmLineExParam p{};
    p.points = 4;
    p.shape = 2;  // a box of size 0: every line starts at the centre
    p.width = 2.0f;
    p.blend = 3;
    p.emitEnd = 1000.0f;
    p.interval = 10.0f;
    p.life = 25.0f;
    p.perLaunch = 3;
    return p;
}

inline Param lineBlock(const _vkmLineExParam& p, std::vector<Param> colors = {colorKey(0, 1, 1, 1)}) {
    return words(&p, sizeof p, {{offsetof(_vkmLineExParam, colorKeys), std::move(colors)}});
}

// The thunder's block: n segments, the sections, and control points.
struct ThunderSpec {
    uint32_t segments = 10;
    uint32_t sections = 3;
    int32_t textureLength = 4;
    float distance = 0.0f;
    float width = 1.0f;
    float widthRange = 0.0f;
    // One row for each of the three styles; thunderBlock writes colorRange after every component.
    float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    float colorRange = 0.0f;
    float jitter = 0.0f;
    float intervals[2] = {0.0f, 0.0f};
    uint32_t head = 0, tail = 0;
    // Left empty, thunderBlock puts in its own two points, so a block with no points can't be
    // built from this struct.
    std::vector<Param> points;
    bool styles = true;
};

// Wraps a record as a zero word followed by a reference to it.
inline Param entry(Param record) { return Param().u32(0).ref(std::move(record)); }

// The one range is written after each of x, y and z, so all three axes share it.
inline Param controlPoint(float time, int32_t anchor, float x, float y, float z, float range = 0.0f) {
    return Param().f32(time).s32(anchor).s32(0).f32(x).f32(range).f32(y).f32(range).f32(z).f32(range).f32(0).f32(0).f32(0).f32(0).f32(0);
}

inline Param thunderBlock(const ThunderSpec& s) {
    // A style is eleven floats: jitter three times, then four pairs of colour component and range.
    const auto style = [&](int i) {
        Param p;
        for (int k = 0; k < 3; ++k) p.f32(s.jitter);
        for (int c = 0; c < 4; ++c) p.f32(s.colors[i][c]).f32(s.colorRange);
        return p;
    };
    std::vector<Param> points = s.points;
    if (points.empty()) points = {controlPoint(0, 0, 0, 0, 0), controlPoint(1, 0, 10, 0, 0)};
    Param p;
    // The order of these calls is the block's layout: six plain words, then the references.
    p.u32(s.segments).f32(s.distance).u32(s.sections).s32(s.textureLength).u32(3).u32(0);
    p.ref(entry(Param().f32(s.width).f32(s.widthRange)));
    // Without styles, three zero words hold their places, so the intervals reference stays at word
    // 10, counted from 0.
    if (s.styles) p.ref(entry(style(0))).ref(entry(style(1))).ref(entry(style(2)));
    else p.u32(0).u32(0).u32(0);
    p.ref(entry(Param().f32(s.intervals[0]).f32(s.intervals[1])));
    p.ref(entry(Param().u32(s.head).u32(s.tail)));
    p.ref(Param().list(std::move(points)));
    return p;
}

}  // namespace streakblocks
