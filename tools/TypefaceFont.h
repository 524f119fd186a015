// Font databases rendered from a real typeface with FreeType: each asked
// character's glyph anti-aliased into white texels with coverage as alpha
// on 512 x 512 pages, its metrics and the face's kerning pairs; a plain box
// for a character the face has no glyph for. The game's fonts are DejaVu
// Sans (Debian's fonts-dejavu-core) at the sizes its screens draw.
//
//     fontwriter::FontSpec spec;
//     if (typeface::render(typeface::kDejaVuSans, {"CattleyaM", 24, false}, typeface::gameCodes(), &spec))
//         fontwriter::saveFile("CattleyaM.dxz", fontwriter::writeFont(spec, "dxz"));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/FontWriter.h"

namespace typeface {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Style {
    const char* name;
    uint16_t pixels;   // the em size
    bool outline;      // a dark rim around every glyph
};

// The characters the game's texts use: ASCII, Latin-1, the full-width
// forms, the Japanese punctuation, kana and the marks of the name entry.
std::vector<uint16_t> gameCodes();

// The font of codes (ascending, each once, taken in that order) from the
// face at path; false when the face cannot be opened or a page runs out.
bool render(const std::string& path, const Style& style, const std::vector<uint16_t>& codes,
            fontwriter::FontSpec* out);

// The ten fonts the game loads ("./resource/font/<name>.dxz").
struct GameFont {
    Style style;
    const char* face;
};
const std::vector<GameFont>& gameFonts();

}  // namespace typeface
