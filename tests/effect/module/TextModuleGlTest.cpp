// A text box module on the X display (label gl): it prints the integer the
// game bound to its trunk in a font whose "4" is red and whose "2" is
// green; the manager's primitive is drawn in the engine's window and its
// pixels read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "effect/module/vkm_text.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/RenderModel.h"
#include "tests/effect/module/TextModuleRig.h"
#include "tests/src/scene/TextGlFixture.h"

namespace {

using textgl::kSize;
using textgl::looksLike;
using textgl::Pixel;

// The text font with "4" on a red box and "2" on a green one.
fontwriter::FontSpec digitFont() {
    fontwriter::FontSpec spec = textfixture::textFont();
    fontwriter::PageImage& page = spec.pages[0];
    const struct {
        uint16_t code;
        uint16_t x;
        uint32_t texel;
    } digits[] = {{'4', 24, 0xFFFF0000u}, {'2', 40, 0xFF00FF00u}};
    for (const auto& d : digits) {
        for (fontwriter::GlyphSpec& g : spec.glyphs) {
            if (g.code != d.code) continue;
            g.box_x1 = d.x;
            g.box_x2 = static_cast<uint16_t>(d.x + 7);
        }
        for (int y = 4; y <= 19; ++y)
            for (int x = d.x; x <= d.x + 7; ++x) page.texels[y * 64 + x] = d.texel;
    }
    return spec;
}

class TextModuleGl : public textgl::TextWindow {};

TEST_F(TextModuleGl, ATextBoxPrintsTheBoundIntegerInItsFont) {
    textfixture::TextRig fonts(256, digitFont());
    ASSERT_TRUE(fonts.loaded);
    textmodulerig::TextLeaf leaf(fonts, {"$[0]"});
    textmodulerig::TextBoxBlock b;
    b.width = 60;
    b.height = 40;
    b.palette = {{255, 255, 255}};
    modulerig::Rig rig(b.param());
    _sFontDef::Variant bound[1];
    bound[0].value.s = 42;
    leaf.table->setUserData(&rig.trunk, bound, 1);
    auto m = leaf.make<_vkmTextBox>(rig);
    ASSERT_FALSE(m->IsFailed());

    IzMatrix at;
    IzMatrixUnit(&at);
    at[3] = 10.4f;
    at[7] = 10.6f;
    textmodulerig::drawAt(rig, *m, at);
    fonts.manager.draw();
    ASSERT_EQ(fonts.pass.ulPacketNumber, 1u);
    // Pixels in the shader constants, as the text front end's own test does.
    _sSerial::_sMatrix44 pixels = _sSerial::_sMatrix44::zero;
    pixels.m[0][0] = 2.0f / kSize;
    pixels.m[0][3] = -1.0f;
    pixels.m[1][1] = -2.0f / kSize;
    pixels.m[1][3] = 1.0f;
    pixels.m[2][2] = 2.0f;
    pixels.m[2][3] = -1.0f;
    pixels.m[3][3] = 1.0f;
    _sRenderModel::setMatrix(_sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit, pixels);
    fonts.pass.drawPrimitivePacket(fonts.pass.pPacketList[0]);
    glFinish();

    // The box at (10, 10): "4" covers x 11 to 18, "2" x 21 to 28, y 11 to 26.
    EXPECT_TRUE(looksLike(pixel(12, 12), {255, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(17, 25), {255, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(22, 12), {0, 255, 0}));
    EXPECT_TRUE(looksLike(pixel(27, 25), {0, 255, 0}));
    EXPECT_TRUE(looksLike(pixel(20, 15), {0, 0, 255}));
    EXPECT_TRUE(looksLike(pixel(32, 15), {0, 0, 255}));
    EXPECT_TRUE(looksLike(pixel(12, 30), {0, 0, 255}));
}

}  // namespace
