// dalvent::Database: a bitmap font: its header (identification texts, flags,
// metrics, page geometry), its glyphs in ascending order of code, and its
// glyph pages. Loaded from "dxo" or "dxz" files or a memory block, accepted
// only with the id "DVFONTDB", and given a dense table from code to glyph.
//
//     dalvent::Database* font = dalvent::Database::createFromFile("font.dxz");
//     const dalvent::Glyph* g = font ? font->getGlyphByUNICODE(0x3042) : nullptr;
//     ...
//     font->destroy();
#pragma once

#include <cstdint>

#include "font/Glyph.h"
#include "font/TextureResource.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/String.h"

namespace dalvent {

class Database : public pelorin::Object {
    PELORIN_CLASS(dalvent, Database, pelorin::Object, id, platform, library, name, comment, flags, point, max_ascent,
                  max_descent, max_glyph_w, max_glyph_h, tex_page, tex_w, tex_h, tex_last_h, glyph_margin, glyph_cnt,
                  glyph, texture)

public:
    static constexpr const char* kID = "DVFONTDB";
    // flags: the glyphs carry kerning pairs.
    static constexpr uint32_t kFLAG_KERNING = 4;

    // The database with one reference for the caller, or null: no handler
    // for the extension, an unreadable or damaged file, a root of another
    // class or another id.
    static Database* createFromFile(const char* path);
    // The same from a file image in memory, read during the call only: a
    // plain chunk file or one compressed with LZW ("KQ", type byte 2).
    static Database* createFromMemory(const void* data, unsigned long length);

    // Builds the table from code to glyph over the first glyph_cnt glyphs;
    // both loaders call it.
    void createLookupTable();
    // Frees the table and gives back the caller's reference.
    void destroy();

    // Constant time: null for a code no glyph has.
    const Glyph* getGlyphByUNICODE(uint16_t code) const;
    // The glyph of the same character, by its Shift_JIS code.
    const Glyph* getGlyphBySJIS(uint16_t code) const;
    // The advance change for the pair; 0 without kFLAG_KERNING or a pair.
    int32_t getKerningAmount(uint16_t first, uint16_t second) const;

    uint16_t getFirstCode() const { return firstCode; }
    uint16_t getLastCode() const { return lastCode; }
    // Slots of the table: last code - first code + 1; 0 without a table.
    uint32_t getTableLength() const { return tableLength; }

    void preDestroy() override;

    pelorin::String id;
    pelorin::String platform;
    pelorin::String library;
    pelorin::String name;
    pelorin::String comment;
    uint32_t flags;
    uint16_t point;
    // Extents above and below the baseline, in texels.
    uint16_t max_ascent;
    uint16_t max_descent;
    uint16_t max_glyph_w;
    // The line height.
    uint16_t max_glyph_h;
    uint32_t tex_page;
    uint16_t tex_w;
    uint16_t tex_h;
    uint16_t tex_last_h;
    // Kept free around each glyph box on its page, in texels.
    uint16_t glyph_margin;
    uint16_t glyph_cnt;
    pelorin::ObjectVector<Glyph, true> glyph;
    // Only the first entry is used.
    pelorin::ObjectVector<TextureResource, true> texture;

private:
    void freeLookupTable();

    // Glyph number by code - firstCode.
    uint16_t* lookupTable = nullptr;
    uint16_t firstCode = 0;
    uint16_t lastCode = 0;
    // 32 bits: a font from 0 to 0xFFFF has 65536 slots.
    uint32_t tableLength = 0;
};

}  // namespace dalvent
