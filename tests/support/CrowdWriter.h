// The 2D crowd's files built in code, over the scene fixture: block models
// (a dynamic display list of quads over one geometry, textured render
// states, a shape per state, one skeleton), the texture-animation database,
// a stand, and appendix texts of billboard-group records.
//
//     crowdwriter::Bytes block = crowdwriter::block({.quads = 8});
//     std::string apd = crowdwriter::appendix({{4, 0, 4, 8, 1.0f, 0.0f}});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/SceneFixture.h"

namespace crowdwriter {

using Bytes = scenefixture::Bytes;

struct BlockOptions {
    // Quads of the geometry (4 vertices each); the display list draws each
    // once (6 indices a quad).
    int quads = 8;
    // Quads the display list indexes (0: all of them).
    int listQuads = 0;
    // Render states, each with one texture of its own; the first has no
    // texture when firstUntextured is set.
    int states = 3;
    bool firstUntextured = false;
    // Each quad's corners in the plane x = 0 (facing +x) or z = 0; quad k
    // moved by k x quadStep along that plane's horizontal axis.
    bool facingX = false;
    float quadStep = 0.0f;
};
Bytes block(const BlockOptions& options = {});

// A texture-only database of count textures named "frame<n>" over one image.
Bytes animation(int count = 42);

// The scene fixture's default scene.
Bytes stand();

// One billboard-group record: its vertex count, the first vertex of each
// variant and its facing (x, z).
struct Record {
    uint32_t vertices;
    uint16_t first0;
    uint16_t first1;
    uint16_t first2;
    float facingX;
    float facingZ;
};
// "%08X\n" count, then per record seven fields of 8 hexadecimal digits and a
// line feed; count defaults to the number of records.
std::string appendix(const std::vector<Record>& records, long count = -1);

}  // namespace crowdwriter
