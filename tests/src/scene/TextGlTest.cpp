// Text on the X display (label gl): a glyph of a font the font writer made,
// with its drop shadow, registered with a manager in screen mode, queued by
// draw and drawn as the pass draws its primitive packets in the engine's
// window; its pixels read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/scene/Font.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/RenderModel.h"
#include "src/scene/Primitive.h"
#include "tests/src/scene/TextFixture.h"
#include "tests/src/scene/TextGlFixture.h"

namespace {

using textgl::kSize;
using textgl::looksLike;
using textgl::Pixel;

class TextGl : public textgl::TextWindow {};

TEST_F(TextGl, GlyphAndShadowPixels) {
    textfixture::TextRig rig;
    ASSERT_TRUE(rig.loaded);
    _sFont font(&rig.manager, 0, false);
    for (auto& c : font.color) c = _sSerial::_sColor8{0xFFFF0000u};
    font.bShadow = true;
    // The glyph's opaque texels land on x 11 to 18, y 11 to 26; the shadow's
    // two further right and down.
    EXPECT_EQ(font.putFormat(10, 10, "A"), 10.0f);
    rig.manager.draw();
    ASSERT_EQ(rig.pass.ulPacketNumber, 1u);
    // The pixel projection in the shader constants: the render state's
    // matrix setters load only GL's projection matrix so far.
    _sSerial::_sMatrix44 pixels = _sSerial::_sMatrix44::zero;
    pixels.m[0][0] = 2.0f / kSize;
    pixels.m[0][3] = -1.0f;
    pixels.m[1][1] = -2.0f / kSize;
    pixels.m[1][3] = 1.0f;
    pixels.m[2][2] = 2.0f;
    pixels.m[2][3] = -1.0f;
    pixels.m[3][3] = 1.0f;
    _sRenderModel::setMatrix(_sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit, pixels);
    rig.pass.drawPrimitivePacket(rig.pass.pPacketList[0]);
    glFinish();

    EXPECT_TRUE(looksLike(pixel(12, 12), {255, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(17, 25), {255, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(19, 24), {0, 0, 0}));  // shadow only
    EXPECT_TRUE(looksLike(pixel(15, 27), {0, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(20, 12), {0, 0, 255}));  // beside the glyph, above the shadow
    EXPECT_TRUE(looksLike(pixel(10, 20), {0, 0, 255}));  // the transparent border texel
    EXPECT_TRUE(looksLike(pixel(40, 40), {0, 0, 255}));
}

}  // namespace
