// Fonts for the text front end's tests and fuzz target, made with the font
// writer, loaded into a _sFontDatabase and served by a manager into a scene
// pass.
//
// The text font: every glyph advances 10 (scaled), the line is 20 high, and
// a glyph's quad starts at the pen: its top-left corner (top-right for a
// vertical glyph) is the pen position. Codes 0x20 to 0x7E and extraCodes()
// have glyphs on page 0 of a 64 x 64 page, except that "~" has no image.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/object/System.h"
#include "src/scene/Camera.h"
#include "src/scene/Font.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "tools/FontWriter.h"

namespace textfixture {

// Started once per process and left running: stopping it cannot be undone.
inline void startObjectSystem() {
    static bool started = false;
    if (!started) pelorin::System::initializeSystem(0);
    started = true;
}

inline const std::vector<uint16_t>& extraCodes() {
    static const std::vector<uint16_t> codes = {0x3001, 0x3002, 0x300C, 0x300D, 0x3042, 0x3044,
                                                0xFF11, 0xFF38, 0xFF39, 0xFF5B, 0xFF5D};
    return codes;
}

inline fontwriter::FontSpec textFont() {
    fontwriter::FontSpec spec;
    spec.name = "text";
    spec.point = 16;
    spec.max_ascent = 12;
    spec.max_descent = 8;
    spec.max_glyph_w = 10;
    spec.max_glyph_h = 20;
    spec.glyph_margin = 1;
    std::vector<uint16_t> codes;
    for (uint16_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
    codes.insert(codes.end(), extraCodes().begin(), extraCodes().end());
    for (uint16_t c : codes) {
        fontwriter::GlyphSpec g;
        g.code = c;
        g.cell_inc_x = 10;
        g.cell_inc_y = 20;
        g.page = c == '~' ? dalvent::Glyph::kNO_PAGE : 0;
        g.origin_x = 1;   // = margin: x starts at the pen
        g.origin_y = 11;  // = ascent - margin: y starts at the pen
        g.box_x1 = 8;
        g.box_y1 = 4;
        g.box_x2 = 15;
        g.box_y2 = 19;
        spec.glyphs.push_back(g);
    }
    fontwriter::PageImage page{64, 64, std::vector<uint32_t>(64 * 64, 0x00000000u)};
    // The glyph box (8, 4)-(15, 19) is opaque white.
    for (int y = 4; y <= 19; ++y)
        for (int x = 8; x <= 15; ++x) page.texels[y * 64 + x] = 0xFFFFFFFFu;
    spec.pages = {page};
    return spec;
}

// A font, a manager of capacity characters with the font in slot 0, a pass
// with a packet list and a camera, and the primitive work buffer. Needs the object
// system and the renderer's tables (_sScene::initialize).
struct TextRig {
    explicit TextRig(uint32_t capacity = 256, const fontwriter::FontSpec& spec = textFont()) {
        const fontwriter::Bytes file = fontwriter::writeFont(spec, "dxo");
        loaded = !file.empty() && db.createFromMemory(file.data(), file.size(), 0);
        _sPrimitive::initializeWorkBuffer(0x100000, 256);
        scenePacket::pPacketData = scenePacket::packet_list;
        pass.createPacketList(256);
        camera.fNear = 1.0f;
        camera.fFar = 1000.0f;
        pass.attachCamera(&camera);
        manager.initialize(1, capacity);
        manager.setDatabase(0, &db, &pass);
    }
    ~TextRig() {
        manager.terminate();
        pass.destroyPacketList();
        db.destroy();
        _sPrimitive::terminateWorkBuffer();
        _sPrimitive::resetCurrentState();
        scenePacket::pPacketData = scenePacket::packet_list;
    }
    TextRig(const TextRig&) = delete;
    TextRig& operator=(const TextRig&) = delete;

    const _sFontManager::Page& page(uint32_t i = 0) const { return manager.pSlot[0].pPage[i]; }

    bool loaded = false;
    _sFontDatabase db;
    _sFontManager manager;
    _sCamera camera;
    _sSceneManager pass;
};

}  // namespace textfixture
