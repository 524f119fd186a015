// The text front end on fonts that the font writer made: loading and its
// failures, glyph quads and texture coordinates (normal, vertical, world),
// rounding, shadows, the manager's pages and capacity, draw, the string
// conversions into the character buffer, and the measures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <utility>

#include "font/Database.h"
#include "src/scene/Font.h"
#include "src/serial/Texture.h"
#include "tests/src/scene/TextFixture.h"
#include "tests/support/FontFixture.h"

using _sSerial::_sColor8;
using _sSerial::_sVertexPCT;
using textfixture::TextRig;

namespace {

// `_idEncoding` is static, so it outlives each test. It is set on both sides of a test so that one
// that switches to Shift_JIS, as `PutFormatRegistersTheString` does, can't change how the next
// test reads its strings, even if it stops early at a failed assertion.
class Font : public ::testing::Test {
protected:
    void SetUp() override {
        textfixture::startObjectSystem();
        _sScene::initialize();
        _sFont::_idEncoding = _sFont::kENCODING_UTF8;
    }
    void TearDown() override { _sFont::_idEncoding = _sFont::kENCODING_UTF8; }
};

// The vertex stores its colour as four bytes in the order red, green, blue, alpha. Copying them
// out byte by byte makes the result independent of the machine's byte order, and `argb` can then
// be compared with constants such as `kTL`.
_sColor8 colourOf(const _sVertexPCT& v) {
    uint8_t b[4];
    std::memcpy(b, &v.color, sizeof b);
    _sColor8 c;
    c.set(b[0], b[1], b[2], b[3]);
    return c;
}

struct Corner {
    float x, y, u, v;
    uint32_t argb;
};

// A quad is six vertices, so quad 1 is read from `pVertex[6]` to `pVertex[11]`. Nothing here
// checks `q` against `ulQuadNumber`, so a test should check the count first, or it may compare
// vertices left over from earlier use.
std::vector<Corner> quad(const _sFontManager::Page& page, uint32_t q) {
    std::vector<Corner> out;
    for (uint32_t i = 0; i < 6; ++i) {
        const _sVertexPCT& v = page.pVertex[q * 6 + i];
        out.push_back({v.position.x, v.position.y, v.texCoord0.x, v.texCoord0.y, colourOf(v).argb});
    }
    return out;
}

// Four different values, so that two swapped corners show up in a comparison. Only the bottom
// right one has an alpha other than 0xFF, which lets the shadow test see that alpha is carried
// over for each corner.
constexpr uint32_t kTL = 0xFF101010, kTR = 0xFF202020, kBL = 0xFF303030, kBR = 0x80404040;

// The font's colour indices run top left, top right, bottom left, bottom right. This differs from
// the order in which the vertices of a quad are written, which starts at the top right.
void paint(_sFont& font) {
    font.color[0] = _sColor8{kTL};
    font.color[1] = _sColor8{kTR};
    font.color[2] = _sColor8{kBL};
    font.color[3] = _sColor8{kBR};
}

// The box (8, 4)-(15, 19) on a 64 x 64 page: 9 x 17 texels from (7, 3).
constexpr float kU0 = 7 / 64.0f, kV0 = 3 / 64.0f, kU1 = 16 / 64.0f, kV1 = 20 / 64.0f;

TEST_F(Font, DatabaseLoadsBothPartsAndDestroys) {
    TextRig rig;
    ASSERT_TRUE(rig.loaded);
    EXPECT_TRUE(rig.db.bCreated);
    ASSERT_NE(rig.db.pDatabase, nullptr);
    ASSERT_NE(rig.db.pTextureDatabase, nullptr);
    EXPECT_EQ(rig.db.getPageNumber(), 1u);
    EXPECT_NE(rig.db.getPageTexture(0), nullptr);
    EXPECT_EQ(rig.db.getPageTexture(1), nullptr);
    const uint16_t count = static_cast<uint16_t>(rig.db.pDatabase->glyph.count);
    ASSERT_NE(rig.db.getGlyphByIndex(0), nullptr);
    EXPECT_EQ(rig.db.getGlyphByIndex(0)->code, 0x20);
    // `count - 1` is the last valid index and `count` the first one past the end, so these two
    // lines pin the bounds check from both sides.
    EXPECT_NE(rig.db.getGlyphByIndex(count - 1), nullptr);
    EXPECT_EQ(rig.db.getGlyphByIndex(count), nullptr);
    // The slot is released before the database it was set up with is destroyed, so the manager
    // isn't left with a slot in use for a font that is gone.
    rig.manager.unsetDatabase(0);
    rig.db.destroy();
    EXPECT_FALSE(rig.db.bCreated);
    EXPECT_EQ(rig.db.pDatabase, nullptr);
    EXPECT_EQ(rig.db.pTextureDatabase, nullptr);
    EXPECT_EQ(rig.db.getGlyphByIndex(0), nullptr);
    // A second `destroy` on an emptied database must do no harm.
    rig.db.destroy();
}

TEST_F(Font, DatabaseFromFile) {
    fontfixture::TempFile file(fontwriter::writeFont(textfixture::textFont(), "dxz"), "dxz");
    _sFontDatabase db;
    ASSERT_TRUE(db.createFromFile(file.path(), 0));
    EXPECT_TRUE(db.bCreated);
    EXPECT_EQ(db.getPageNumber(), 1u);
    db.destroy();
    // The same object is used again after `destroy`, so this also checks that a failed load leaves
    // it as empty as it was.
    EXPECT_FALSE(db.createFromFile("/nonexistent/font.dxz", 0));
    EXPECT_EQ(db.pDatabase, nullptr);
}

// The observer gets only a path and a result, with no pointer to a context of the caller's, so the
// record has to live in a global. The test clears it before use.
std::vector<std::pair<std::string, bool>> g_asked;
void recordAsk(const char* path, bool found) { g_asked.emplace_back(path, found); }

TEST_F(Font, EveryFontFileAskedForIsToldWithWhetherItMadeAFont) {
    fontfixture::TempFile file(fontwriter::writeFont(textfixture::textFont(), "dxz"), "dxz");
    fontfixture::TempFile junk(fontwriter::Bytes{'P', 'E', 'L', 'X', 1, 2, 3}, "dxz");
    g_asked.clear();
    _sFontDatabase::setAskObserver(&recordAsk);
    // The three paths cover the three outcomes: a good font, a file that isn't there, and a file
    // that exists but holds no font. The last two must both be told as false.
    for (const char* path : {file.path(), "/nonexistent/font.dxz", junk.path()}) {
        _sFontDatabase db;
        db.createFromFile(path, 0);
        db.destroy();
    }
    // The observer is set for the whole class, not for one database, so it is removed here to keep
    // loads in later tests out of the record.
    _sFontDatabase::setAskObserver(nullptr);
    const std::vector<std::pair<std::string, bool>> expected = {
        {file.path(), true}, {"/nonexistent/font.dxz", false}, {junk.path(), false}};
    // Comparing the whole list checks the order too, and that each load is told exactly once and
    // `destroy` adds no entry.
    EXPECT_EQ(g_asked, expected);
}

TEST_F(Font, FailuresKeepNothing) {
    _sFontDatabase db;
    const uint8_t junk[] = {'P', 'E', 'L', 'X', 1, 2, 3};
    EXPECT_FALSE(db.createFromMemory(junk, sizeof junk, 0));
    EXPECT_FALSE(db.bCreated);
    EXPECT_EQ(db.pDatabase, nullptr);

    // A font without pages loads, but its texture step fails: the font
    // database is given back (else the leak check at exit fails the test).
    const fontwriter::Bytes bare = fontwriter::writeFont(fontfixture::withCodes({0x41}), "dxo");
    EXPECT_FALSE(db.createFromMemory(bare.data(), bare.size(), 0));
    EXPECT_FALSE(db.bCreated);
    EXPECT_EQ(db.pDatabase, nullptr);
    EXPECT_EQ(db.pTextureDatabase, nullptr);
    // Destroying a database whose load failed must also do no harm.
    db.destroy();
}

TEST_F(Font, PagesOnlyForTexturesThatExist) {
    fontwriter::FontSpec spec = textfixture::textFont();
    // The header names three pages; the page file has one texture.
    spec.pageFile = fontwriter::writePages({spec.pages[0]});
    // The page file above was already built from one page, so growing the list here changes what
    // the header says but not the number of textures.
    spec.pages.resize(3, spec.pages[0]);
    for (auto& g : spec.glyphs)
        if (g.code == 'B') g.page = 2;
    TextRig rig(8, spec);
    ASSERT_TRUE(rig.loaded);
    EXPECT_EQ(rig.db.pDatabase->tex_page, 3u);
    EXPECT_EQ(rig.db.getPageNumber(), 1u);
    EXPECT_EQ(rig.manager.pSlot[0].ulPageNumber, 1u);
    _sFontGlyph g(&rig.db);
    EXPECT_TRUE(g.setCharByUNICODE('B'));
    EXPECT_EQ(g.pTexture, nullptr);
    _sFont font(&rig.manager, 0, false);
    // The glyph still moves the pen by its advance of 10 although its page has no texture; only
    // the quad is left out. Text around such a glyph therefore keeps its spacing.
    EXPECT_EQ(font.registerCharacter('B'), 10.0f);
    EXPECT_EQ(rig.page().ulQuadNumber, 0u);
}

TEST_F(Font, GlyphBoxAndCoordinates) {
    TextRig rig;
    _sFontGlyph g(&rig.db);
    ASSERT_TRUE(g.setCharByUNICODE('A'));
    EXPECT_EQ(g.pTexture, rig.db.getPageTexture(0));
    EXPECT_EQ(g.pGlyph->code, 'A');
    // The image is one texel larger than the box on every side: 15 - 8 + 2 = 9 wide and 19 - 4 + 2
    // = 17 high, starting at (8 - 1, 4 - 1) = (7, 3).
    EXPECT_EQ(g.usWidth, 9);
    EXPECT_EQ(g.usHeight, 17);
    EXPECT_FLOAT_EQ(g.fU, kU0);
    EXPECT_FLOAT_EQ(g.fV, kV0);
    EXPECT_FLOAT_EQ(g.fUWidth, 9 / 64.0f);
    EXPECT_FLOAT_EQ(g.fVHeight, 17 / 64.0f);
    // No image: true, no texture, sizes as they were.
    ASSERT_TRUE(g.setCharByUNICODE('~'));
    EXPECT_EQ(g.pTexture, nullptr);
    // The width is still that of 'A', so a caller has to look at `pTexture`, not at the size, to
    // know whether there is something to draw.
    EXPECT_EQ(g.usWidth, 9);
    // No glyph.
    EXPECT_FALSE(g.setCharByUNICODE(0x4E00));
    EXPECT_EQ(g.pGlyph, nullptr);
    EXPECT_EQ(g.pTexture, nullptr);
}

TEST_F(Font, QuadsOfNormalVerticalAndWorldGlyphs) {
    TextRig rig;
    // The expected corners follow from the 9 x 17 box. Scaled: 100 + 9 * 2 = 118 and 50 + 17 * 3 =
    // 101. World has y pointing up, so the bottom is 50 - 17 = 33. Vertical lays the glyph on its
    // side to the left of the pen: 100 - 17 = 83 and 50 + 9 = 59. Vertical world at scale (2, 1)
    // gives 100 - 17 * 2 = 66 and 50 - 9 = 41.
    struct Case {
        const char* name;
        bool vertical, world;
        float sx, sy;
        float x0, y0, x1, y1;
    } cases[] = {
        // pen (100, 50); box 9 x 17; origin at the pen.
        {"normal", false, false, 1, 1, 100, 50, 109, 67},
        {"scaled", false, false, 2, 3, 100, 50, 118, 101},
        {"world", false, true, 1, 1, 100, 50, 109, 33},
        {"vertical", true, false, 1, 1, 83, 50, 100, 59},
        {"vertical world", true, true, 2, 1, 66, 50, 100, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _sFont font(&rig.manager, 0, c.vertical);
        paint(font);
        font.fX = 100;
        font.fY = 50;
        font.fZ = 0.25f;
        font.fScaleX = c.sx;
        font.fScaleY = c.sy;
        const float advance = c.world ? font.registerCharacter3D('A') : font.registerCharacter('A');
        // The pen moves along the line of text, so a vertical font scales its advance by y and a
        // horizontal one by x: "scaled" gives 20, and "vertical world" gives 10 although its x
        // scale is 2.
        EXPECT_EQ(advance, 10 * (c.vertical ? c.sy : c.sx));
        ASSERT_EQ(rig.page().ulQuadNumber, 1u);
        std::vector<Corner> expected;
        // The six vertices are two triangles that share the diagonal from top right to bottom
        // left. In the vertical case the texture is turned a quarter clockwise, so the glyph's own
        // top left (`kU0`, `kV0`) lands at the top right of the quad. The colours don't turn with
        // it; they stay with the corners of the quad.
        if (!c.vertical)
            expected = {{c.x1, c.y0, kU1, kV0, kTR}, {c.x0, c.y0, kU0, kV0, kTL}, {c.x0, c.y1, kU0, kV1, kBL},
                        {c.x1, c.y1, kU1, kV1, kBR}, {c.x1, c.y0, kU1, kV0, kTR}, {c.x0, c.y1, kU0, kV1, kBL}};
        else
            expected = {{c.x1, c.y0, kU0, kV0, kTR}, {c.x0, c.y0, kU0, kV1, kTL}, {c.x0, c.y1, kU1, kV1, kBL},
                        {c.x1, c.y1, kU1, kV0, kBR}, {c.x1, c.y0, kU0, kV0, kTR}, {c.x0, c.y1, kU1, kV1, kBL}};
        const std::vector<Corner> got = quad(rig.page(), 0);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(got[i].x, expected[i].x) << i;
            EXPECT_EQ(got[i].y, expected[i].y) << i;
            EXPECT_FLOAT_EQ(got[i].u, expected[i].u) << i;
            EXPECT_FLOAT_EQ(got[i].v, expected[i].v) << i;
            EXPECT_EQ(got[i].argb, expected[i].argb) << i;
            EXPECT_EQ(rig.page().pVertex[i].position.z, 0.25f);
        }
        // Emptying the page makes the next case write to quad 0 again; otherwise the count of 1
        // would fail and `quad` would read the old vertices.
        rig.manager.pSlot[0].pPage[0].ulQuadNumber = 0;
    }
}

TEST_F(Font, ColourBytesAreRedGreenBlueAlpha) {
    TextRig rig;
    _sFont font(&rig.manager, 0, false);
    // Colour 1 is set because the first vertex of a quad is its top right corner.
    font.color[1] = _sColor8{0x44112233};
    font.registerCharacter('A');
    uint8_t bytes[4];
    std::memcpy(bytes, &rig.page().pVertex[0].color, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
}

TEST_F(Font, VerticesRoundToWholeUnits) {
    TextRig rig;
    _sVertexPCT six[6] = {};
    // The results are those of adding one half and dropping the fraction: -1.8 becomes -1.3 and
    // then -1, where rounding to the nearest would give -2. 3e9 is beyond a signed 32-bit integer
    // and must come through unchanged.
    const float in[6] = {10.4f, 10.5f, -1.8f, -0.5f, 3e9f, 0.49f};
    const float out[6] = {10.0f, 11.0f, -1.0f, 0.0f, 3e9f, 0.0f};
    // y takes the inputs in reverse, so x and y differ in every vertex and a mix-up would show. z
    // is a depth and must keep its fraction.
    for (int i = 0; i < 6; ++i) six[i].position = {in[i], in[5 - i], 0.3f};
    rig.manager.registerVertices(six, 0, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rig.page().pVertex[i].position.x, out[i]) << i;
        EXPECT_EQ(rig.page().pVertex[i].position.y, out[5 - i]) << i;
        EXPECT_EQ(rig.page().pVertex[i].position.z, 0.3f) << i;
    }
}

TEST_F(Font, ShadowComesFirstInBlack) {
    TextRig rig;
    _sFont font(&rig.manager, 0, false);
    paint(font);
    font.bShadow = true;
    font.fX = 10;
    font.fY = 10;
    font.registerCharacter('A');
    font.registerCharacter3D('A');
    // Two characters give two quads each, the shadow ahead of its glyph so that the glyph is drawn
    // over it.
    ASSERT_EQ(rig.page().ulQuadNumber, 4u);
    const auto shadow = quad(rig.page(), 0), glyph = quad(rig.page(), 1);
    const auto shadow3D = quad(rig.page(), 2), glyph3D = quad(rig.page(), 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shadow[i].x, glyph[i].x + 2);
        EXPECT_EQ(shadow[i].y, glyph[i].y + 2);
        // The mask keeps the alpha of the glyph's corner and clears red, green and blue. The
        // shadow lies 2 units right and down, which in the world form means a smaller y.
        EXPECT_EQ(shadow[i].argb, glyph[i].argb & 0xFF000000u);
        EXPECT_EQ(shadow3D[i].x, glyph3D[i].x + 2);
        EXPECT_EQ(shadow3D[i].y, glyph3D[i].y - 2);
        EXPECT_EQ(shadow[i].u, glyph[i].u);
    }
    // Vertex 3 is the bottom right corner, the one painted with alpha 0x80.
    EXPECT_EQ(shadow[3].argb, 0x80000000u);
}

TEST_F(Font, DrawNeedsCharactersAndEmptiesPages) {
    TextRig rig;
    rig.manager.usDepthBias = 4;
    rig.manager.ulTransformKind = 2;
    _sFont font(&rig.manager, 0, false);
    font.registerCharacter('A');
    font.registerCharacter('B');
    rig.manager.draw();
    // `registerCharacter` makes quads but doesn't count characters, and `draw` does nothing while
    // the character count is zero. The two quads stay on the page for the next `draw`.
    EXPECT_EQ(rig.pass.ulPacketNumber, 0u);
    EXPECT_EQ(rig.page().ulQuadNumber, 2u);

    const unsigned short text[] = {'C', 0};
    // The count includes the terminator, so one letter gives 2. The call only fills the character
    // buffer and adds no quad, which is why the packet below has 2 * 6 = 12 vertices.
    EXPECT_EQ(font.setStringByUNICODE(text), 2u);
    EXPECT_EQ(rig.manager.ulCharacterNumber, 2u);
    rig.manager.draw();
    ASSERT_EQ(rig.pass.ulPacketNumber, 1u);
    const scenePacket& p = *rig.pass.pPacketList[0];
    EXPECT_EQ(p.primitive.usVertexNumber, 12u);
    EXPECT_EQ(p.primitive.usPrimitiveType, 3u);
    const _sAttribute& a = *p.primitive.pAttribute;
    EXPECT_EQ(a.ulVertexFlags, 0x29u);
    EXPECT_TRUE(a.bEnableAlphaBlend);
    EXPECT_EQ(a.ulTransformKind, 2u);
    EXPECT_EQ(a.usSortGroup, 4u);
    EXPECT_EQ(a.pTexture, rig.db.getPageTexture(0));
    // `draw` resets the page's quad count but leaves its vertices in place, so they can still be
    // compared with the packet here.
    EXPECT_EQ(std::memcmp(p.primitive.pVertex, rig.page().pVertex, 12 * sizeof(_sVertexPCT)), 0);
    EXPECT_EQ(rig.page().ulQuadNumber, 0u);
    EXPECT_EQ(rig.manager.ulCharacterNumber, 0u);
    // The character buffer is rewound as well, so each frame starts writing at its beginning.
    EXPECT_EQ(rig.manager.pWrite, rig.manager.pBuffer);
}

TEST_F(Font, PageDropsQuadsPastCapacityAndAFullWorkBufferLosesOnlyThatFrame) {
    TextRig rig(2);
    _sFont font(&rig.manager, 0, false);
    for (int i = 0; i < 3; ++i) font.registerCharacter('A');
    // The page holds two quads, so the third 'A' is dropped and the first two remain.
    EXPECT_EQ(rig.page().ulQuadNumber, 2u);

    _sPrimitive::initializeWorkBuffer(100, 4);  // less than 12 vertices
    // Without a character in the buffer `draw` would return early and not reach the full work
    // buffer.
    rig.manager.appendCharacter('A');
    rig.manager.draw();
    EXPECT_EQ(rig.pass.ulPacketNumber, 0u);
    // The quads are discarded even though no packet could be made, so they don't pile up into the
    // next frame.
    EXPECT_EQ(rig.page().ulQuadNumber, 0u);
    EXPECT_TRUE(_sPrimitive::getBufferOverflow());
}

TEST_F(Font, ConversionsAdvanceByCharactersAndTerminator) {
    TextRig rig(16);
    _sFont font(&rig.manager, 0, false);
    _sFontManager& m = rig.manager;
    // a, e-acute, a kanji: three characters, four units.
    EXPECT_EQ(font.setStringByUTF8(m.pWrite, "a\xC3\xA9\xE6\xBC\xA2"), 4u);
    EXPECT_EQ(m.pWrite - m.pBuffer, 4);
    EXPECT_EQ(m.ulCharacterNumber, 4u);
    EXPECT_EQ(std::vector<uint16_t>(m.pBuffer, m.pBuffer + 4), (std::vector<uint16_t>{'a', 0xE9, 0x6F22, 0}));
    // Shift_JIS and EUC-JP hiragana a.
    EXPECT_EQ(font.setStringBySJIS(m.pWrite, "A\x82\xA0"), 3u);
    EXPECT_EQ(font.setStringByEUC(m.pWrite, "\xA4\xA2"), 2u);
    // The strings are stored one after another, each with its terminator: 4 + 3 + 2 = 9 units so
    // far.
    EXPECT_EQ(std::vector<uint16_t>(m.pBuffer + 4, m.pBuffer + 9),
              (std::vector<uint16_t>{'A', 0x3042, 0, 0x3042, 0}));
    // Nothing out, nothing advanced.
    EXPECT_EQ(font.setStringByUTF8(m.pWrite, ""), 0u);
    const unsigned short empty[] = {0};
    EXPECT_EQ(font.setStringByUNICODE(empty), 0u);
    EXPECT_EQ(m.ulCharacterNumber, 9u);
    // 17 units of room are left of 17: the rest is cut to fit.
    EXPECT_EQ(font.setStringByUTF8(m.pWrite, "abcdefghijklmnop"), 8u);
    // Nine of the 17 units were taken, so eight were left: seven letters and the terminator, which
    // is kept even when the text is cut.
    EXPECT_EQ(m.pWrite, m.pBuffer + 17);
    EXPECT_EQ(m.pBuffer[16], 0);
    EXPECT_EQ(font.setStringBySJIS(m.pWrite, "x"), 0u);
    EXPECT_EQ(font.setStringByUNICODE(empty), 0u);
    // A single character is dropped in the same way once the buffer is full.
    m.appendCharacter('z');
    EXPECT_EQ(m.ulCharacterNumber, 17u);
    // A position outside the buffer takes nothing.
    unsigned short elsewhere[4] = {};
    EXPECT_EQ(font.setStringByUTF8(elsewhere, "abc"), 0u);
    EXPECT_EQ(elsewhere[0], 0);
}

TEST_F(Font, PutFormatRegistersTheString) {
    TextRig rig;
    _sFont font(&rig.manager, 0, false);
    font.fScaleX = 2;
    EXPECT_EQ(font.putFormat(30, 40, "%d~%s", 12, "x"), 80.0f);  // "~" advances without image
    // The pen is back at the start of the string after the call, so the returned width is what a
    // caller needs to continue the line.
    EXPECT_EQ(font.fX, 30.0f);
    // Four characters, "12~x", and the terminator. Their advance is 4 * 10 * 2 = 80.
    EXPECT_EQ(rig.manager.ulCharacterNumber, 5u);
    ASSERT_EQ(rig.page().ulQuadNumber, 3u);
    EXPECT_EQ(quad(rig.page(), 0)[1].x, 30.0f);
    EXPECT_EQ(quad(rig.page(), 1)[1].x, 50.0f);
    // The pen stops at 30, 50, 70 and 90. The stop at 70 belongs to "~", which has no quad, so the
    // third quad is the "x" at 90.
    EXPECT_EQ(quad(rig.page(), 2)[1].x, 90.0f);
    EXPECT_EQ(quad(rig.page(), 2)[1].y, 40.0f);
    // World form when the manager draws through the camera.
    rig.manager.ulTransformKind = 0;
    font.fScaleX = 1;
    font.putFormat("A");
    // Without a position the string starts where the pen was left, at (30, 40). Vertex 2 is the
    // bottom left corner, which lies below the pen at a smaller y when y points up.
    EXPECT_EQ(quad(rig.page(), 3)[2].y, 40.0f - 17.0f);
    // Shift_JIS.
    _sFont::_idEncoding = _sFont::kENCODING_SJIS;
    EXPECT_EQ(font.putFormat("%s", "\x82\xA0"), 10.0f);
    // The two bytes are one character in Shift_JIS, so they give one advance and one quad.
    EXPECT_EQ(rig.page().ulQuadNumber, 5u);
}

TEST_F(Font, StringsSkipCharactersWithoutGlyph) {
    TextRig rig;
    _sFont font(&rig.manager, 0, false);
    font.fX = 5;
    const unsigned short text[] = {'A', 0x4E00, '~', 'B', 0};
    // The advances are 10 for 'A', 0 for the code without a glyph, 10 for '~' and 10 for 'B'. 'B'
    // therefore starts at 5 + 10 + 0 + 10 = 25.
    EXPECT_EQ(font.registerString(text), 30.0f);
    EXPECT_EQ(font.fX, 5.0f);
    ASSERT_EQ(rig.page().ulQuadNumber, 2u);
    EXPECT_EQ(quad(rig.page(), 1)[1].x, 25.0f);
    EXPECT_EQ(font.getStringWidth(text), 30.0f);
    // The same text in UTF-8; the three bytes after 'A' are the code 0x4E00. This form is read by
    // the current `_idEncoding`.
    EXPECT_EQ(font.getStringWidth("A\xE4\xB8\x80~B"), 30.0f);
    EXPECT_EQ(font.registerCharacter(0x4E00), 0.0f);
    EXPECT_EQ(font.registerCharacter(0), 0.0f);
    EXPECT_EQ(font.registerCharacter('~'), 10.0f);
    EXPECT_EQ(rig.page().ulQuadNumber, 2u);
    // Registering alone puts nothing in the character buffer.
    EXPECT_EQ(rig.manager.ulCharacterNumber, 0u);
}

TEST_F(Font, Measures) {
    TextRig rig;
    _sFont font(&rig.manager, 0, false);
    font.fScaleX = 2;
    font.fScaleY = 3;
    // The advance (10) and the image width (9) are separate measures, so at scale 2 they are 20
    // and 18.
    EXPECT_EQ(font.getNextCharOffset('A'), 20.0f);
    EXPECT_EQ(font.getCharWidth('A'), 18.0f);
    EXPECT_EQ(font.getCharHeight('A'), 51.0f);
    EXPECT_EQ(font.getMaxHeight(), 60.0f);
    for (unsigned short c : {uint16_t{0}, uint16_t{0x4E00}}) {
        EXPECT_EQ(font.getNextCharOffset(c), 0.0f);
        EXPECT_EQ(font.getCharWidth(c), 0.0f);
        EXPECT_EQ(font.getCharHeight(c), 0.0f);
    }
    // '~' has an advance but no image, so its width is zero while the pen still moves.
    EXPECT_EQ(font.getCharWidth('~'), 0.0f);
    EXPECT_EQ(font.getNextCharOffset('~'), 20.0f);

    _sFont vertical(&rig.manager, 0, true);
    vertical.fScaleX = 2;
    vertical.fScaleY = 3;
    // A vertical font swaps the axes: the advance uses the y scale, 10 * 3 = 30, the width is the
    // glyph's height, 17 * 2 = 34, and the height is its width, 9 * 3 = 27. The line height of 20
    // is scaled by x and gives 40.
    EXPECT_EQ(vertical.getNextCharOffset('A'), 30.0f);
    EXPECT_EQ(vertical.getCharWidth('A'), 34.0f);
    EXPECT_EQ(vertical.getCharHeight('A'), 27.0f);
    EXPECT_EQ(vertical.getMaxHeight(), 40.0f);

    // A slot without a font measures nothing.
    _sFont stray(&rig.manager, 5, false);
    EXPECT_EQ(stray.getMaxHeight(), 0.0f);
    EXPECT_EQ(stray.registerCharacter('A'), 0.0f);
}

TEST_F(Font, ManagerLifecycle) {
    _sFontManager m;
    // Before `initialize` there are no slots or buffers, and both calls must simply return.
    m.registerVertices(nullptr, 0, 0);
    m.draw();
    m.initialize(2, 8);
    EXPECT_EQ(m.ulDatabaseNumber, 2u);
    EXPECT_EQ(m.ulBufferSize, 8u);
    EXPECT_EQ(m.pBufferEnd, m.pBuffer + 8);
    EXPECT_EQ(m.pWrite, m.pBuffer);
    EXPECT_EQ(m.ulTransformKind, 1u);
    EXPECT_EQ(m.getSlot(2), nullptr);
    // Slot 7 is beyond the two that exist and must be ignored. Slot 1 is valid, so it comes into
    // use even without a font, but with no pages.
    m.setDatabase(7, nullptr, nullptr);
    m.setDatabase(1, nullptr, nullptr);
    EXPECT_TRUE(m.pSlot[1].bUse);
    EXPECT_EQ(m.pSlot[1].ulPageNumber, 0u);
    m.appendCharacter('a');
    m.draw();
    // `draw` empties the character buffer even when no slot has a page to draw.
    EXPECT_EQ(m.ulCharacterNumber, 0u);
    m.unsetDatabase(1);
    EXPECT_FALSE(m.pSlot[1].bUse);
    m.terminate();
    // A second `terminate` must find nothing left to free.
    m.terminate();
    EXPECT_EQ(m.pBuffer, nullptr);
    EXPECT_EQ(m.ulDatabaseNumber, 0u);
}

}  // namespace
