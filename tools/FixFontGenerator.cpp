// Writes the debug overlay's built-in font (src/system/FixFont.h) as a C++
// source: the glyphs of FixFontGlyphs.h on one 256 x 128 page of A4R4G4B4
// texels, in a font database compressed with LZW.
//
//     gen_fix_font <output.cpp>
#include <cstdio>
#include <string>

#include "runtime/object/System.h"
#include "src/system/FixFont.h"
#include "tools/FixFontGlyphs.h"
#include "tools/FontWriter.h"

// The engine links into this program through the scene classes, and its
// overlay names the image that this program is about to write.
const unsigned char g_dxoFontAscii[] = {0};
const unsigned long g_dxoFontAsciiSize = 0;

namespace {

constexpr uint16_t kPageWidth = 256;
constexpr uint16_t kPageHeight = 128;
constexpr uint16_t kMargin = 2;
// Each glyph's box with its margin on every side.
constexpr int kCellWidth = fixfont::kWidth + 2 * kMargin;
constexpr int kCellHeight = fixfont::kHeight + 2 * kMargin;
constexpr int kCellsPerRow = kPageWidth / kCellWidth;
static_assert((fixfont::kGlyphCount + kCellsPerRow - 1) / kCellsPerRow * kCellHeight <= kPageHeight);

fontwriter::FontSpec fixFont() {
    fontwriter::FontSpec spec;
    spec.name = "fix_ascii";
    spec.comment = "debug overlay font, codes 0x20 to 0x7A";
    spec.point = 12;
    spec.max_ascent = 16;
    spec.max_descent = 0;
    spec.max_glyph_w = fixfont::kWidth;
    spec.max_glyph_h = fixfont::kHeight;
    spec.glyph_margin = kMargin;

    fontwriter::PageImage page;
    page.width = kPageWidth;
    page.height = kPageHeight;
    page.format = ddswriter::Format::A4R4G4B4;
    // Clear texels are white too, so that filtering at a glyph's edge only
    // fades its alpha.
    page.texels.assign(size_t{kPageWidth} * kPageHeight, 0x00FFFFFFu);

    for (int i = 0; i < fixfont::kGlyphCount; ++i) {
        const int x = i % kCellsPerRow * kCellWidth + kMargin;
        const int y = i / kCellsPerRow * kCellHeight + kMargin;
        for (int row = 0; row < fixfont::kHeight; ++row) {
            const char* bits = fixfont::kGlyphRows[i][row];
            for (int column = 0; column < fixfont::kWidth; ++column)
                if (bits[column] == '#') page.texels[size_t(y + row) * kPageWidth + size_t(x + column)] = 0xFFFFFFFFu;
        }
        fontwriter::GlyphSpec glyph;
        glyph.code = static_cast<uint16_t>(fixfont::kFirstCode + i);
        glyph.cell_inc_x = fixfont::kWidth;
        glyph.cell_inc_y = fixfont::kHeight;
        // Every glyph has its box, the blank included.
        glyph.page = 0;
        glyph.origin_x = 2;
        glyph.origin_y = 14;
        glyph.box_x1 = static_cast<uint16_t>(x);
        glyph.box_y1 = static_cast<uint16_t>(y);
        glyph.box_x2 = static_cast<uint16_t>(x + fixfont::kWidth);
        glyph.box_y2 = static_cast<uint16_t>(y + fixfont::kHeight);
        spec.glyphs.push_back(glyph);
    }
    spec.pages.push_back(std::move(page));
    return spec;
}

bool writeSource(const char* path, const fontwriter::Bytes& image) {
    std::string text =
        "// Written by gen_fix_font (tools/FixFontGenerator.cpp) at build time.\n"
        "#include \"src/system/FixFont.h\"\n\n"
        "const unsigned char g_dxoFontAscii[] = {";
    char number[16];
    for (size_t i = 0; i < image.size(); ++i) {
        std::snprintf(number, sizeof number, "%s%u,", i % 16 == 0 ? "\n    " : " ", image[i]);
        text += number;
    }
    text += "\n};\nconst unsigned long g_dxoFontAsciiSize = " + std::to_string(image.size()) + ";\n";
    return fontwriter::saveFile(path, fontwriter::Bytes(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_fix_font <output.cpp>\n");
        return 2;
    }
    pelorin::System::initializeSystem(0);
    const fontwriter::Bytes image = fontwriter::writeFont(fixFont(), "dxz");
    if (image.empty()) {
        std::fprintf(stderr, "gen_fix_font: the font could not be written\n");
        return 1;
    }
    const bool written = writeSource(argv[1], image);
    pelorin::System::terminateSystem();
    if (!written) {
        std::fprintf(stderr, "gen_fix_font: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
