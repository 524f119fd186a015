// Writes font databases: a dalvent::Database built from a description of the
// font (header texts and metrics, glyphs with their kerning pairs, glyph page
// images) and its file in the object system's chunk format, plain ("dxo") or
// LZW-compressed ("dxz"), in either byte order. The page images become one
// scene file with a texture a page (DDS images), as the font's
// texture resource. For the tools that make fonts and for tests.
//
//     fontwriter::FontSpec spec;
//     spec.glyphs.push_back({.code = 'A', .cell_inc_x = 8});
//     fontwriter::Bytes file = fontwriter::writeFont(spec, "dxz");
//
// Everything here needs the object system running (pelorin::System) with the
// font library and, for page images, the scene library registered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font/Database.h"
#include "font/Glyph.h"
#include "tools/DdsWriter.h"

namespace fontwriter {

using Bytes = std::vector<uint8_t>;

struct Kerning {
    uint16_t second = 0;
    int32_t amount = 0;
};

// The stored fields of one dalvent::Glyph; kerning_info_cnt is the number of
// pairs unless given.
struct GlyphSpec {
    uint16_t code = 0;
    uint16_t cell_inc_x = 0;
    uint16_t cell_inc_y = 0;
    uint16_t page = dalvent::Glyph::kNO_PAGE;
    int16_t origin_x = 0;
    int16_t origin_y = 0;
    uint16_t box_x1 = 0;
    uint16_t box_y1 = 0;
    uint16_t box_x2 = 0;
    uint16_t box_y2 = 0;
    std::vector<Kerning> kerning;
    std::optional<uint16_t> kerning_info_cnt;
};

// One glyph page: width × height texels 0xAARRGGBB, rows from the top,
// stored in the DDS format given (texture format 1, or 2 for A4R4G4B4).
struct PageImage {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> texels;
    ddswriter::Format format = ddswriter::Format::A8R8G8B8;
};

// The stored fields of one dalvent::Database. The glyphs are stored in the
// order given; glyph_cnt is their number unless given. The page geometry
// (tex_page, tex_w, tex_h, tex_last_h) comes from the pages. The one texture
// resource holds pageFile when it is not empty, else the scene file made of
// pages; there is none when both are empty.
struct FontSpec {
    std::string id = dalvent::Database::kID;
    std::string platform = "PC";
    std::string library = "dalvent";
    std::string name = "font";
    std::string comment;
    uint32_t flags = 0;
    uint16_t point = 0;
    uint16_t max_ascent = 0;
    uint16_t max_descent = 0;
    uint16_t max_glyph_w = 0;
    uint16_t max_glyph_h = 0;
    uint16_t glyph_margin = 0;
    std::vector<GlyphSpec> glyphs;
    std::optional<uint16_t> glyph_cnt;
    std::vector<PageImage> pages;
    Bytes pageFile;
};

enum class ByteOrder { LittleEndian, BigEndian };

// The database with one reference for the caller; null when the font
// library's classes are not registered or memory ran out.
dalvent::Database* build(const FontSpec& spec);

// The scene file ("qfo", version 0x04112904, platform 1) whose textures
// "page0", "page1" ... hold the pages; empty when it cannot be made.
Bytes writePages(const std::vector<PageImage>& pages);

// The page's DDS image (no mipmaps).
Bytes writeDds(const PageImage& page);

// The database's file: extension "dxo" (plain) or "dxz" (LZW). Empty when
// writing fails or the extension has no handler.
Bytes write(dalvent::Database* db, const char* extension, ByteOrder order = ByteOrder::LittleEndian);

// build, then write.
Bytes writeFont(const FontSpec& spec, const char* extension, ByteOrder order = ByteOrder::LittleEndian);

// False when the file cannot be written whole.
bool saveFile(const char* path, const Bytes& bytes);

}  // namespace fontwriter
