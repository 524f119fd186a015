// The text modules: what they register with the font manager (characters,
// quads at their pen positions, corner colours), the palettes the leaf
// colour rebuilds, box and glyph scales from the draw matrix, alignment,
// encodings, the variants bound by the game or copied from the table, the
// text resource check, and the module table's text rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "effect/module/vkm_text.h"
#include "effect/module/vkm_text_table.h"
#include "effect/runtime/vkk_mom_server.h"
#include "tests/effect/module/TextModuleRig.h"

using modulerig::Rig;
using textmodulerig::drawAt;
using textmodulerig::FontSetBlock;
using textmodulerig::Rgb;
using textmodulerig::TextBoxBlock;
using textmodulerig::TextLeaf;

namespace {

// What the manager holds: the characters, and per quad its top-left
// vertex's position and colour (0xAARRGGBB).
struct Drawn {
    // As long as the manager's write pointer has moved, so a terminating NUL counts as a
    // character: the font set registers one after its text, a text box does not.
    std::u16string text;
    std::vector<float> x, y;
    std::vector<uint32_t> argb;
};

// The vertex holds its colour as bytes in the order red, green, blue, alpha, so the copy goes byte
// by byte and is then repacked. Bytes 10 20 30 7F give 0x7F102030, the form the expected values
// use.
uint32_t argbOf(const _sSerial::_sVertexPCT& v) {
    uint8_t b[4];
    std::memcpy(b, &v.color, 4);
    return uint32_t{b[3]} << 24 | uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
}

// Elements 3, 7 and 11 hold the translation and 0, 5 and 10 the scale. The scale does not multiply
// the translation, so a test reads its position back as it passed it in.
IzMatrix translated(float x, float y, float z, float scale = 1.0f) {
    IzMatrix m;
    IzMatrixUnit(&m);
    m[0] = m[5] = m[10] = scale;
    m[3] = x;
    m[7] = y;
    m[11] = z;
    return m;
}

class TextModules : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists, so the object system is up by the time
    // the fonts member is constructed.
    static void SetUpTestSuite() {
        textfixture::startObjectSystem();
        _sScene::initialize();
    }
    // The encoding and the palette size are static, shared by all the modules in the process, so
    // each test starts from UTF-8 and a size of 2. Expected values below, such as the white
    // entries from 2 on, rest on that size.
    void SetUp() override {
        ASSERT_TRUE(fonts.loaded);
        _sFont::_idEncoding = _sFont::kENCODING_UTF8;
        _vkmTextBox::setColorPalleteMax(2);
    }
    // Runs after a failed assertion too, so a test that stops with another encoding or a palette
    // size of 4 or 16 does not pass it on.
    void TearDown() override {
        _sFont::_idEncoding = _sFont::kENCODING_UTF8;
        _vkmTextBox::setColorPalleteMax(2);
    }

    // The characters and quads registered since the last call.
    Drawn take() {
        Drawn d;
        _sFontManager& m = fonts.manager;
        // The length is the distance from the buffer's start to the write pointer, in 16-bit
        // characters.
        d.text.assign(reinterpret_cast<const char16_t*>(m.pBuffer), m.pWrite - m.pBuffer);
        const _sFontManager::Page& page = fonts.page();
        for (uint32_t q = 0; q < page.ulQuadNumber; ++q) {
            // A quad takes six vertices, and the second of them is its top-left corner: quad 0 is
            // read at index 1, quad 1 at index 7.
            const _sSerial::_sVertexPCT& tl = page.pVertex[q * 6 + 1];
            d.x.push_back(tl.position.x);
            d.y.push_back(tl.position.y);
            d.argb.push_back(argbOf(tl));
        }
        // Both counts and the write pointer go back together. With one of them left, the next call
        // would return old quads or old characters along with the new ones.
        m.pSlot[0].pPage[0].ulQuadNumber = 0;
        m.ulCharacterNumber = 0;
        m.pWrite = m.pBuffer;
        return d;
    }

    // Built anew for each test. The TextLeaf objects hand its manager to their environment by
    // address, and as locals of the test body they are gone before it is.
    textfixture::TextRig fonts;
};

// ---- colours ---------------------------------------------------------------------------------------

TEST(TextColours, LeafColourBytesAreTruncatedAndClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        HyColorReal c;
        uint32_t want;
    } cases[] = {
        {{1, 1, 1, 1}, 0xFFFFFFFFu},
        {{0.5f, 0.2f, 0.0f, 0.999f}, 0xFE7F3300u},
        {{2.0f, -1.0f, nan, 1e30f}, 0x00FF0000u},  // out of range above saturates, NaN and overflow are 0
    };
    // Second row: 0.5 x 255 is 127.5, cut to 0x7F; 0.2 gives 51, or 0x33; the alpha 0.999 gives
    // 254.7, cut to 0xFE. Rounding would have made the first 0x80 and the last 0xFF.
    for (const auto& c : cases) EXPECT_EQ(VkmLeafColor(c.c), c.want) << std::hex << c.want;
    EXPECT_EQ(VkmAlphaByte(0.5f), 127);
    // The block's alpha wraps where the leaf's colour saturates: 2.0 is 0xFF as a leaf channel but
    // 0xFE here.
    EXPECT_EQ(VkmAlphaByte(2.0f), 0xFE);  // 510: the low byte
    EXPECT_EQ(VkmAlphaByte(nan), 0);
    // Each channel is cut to its low byte before packing, so 0x1FF does not spill into the alpha
    // byte, and 0x334 leaves 0x34.
    EXPECT_EQ(VkmPackColor(0x80, {0x1FF, 0x12, 0x334}), 0x80FF1234u);
}

TEST(TextColours, BlendModes) {
    // Alpha C0, red 80, green 60, blue 40. In mode 0 each channel is scaled by the leaf's own
    // channel: C0 x FF >> 8 is BF. In mode 1 the leaf 0x0FFF10FF is first masked with its alpha
    // 0F, giving 0F, 00 and 0F, which are added to 80, 60 and 40. In mode 2 the mask F0 turns 12,
    // 34, 56 into 10, 30, 50. Modes 1 and 2 keep the base's alpha, and a mode outside 0 to 2
    // returns the base as it is.
    const uint32_t base = 0xC0806040u;
    const struct {
        int32_t mode;
        uint32_t leaf;
        uint32_t want;
    } cases[] = {
        {0, 0xFFFFFFFFu, 0xBF7F5F3Fu},  // (b x 255) >> 8
        {0, 0x7FFFFFFFu, 0x5F7F5F3Fu},  // half alpha: (a x 127) >> 8
        {1, 0xFFFFFFFFu, 0xC0FFFFFFu},  // add: white, alpha kept
        {1, 0x0FFF10FFu, 0xC08F604Fu},  // add what the alpha byte lets through
        {2, 0xF0123456u, 0xC0103050u},  // select the alpha byte's bits from the leaf
        {3, 0x00000000u, base},
        {-1, 0x00000000u, base},
    };
    for (const auto& c : cases) EXPECT_EQ(VkmBlendColor(base, c.leaf, c.mode), c.want) << c.mode << " " << std::hex << c.leaf;
}

// ---- the font set ----------------------------------------------------------------------------------

TEST_F(TextModules, FontSetPrintsOneLineAtTheDrawPosition) {
    TextLeaf leaf(fonts);
    FontSetBlock b;
    b.offsetX = 2;
    b.offsetY = 3;
    b.offsetZ = 1.0f;
    // 0.5 x 255 is cut to 0x7F, the alpha byte of all four corners below.
    b.alpha = 0.5f;
    b.scaleX = 1.0f;
    b.scaleY = 2.0f;
    b.corners[0] = {0x10, 0x20, 0x30};
    b.corners[1] = {0x40, 0x50, 0x60};
    b.corners[2] = {0x70, 0x80, 0x90};
    b.corners[3] = {0x1A0, 0xB0, 0xC0};  // only the low byte
    Rig rig(b.param());
    auto m = leaf.make<_vkmFontSet>(rig);
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(m->GetId(), 1000u);
    EXPECT_EQ(m->font.pFontManager, &fonts.manager);
    EXPECT_EQ(m->font.ulDatabaseIndex, 0u);
    const uint32_t want[4] = {0x7F102030u, 0x7F405060u, 0x7F708090u, 0x7FA0B0C0u};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m->font.color[k].argb, want[k]) << k;

    // The matrix scale 3 multiplies the block's scales 1 and 2 into 3 and 6, but not the offsets:
    // x is 10.9 and 2 cut to 12. Cutting goes toward zero: y is -4.2 and 3, giving -1, where
    // rounding down would give -2. Depth is the plain sum, 5 + 1.
    drawAt(rig, *m, translated(10.9f, -4.2f, 5.0f, 3.0f));
    EXPECT_NE(m->status & _vkkBase::kSTATUS_STARTED, 0u);
    EXPECT_NE(m->callState & _vkkMomBase::kCALL_DRAWS, 0u);
    EXPECT_EQ(m->font.fScaleX, 3.0f);
    EXPECT_EQ(m->font.fScaleY, 6.0f);
    EXPECT_EQ(m->font.fX, 12.0f);
    EXPECT_EQ(m->font.fY, -1.0f);
    EXPECT_EQ(m->font.fZ, 6.0f);
    const Drawn d = take();
    // Three characters but two quads: the terminator is registered as text and draws nothing.
    EXPECT_EQ(d.text, std::u16string(u"AB") + u'\0');
    ASSERT_EQ(d.x.size(), 2u);
    EXPECT_EQ(d.x[0], 12.0f);
    EXPECT_EQ(d.x[1], 42.0f);  // advance 10 x 3
    EXPECT_EQ(d.argb[0], 0x7F102030u);
}

TEST_F(TextModules, FontSetConvertsByTheGlobalEncodingAndDrawsInTheManagersSpace) {
    const struct {
        uint32_t encoding;
        const char* text;
        std::u16string want;
    } cases[] = {
        {_sFont::kENCODING_UTF8, "\xE3\x81\x82" "A", u"\u3042A"},
        {_sFont::kENCODING_SJIS, "\x82\xA0" "A", u"\u3042A"},
        {_sFont::kENCODING_EUC, "\xA4\xA2" "A", u"\u3042A"},
        {7, "A", u""},  // no such encoding: nothing
        {_sFont::kENCODING_UTF8, "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        // Set before the leaf, the module and the draw, so all the steps of a case run under the
        // same encoding. The first three byte strings are the same two characters, hence the same
        // expected text.
        _sFont::_idEncoding = c.encoding;
        TextLeaf leaf(fonts, {c.text});
        Rig rig(FontSetBlock().param());
        auto m = leaf.make<_vkmFontSet>(rig);
        drawAt(rig, *m, translated(50, 60, 0));
        const Drawn d = take();
        // An empty result carries no terminator either: with nothing to print, nothing at all is
        // registered.
        EXPECT_EQ(d.text, c.want.empty() ? c.want : c.want + u'\0');
        EXPECT_EQ(d.x.size(), c.want.size());
    }
    // In world space the glyph hangs below the pen: y grows upward.
    TextLeaf leaf(fonts);
    Rig rig(FontSetBlock().param());
    auto m = leaf.make<_vkmFontSet>(rig);
    // Kind 0 places the glyphs in world space. The kind is put back to 1 right after the draw; the
    // vertices already written keep their world positions.
    fonts.manager.ulTransformKind = 0;
    drawAt(rig, *m, translated(50, 60, 0));
    fonts.manager.ulTransformKind = 1;
    const _sSerial::_sVertexPCT* v = fonts.page().pVertex;
    // Two quads only because the last take() in the loop emptied the page; otherwise the vertices
    // read below could belong to an earlier case.
    ASSERT_EQ(fonts.page().ulQuadNumber, 2u);
    EXPECT_LT(v[2].position.y, v[1].position.y);
    take();
}

TEST_F(TextModules, AFontSetWithoutItsTextNeverDraws) {
    const struct {
        int32_t index;
        bool textLeaf;
        bool ownResource;
    } cases[] = {
        {1, true, true},    // index equal to the count
        {-1, true, true},
        {0, false, true},   // not a text leaf
        {0, true, false},   // a text resource the data instance does not hold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TextLeaf leaf(fonts);
        FontSetBlock b;
        b.text = c.index;
        Rig rig(b.param());
        // Attached by hand and not through make(), which would attach again and overwrite the
        // object type and the resource changed below.
        leaf.attach(rig);
        // Wraps the same table as the leaf's own resource, so its text could be found; what
        // differs is the object, and the module is refused because of that.
        HyDalventFont stray(leaf.table);
        if (!c.textLeaf) rig.leaf.objectType = 4;
        if (!c.ownResource) rig.leaf.resource = &stray;
        std::unique_ptr<_vkkMomBase> m(_vkmFontSet::SetUp(&rig.trunk, &rig.branch, &rig.leaf));
        EXPECT_TRUE(m->IsFailed());
        drawAt(rig, *m, translated(10, 10, 0));
        // Resetting the state does not clear this failure: it was found at construction, and the
        // second draw must stay as empty as the first.
        m->initializeState(0.0f);
        EXPECT_TRUE(m->IsFailed());
        drawAt(rig, *m, translated(10, 10, 0));
        // Read once after both draws, so it covers the one before the reset and the one after it.
        EXPECT_EQ(take().text, u"");
    }
}

// ---- the text boxes --------------------------------------------------------------------------------

TEST_F(TextModules, TextBoxPlacementAndScaleFollowTheDrawMatrix) {
    TextLeaf leaf(fonts, {"A"});
    const struct {
        int32_t align;
        IzMatrix m;
        float x, y, width, height, scale;
    } cases[] = {
        {4, translated(320.7f, 240.2f, 0), 270, 260, 100, 40, 1},
        {0, translated(320.7f, 240.2f, 0), 320, 240, 100, 40, 1},
        {8, translated(320.7f, 240.2f, 0), 220, 280, 100, 40, 1},
        {9, translated(320.7f, 240.2f, 0), 320, 240, 100, 40, 1},  // outside 0 to 8: not moved
        {0, translated(-3.5f, 7, 0, 2), -3, 7, 200, 80, 2},
    };
    // The position is cut to whole units first, then moved by the scaled size. Alignment 4 with a
    // box of 100 by 40 goes half a width left and half a height down: 320 - 50 is 270 and 240 + 20
    // is 260. Alignment 8 moves by the full size, to 220 and 280. In the last case -3.5 is cut to
    // -3 and the scale 2 doubles the box to 200 by 80.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        TextBoxBlock b;
        b.align = c.align;
        b.width = 100;
        b.height = 40;
        b.offsetZ = 2.0f;
        Rig rig(b.param());
        auto m = leaf.make<_vkmTextBox>(rig);
        ASSERT_FALSE(m->IsFailed());
        drawAt(rig, *m, c.m);
        EXPECT_EQ(m->box.fX, c.x);
        EXPECT_EQ(m->box.fY, c.y);
        EXPECT_EQ(m->box.fZ, 2.0f);
        EXPECT_EQ(m->box.fWidth, c.width);
        EXPECT_EQ(m->box.fHeight, c.height);
        EXPECT_EQ(m->box.fScaleX, c.scale);
        EXPECT_EQ(m->box.fScaleY, c.scale);
        EXPECT_EQ(take().text, std::u16string(u"A"));
    }
}

TEST_F(TextModules, TextBoxSettingsComeFromItsBlock) {
    TextLeaf leaf(fonts);
    TextBoxBlock b;
    b.slot = 3;
    b.vertical = 1;
    b.shadow = 1;
    b.kinsoku = 1;
    b.align = 5;
    b.lineSpacing = 4.0f;
    b.charSpacing = -2.0f;
    Rig rig(b.param());
    auto m = leaf.make<_vkmTextBox>(rig);
    EXPECT_EQ(m->GetId(), 1001u);
    EXPECT_EQ(m->box.ulDatabaseIndex, 3u);
    EXPECT_TRUE(m->box.bVertical);
    EXPECT_TRUE(m->box.bShadow);
    EXPECT_TRUE(m->box.bKinsoku);
    EXPECT_EQ(m->box.ulAlign, 5u);
    EXPECT_EQ(m->box.fSpaceY, 4.0f);
    EXPECT_EQ(m->box.fSpaceX, -2.0f);

    // Only the value 1 switches these flags on; 2 leaves them off, so they are not tested as zero
    // or non-zero.
    b.vertical = 2;
    b.shadow = 2;
    b.kinsoku = 2;
    Rig other(b.param());
    auto n = leaf.make<_vkmTextBox>(other);
    EXPECT_FALSE(n->box.bVertical);
    EXPECT_FALSE(n->box.bShadow);
    EXPECT_FALSE(n->box.bKinsoku);
}

TEST_F(TextModules, TextIndicesOutsideTheTableNeverDraw) {
    TextLeaf leaf(fonts, {"A", "B", "C"});
    const struct {
        int32_t index;
        const char16_t* want;
    } cases[] = {{-1, u""}, {3, u""}, {2, u"C"}};
    for (bool easy : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.index);
            TextBoxBlock b;
            b.text = c.index;
            Rig rig(easy ? b.easyParam() : b.param());
            // Both arms are turned into a pointer to the base class, since the conditional needs
            // one common type.
            std::unique_ptr<_vkmTextBox> m = easy ? std::unique_ptr<_vkmTextBox>(leaf.make<_vkmTextBoxEasy>(rig))
                                                  : leaf.make<_vkmTextBox>(rig);
            EXPECT_EQ(m->IsFailed(), c.want[0] == 0);
            drawAt(rig, *m, translated(0, 0, 0));
            m->initializeState(0.0f);
            drawAt(rig, *m, translated(0, 0, 0));
            const Drawn d = take();
            // One draw before the reset and one after: a valid index prints its text twice, "CC",
            // and an index outside the table prints nothing either time.
            EXPECT_EQ(d.text, std::u16string(c.want) + std::u16string(c.want));
        }
    }
}

TEST_F(TextModules, TextBoxPaletteAtConstructionAndItsRebuilds) {
    TextLeaf leaf(fonts);
    TextBoxBlock b;
    // Goes into the palette's alpha bytes at construction as 0x7F, also for the white entries that
    // have no data.
    b.alpha = 0.5f;
    b.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    Rig rig(b.param());
    auto m = leaf.make<_vkmTextBox>(rig);
    // _colorPalleteMax 2: entries 2 to 15 white with the block's alpha.
    EXPECT_EQ(m->box.colorTable[0][0].argb, 0x7F010203u);
    EXPECT_EQ(m->box.colorTable[1][3].argb, 0x7F040506u);
    for (uint32_t i = 2; i < 16; ++i) EXPECT_EQ(m->box.colorTable[i][2].argb, 0x7FFFFFFFu) << i;

    // Opaque white from the start: no rebuild.
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(m->box.colorTable[0][0].argb, 0x7F010203u);
    // The glyph's top-left vertex takes corner 0 of palette entry 0, so the quads show whether a
    // rebuild reached the drawing.
    EXPECT_EQ(take().argb.at(0), 0x7F010203u);

    // A new leaf colour rebuilds entries 0 and 1 only (blend mode 0).
    rig.leaf.subColor = {1.0f, 1.0f, 1.0f, 0.5f};
    // The leaf's alpha 0.5 is 0x7F, and 7F x 7F >> 8 is 3F. The white channels still lower each
    // colour by one, as (3 x 255) >> 8 is 2, so 01 02 03 becomes 00 01 02.
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(m->box.colorTable[0][1].argb, 0x3F000102u);
    EXPECT_EQ(m->box.colorTable[1][0].argb, 0x3F030405u);
    EXPECT_EQ(m->box.colorTable[2][0].argb, 0x7FFFFFFFu);
    EXPECT_EQ(take().argb.at(0), 0x3F000102u);
    // The colour kept for the next draw to compare with; a draw rebuilds only when the leaf's
    // colour differs from it.
    EXPECT_EQ(m->lastLeafColor, 0x7FFFFFFFu);

    // White again after another colour: each byte (b x 255) >> 8.
    rig.leaf.subColor = {1.0f, 1.0f, 1.0f, 1.0f};
    // The rebuild starts from the block's colours, not from the last result: 7F x FF >> 8 is 7E,
    // while starting from 3F would give 3E. It also does not return to the 0x7F010203 of
    // construction, because white is multiplied in like any other colour.
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(m->box.colorTable[0][0].argb, 0x7E000102u);
    take();
}

TEST_F(TextModules, AddBlendTurnsTheRebuiltEntriesWhiteOnlyAfterAChange) {
    TextLeaf leaf(fonts);
    TextBoxBlock b;
    b.blend = 1;
    b.palette = {{1, 2, 3}, {4, 5, 6}};
    Rig rig(b.param());
    auto m = leaf.make<_vkmTextBox>(rig);
    // The leaf is white, which is also the colour the module starts with, so the add is skipped
    // and the block's colours show unchanged.
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(m->box.colorTable[0][0].argb, 0xFF010203u);
    // Opaque black differs from the last colour and forces a rebuild, but adds zero to each
    // channel. It is needed so that the white that follows counts as a change.
    rig.leaf.subColor = {0.0f, 0.0f, 0.0f, 1.0f};
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(m->box.colorTable[0][0].argb, 0xFF010203u);
    rig.leaf.subColor = {1.0f, 1.0f, 1.0f, 1.0f};
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(m->box.colorTable[0][0].argb, 0xFFFFFFFFu);
    EXPECT_EQ(m->box.colorTable[1][3].argb, 0xFFFFFFFFu);
    take();
}

TEST_F(TextModules, EasyPaletteTakesItsListsCount) {
    TextLeaf leaf(fonts);
    TextBoxBlock b;
    b.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    Rig rig(b.easyParam());
    auto m = leaf.make<_vkmTextBoxEasy>(rig);
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(m->GetId(), 1002u);
    // The third entry comes from the data although the palette size is 2: this form goes by its
    // list's count, where the plain text box would have left it white.
    EXPECT_EQ(m->box.colorTable[2][3].argb, 0xFF070809u);
    for (uint32_t i = 3; i < 16; ++i) EXPECT_EQ(m->box.colorTable[i][0].argb, 0xFFFFFFFFu) << i;

    // Rebuilds max(_colorPalleteMax, count) entries: 0 to 2, then 0 to 3.
    rig.leaf.subColor = {0.5f, 1.0f, 1.0f, 1.0f};
    drawAt(rig, *m, translated(0, 0, 0));
    // The leaf is now FF 7F FF FF. Alpha FF x FF >> 8 is FE, red 7 x 7F >> 8 is 3, and green and
    // blue drop by one to 7 and 8.
    EXPECT_EQ(m->box.colorTable[2][0].argb, 0xFE030708u);
    EXPECT_EQ(m->box.colorTable[3][0].argb, 0xFFFFFFFFu);
    _vkmTextBox::setColorPalleteMax(4);
    // The colour must change along with the size, since the larger size takes effect only when a
    // rebuild runs. Entry 3 was white, so its green becomes FF x 7F >> 8, or 7E, and the rest FE.
    rig.leaf.subColor = {1.0f, 0.5f, 1.0f, 1.0f};
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(m->box.colorTable[3][0].argb, 0xFEFE7EFEu);
    EXPECT_EQ(m->box.colorTable[4][0].argb, 0xFFFFFFFFu);
    take();
}

TEST_F(TextModules, PaletteSizeIsAtMostSixteen) {
    EXPECT_EQ(_vkmTextBox::getColorPalleteMax(), 2);
    // Values above the 16 entries of the colour table are cut to 16. It is set before the module
    // is made because the constructor reads it to decide how many entries to take from the data.
    _vkmTextBox::setColorPalleteMax(20);
    EXPECT_EQ(_vkmTextBox::getColorPalleteMax(), 16);
    // Every entry from the data.
    TextLeaf leaf(fonts);
    TextBoxBlock b;
    for (uint32_t i = 0; i < 16; ++i) b.palette.push_back({i, i, i});
    Rig rig(b.param());
    auto m = leaf.make<_vkmTextBox>(rig);
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(m->box.colorTable[15][0].argb, 0xFF0F0F0Fu);
}

TEST_F(TextModules, PaletteDataOutsideTheBlockFailsTheModule) {
    TextLeaf leaf(fonts);
    // Where a palette pointer, or the data it holds, lies at the block's
    // last word, the module fails; a null pointer is white.
    const struct {
        bool easy;
        uint32_t at;  // the pointer's offset in the block
        bool null;
    } cases[] = {{false, 72, true}, {false, 72, false}, {true, 68, true}, {true, 68, false}};
    // The head is 17 words, 68 bytes. The plain box's pointers start there, so 72 is the pointer
    // of entry 1; the easy form has its single pointer at 68.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.easy << " " << c.null);
        TextBoxBlock b;
        b.palette = {{1, 2, 3}, {4, 5, 6}};
        Rig rig(c.easy ? b.easyParam() : b.param());
        const uint32_t& momAt = rig.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
        const uint32_t param = rig.block.get32(momAt + offsetof(_vkdMomParam, param));
        // Patched before the module is made, as the palette is read at construction. The block's
        // last word is itself inside the data, but a list there would run past the end. Zero
        // stands for no list.
        rig.block.put32(param + c.at, c.null ? 0 : rig.block.size() - 4);
        std::unique_ptr<_vkmTextBox> m = c.easy ? std::unique_ptr<_vkmTextBox>(leaf.make<_vkmTextBoxEasy>(rig))
                                                : leaf.make<_vkmTextBox>(rig);
        EXPECT_EQ(m->IsFailed(), !c.null);
        if (c.null) {
            EXPECT_EQ(m->box.colorTable[1][0].argb, 0xFFFFFFFFu);
        }
    }
    // A font set's corner list likewise.
    for (bool null : {true, false}) {
        Rig rig(FontSetBlock().param());
        const uint32_t& momAt = rig.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
        const uint32_t param = rig.block.get32(momAt + offsetof(_vkdMomParam, param));
        // The font set's head is 8 words, 32 bytes, and 8 more skip two corner pointers, so this
        // is corner 2, the one checked below.
        rig.block.put32(param + 32 + 8, null ? 0 : rig.block.size() - 4);
        auto m = leaf.make<_vkmFontSet>(rig);
        EXPECT_EQ(m->IsFailed(), !null);
        // White in both cases: a corner that cannot be read keeps the default even though the
        // module has failed.
        EXPECT_EQ(m->font.color[2].argb, 0xFFFFFFFFu);
    }
}

TEST_F(TextModules, VariantsBoundByTheGameOrCopiedFromTheTable) {
    TextLeaf leaf(fonts, {"$[0]/$[1]"});
    leaf.table->setDefaultDataVectorSize(2);
    dalvent_text_table_pelorin::DefaultData d;
    d.variant.type = _sFontDef::kTYPE_STRING;
    d.variant.value.str = "xy";
    // The table copies the record, so the same local is changed and used again for the next entry.
    leaf.table->setDefaultData(0, d);
    d.variant.type = _sFontDef::kTYPE_FLOAT;
    d.variant.value.f = 1.5f;
    leaf.table->setDefaultData(1, d);

    Rig rig(TextBoxBlock().param());
    {
        auto m = leaf.make<_vkmTextBox>(rig);
        ASSERT_NE(m->ownedVariants, nullptr);
        // Without a binding the module makes its own array of variants from the table's defaults
        // and points the box at it.
        EXPECT_EQ(m->box.pVariant, m->ownedVariants);
        EXPECT_EQ(m->box.ulVariantNumber, 2u);
        // A string value stays the table's.
        EXPECT_EQ(m->ownedVariants[0].value.str, leaf.table->_vecDefaultData.data[0].variant.value.str);
        EXPECT_EQ(m->ownedVariants[1].type, _sFontDef::kTYPE_FLOAT);
        drawAt(rig, *m, translated(0, 0, 0));
        EXPECT_EQ(take().text, std::u16string(u"xy/1.500000"));
    }

    _sFontDef::Variant bound[1];
    bound[0].value.s = 42;
    _vkkTrunkStatus otherTrunk{};
    // A null array with a count of 5 would show at once if it were picked by mistake. The lookup
    // goes by the trunk's address.
    leaf.table->setUserData(&otherTrunk, nullptr, 5);
    {
        // Another trunk's binding is not this one's.
        auto m = leaf.make<_vkmTextBox>(rig);
        EXPECT_NE(m->ownedVariants, nullptr);
    }
    leaf.table->setUserData(&rig.trunk, bound, 1);
    auto m = leaf.make<_vkmTextBox>(rig);
    // A bound array stays the game's: the module copies nothing and the box points straight at it,
    // so the array must live as long as the module draws.
    EXPECT_EQ(m->ownedVariants, nullptr);
    EXPECT_EQ(m->box.pVariant, bound);
    EXPECT_EQ(m->box.ulVariantNumber, 1u);
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(take().text, std::u16string(u"42/42"));  // past the count: the last one
    // A binding made after construction is not seen.
    leaf.table->removeUserData(&rig.trunk);
    // The module took the pointer when it was made and does not look the binding up again, so
    // removing it changes nothing for this module.
    EXPECT_EQ(m->box.pVariant, bound);
}

TEST_F(TextModules, NoBindingAndNoDefaultsPrintNoVariables) {
    TextLeaf leaf(fonts, {"a$[0]b"});
    Rig rig(TextBoxBlock().easyParam());
    auto m = leaf.make<_vkmTextBoxEasy>(rig);
    // With no variants to fall back on, the placeholder expands to nothing and the letters around
    // it close up.
    EXPECT_EQ(m->box.ulVariantNumber, 0u);
    drawAt(rig, *m, translated(0, 0, 0));
    EXPECT_EQ(take().text, std::u16string(u"ab"));
}

// ---- the table ---------------------------------------------------------------------------------------

TEST(TextTable, ThreeRowsAttachToAFreshServer) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmTextMomentums(&count);
    ASSERT_EQ(count, 3u);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].getId(), 1000 + i);
    VkkMomServer server;
    // The result counts the rows newly added, so 3 on an empty server means that none of the ids
    // was taken.
    EXPECT_EQ(VkmAttachTextMomentums(&server), 3);
    EXPECT_EQ(server._GetMomentumSetup(1000), &_vkmFontSet::SetUp);
    EXPECT_EQ(server._GetMomentumSetup(1001), &_vkmTextBox::SetUp);
    EXPECT_EQ(server._GetMomentumSetup(1002), &_vkmTextBoxEasy::SetUp);
    EXPECT_EQ(VkmAttachTextMomentums(&server), 0);  // ids already there
    EXPECT_EQ(VkmAttachTextMomentums(nullptr), 0);
}

}  // namespace
