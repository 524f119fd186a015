/*
 * Builds font descriptions in memory and writes font bytes to disk, where they stay as long as the
 * TempFile that owns them.
 */
#include "tests/support/FontFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace fontfixture {

fontwriter::FontSpec withCodes(const std::vector<uint16_t>& codes) {
    fontwriter::FontSpec spec;
    spec.name = "fixture";
    spec.point = 16;
    spec.max_ascent = 12;
    spec.max_descent = 4;
    spec.max_glyph_w = 8;
    spec.max_glyph_h = 16;
    spec.glyph_margin = 1;
    for (size_t i = 0; i < codes.size(); ++i) {
        fontwriter::GlyphSpec g;
        g.code = codes[i];
        // A different advance for each glyph lets a test tell which one it got: the third code, i
        // = 2, advances 10.
        g.cell_inc_x = static_cast<uint16_t>(8 + i);
        g.cell_inc_y = 16;
        g.page = 0;
        g.origin_x = -1;
        g.origin_y = 2;
        g.box_x1 = static_cast<uint16_t>(8 * i);
        g.box_x2 = static_cast<uint16_t>(8 * i + 7);
        g.box_y2 = 15;
        spec.glyphs.push_back(g);
    }
    return spec;
}

TempFile::TempFile(const fontwriter::Bytes& bytes, const char* extension) {
    static int serial = 0;
    // The process id keeps apart test programs running at once, the counter the files made within
    // one.
    path_ = ::testing::TempDir() + "font_fixture_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "." +
            extension;
    EXPECT_TRUE(fontwriter::saveFile(path_.c_str(), bytes)) << path_;
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

}  // namespace fontfixture
