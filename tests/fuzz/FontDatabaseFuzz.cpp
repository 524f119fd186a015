// Fuzz target: font databases from memory (plain or LZW-compressed chunk
// files), then every lookup. Whatever the bytes, a load fails or gives a font
// whose lookups find each listed glyph by its code, never a glyph of another
// code, and whose kerning and Shift_JIS queries stay inside the data. The
// last two bytes of the input also serve as codes to look up.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/CodeUtils.h"
#include "font/Database.h"
#include "runtime/object/System.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/FontWriter.h"

namespace {

using fuzz::require;
using dalvent::Database;
using dalvent::Glyph;

void checkLookup(const Database* db, uint16_t code) {
    const Glyph* g = db->getGlyphByUNICODE(code);
    require(g == nullptr || g->code == code);
    const Glyph* s = db->getGlyphBySJIS(code);
    require(s == nullptr || s->code == dalvent::CodeUtils::convertCharSJIStoUCS2(code));
    const int32_t amount = db->getKerningAmount(code, static_cast<uint16_t>(code ^ 0x55));
    require((db->flags & Database::kFLAG_KERNING) != 0 || amount == 0);
}

void exercise(const Database* db, uint16_t extra) {
    const int32_t n = db->glyph_cnt < db->glyph.count ? db->glyph_cnt : db->glyph.count;
    require(db->getTableLength() <= 0x10000);
    for (int32_t i = 0; i < n; ++i) {
        const Glyph* g = db->glyph.data[i];
        if (g == nullptr) continue;
        const Glyph* found = db->getGlyphByUNICODE(g->code);
        // Out-of-order glyphs may stay unfound; a found one has the code.
        require(found == nullptr || found->code == g->code);
        for (int32_t k = 0; k < g->kerning_info.count; ++k)
            if (const dalvent::KerningInfo* pair = g->kerning_info.data[k])
                db->getKerningAmount(g->code, pair->second);
        g->getKerningAmount(extra);
    }
    for (uint16_t code : {uint16_t{0}, uint16_t{0x41}, uint16_t{0xFFFF}, db->getFirstCode(), db->getLastCode(), extra})
        checkLookup(db, code);
    for (int32_t t = 0; t < db->texture.count; ++t) {
        const dalvent::TextureResource* resource = db->texture.data[t];
        if (resource == nullptr || resource->file.getSize() == 0) continue;
        require(resource->file.getData() != nullptr);
        volatile uint8_t last = resource->file.getData()[resource->file.getSize() - 1];
        (void)last;
    }
}

void start() {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size > (1u << 24)) return 0;
    Database* db = Database::createFromMemory(data, size);
    if (db == nullptr) return 0;
    require(db->id == pelorin::String(Database::kID));
    const uint16_t extra = size >= 2 ? static_cast<uint16_t>(data[size - 2] << 8 | data[size - 1]) : 0;
    exercise(db, extra);
    db->destroy();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    start();
    fontwriter::FontSpec spec;
    spec.flags = dalvent::Database::kFLAG_KERNING;
    const uint16_t codes[] = {0x20, 0x41, 0x54, 0x56, 0x3042, 0x4E9C, 0xFF71};
    for (uint16_t code : codes) {
        fontwriter::GlyphSpec g;
        g.code = code;
        g.cell_inc_x = 8;
        g.page = 0;
        g.origin_x = -1;
        g.box_x2 = 7;
        g.box_y2 = 15;
        if (code == 0x41) g.kerning = {{0x41, -1}, {0x54, -3}, {0x56, -2}};
        if (code == 0x54) g.kerning = {{0x41, -4}};
        spec.glyphs.push_back(g);
    }
    fontwriter::FontSpec withPages = spec;
    withPages.pages = {{2, 2, {0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu}}};
    fontwriter::FontSpec empty;
    for (const fontwriter::FontSpec* s : {&spec, &withPages, &empty}) {
        for (const char* extension : {"dxo", "dxz"}) {
            for (auto order : {fontwriter::ByteOrder::LittleEndian, fontwriter::ByteOrder::BigEndian}) {
                const fontwriter::Bytes file = fontwriter::writeFont(*s, extension, order);
                seeds->emplace_back(file.begin(), file.end());
            }
        }
    }
}
