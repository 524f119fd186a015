// Text boxes: the escapes, variables with their formats and flags, line
// breaking under the kinsoku rules, the height and width stops, alignment,
// vertical columns and the world mode. Every drawn character lands in the
// manager's character buffer and as one quad whose corner is its pen
// position (the text font of TextFixture.h: advance 10, line 20).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/scene/FontTextBox.h"
#include "tests/src/scene/TextFixture.h"

using _sFontDef::Variant;
using _sSerial::_sColor8;
using textfixture::TextRig;

namespace {

struct Drawn {
    std::u16string text;
    std::vector<float> x, y;
    std::vector<uint32_t> argb;
};

class TextBox : public ::testing::Test {
protected:
    // Before the members' font loads.
    static void SetUpTestSuite() {
        textfixture::startObjectSystem();
        _sScene::initialize();
    }
    void SetUp() override {
        _sFont::_idEncoding = _sFont::kENCODING_UTF8;
        ASSERT_TRUE(rig.loaded);
        for (uint32_t k = 0; k < _sFontTextBox::kPaletteNumber; ++k)
            for (auto& c : box.colorTable[k]) c = _sColor8{0xFF000000u | k};
    }
    void TearDown() override { _sFont::_idEncoding = _sFont::kENCODING_UTF8; }

    // The characters drawn since the last call: text, pen positions and the
    // top-left colour.
    Drawn take() {
        Drawn d;
        const _sFontManager& m = rig.manager;
        d.text.assign(reinterpret_cast<const char16_t*>(m.pBuffer), m.pWrite - m.pBuffer);
        const _sFontManager::Page& page = rig.page();
        for (uint32_t q = 0; q < page.ulQuadNumber; ++q) {
            // Top-left corner; top-right for a turned glyph.
            const _sSerial::_sVertexPCT& v = page.pVertex[q * 6 + (box.bVertical ? 0 : 1)];
            d.x.push_back(v.position.x);
            d.y.push_back(v.position.y);
            const _sSerial::_sVertexPCT& tl = page.pVertex[q * 6 + 1];
            uint8_t b[4];
            std::memcpy(b, &tl.color, 4);
            d.argb.push_back(uint32_t{b[3]} << 24 | uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2]);
        }
        rig.manager.pSlot[0].pPage[0].ulQuadNumber = 0;
        rig.manager.ulCharacterNumber = 0;
        rig.manager.pWrite = rig.manager.pBuffer;
        return d;
    }
    Drawn put(const char* text) {
        box.putText(text);
        return take();
    }
    // The line of each drawn character, from its y (20 a line).
    static std::string lines(const Drawn& d, float top = 0.0f) {
        std::string out;
        for (float y : d.y) out += static_cast<char>('0' + static_cast<int>((y - top) / 20.0f));
        return out;
    }

    TextRig rig{2048};
    _sFontTextBox box{&rig.manager, 0, true, false};
};

TEST_F(TextBox, Escapes) {
    struct Case {
        const char* input;
        std::u16string text;
        std::string lines;
    } cases[] = {
        {"P$$Q", u"P$Q", "000"},
        {"P$xQ", u"PQ", "00"},
        {"x\nAB$C", u"x", "0"},  // the marker takes the last line break
        {"a$nb$Nc", u"abc", "012"},
        {"ab$", u"ab", "00"},
        {"$[]", u"", ""},
        {"ab\ncd$[]ef", u"ab", "00"},  // the line in progress is not drawn
        {"pq\r\nrs\rtu", u"pqrstu", "001122"},
        {"a\r", u"a", "0"},
        {"a\n\nb", u"ab", "02"},
        {"$C", u"", ""},
        {"$c", u"", ""},
        {"\r\n$$", u"$", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Drawn d = put(c.input);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(lines(d), c.lines);
    }
}

TEST_F(TextBox, FinalLineBreaksCountInTheHeight) {
    box.ulAlign = 6;  // bottom row: the last line ends at the box's bottom
    box.fHeight = 200;
    EXPECT_EQ(put("pq\r\nrs\rtu").y.front(), 140.0f);
    EXPECT_EQ(put("pq\r\nrs\rtu\n").y.front(), 120.0f);  // a fourth, empty line
    EXPECT_EQ(put("pq\r\nrs\rtu\r").y.front(), 140.0f);
}

TEST_F(TextBox, PaletteEscapes) {
    Drawn d = put("a$C3X$c0y");
    EXPECT_EQ(d.text, u"aXy");
    EXPECT_EQ(d.argb, (std::vector<uint32_t>{0xFF000000, 0xFF000003, 0xFF000000}));
    d = put("$CZX");
    EXPECT_EQ(d.text, u"ZX");
    EXPECT_EQ(d.argb, (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
    d = put("$CfA$CBB");
    EXPECT_EQ(d.argb, (std::vector<uint32_t>{0xFF00000F, 0xFF00000B}));
    // Every text starts with entry 0.
    EXPECT_EQ(put("A").argb, (std::vector<uint32_t>{0xFF000000}));
    // A control unit 1 in the text reads the next unit as an entry; one
    // past the palette changes nothing.
    const unsigned short raw[] = {1, 0x4E00, 'A', 0};
    box.putTextCore(raw);
    d = take();
    EXPECT_EQ(d.text, u"A");
    EXPECT_EQ(d.argb, (std::vector<uint32_t>{0xFF000000}));
    // A unit 1 right before a cut end takes the closing 0 as its entry.
    const unsigned short cut[] = {'A', '\n', 'B', 1, '$', '[', ']', 0};
    box.putTextCore(cut);
    EXPECT_EQ(take().text, u"A");
}

TEST_F(TextBox, Variables) {
    auto signedValue = [](int32_t v) {
        Variant x;
        x.type = _sFontDef::kTYPE_SIGNED_INTEGER;
        x.value.s = v;
        return x;
    };
    auto stringValue = [](const char* s) {
        Variant x;
        x.type = _sFontDef::kTYPE_STRING;
        x.value.str = s;
        return x;
    };
    Variant f;
    f.type = _sFontDef::kTYPE_FLOAT;
    f.value.f = 3.14159f;
    Variant u;
    u.type = _sFontDef::kTYPE_UNSIGNED_INTEGER;
    u.value.u = 4000000000u;

    struct Case {
        std::vector<Variant> table;
        const char* input;
        std::u16string text;
        std::string lines;
    } cases[] = {
        {{signedValue(1234567)}, "$[0::C]", u"1,234,567", "000000000"},
        {{signedValue(1234567)}, "$[0:8:C]", u" 1,234,567", "0000000000"},
        {{signedValue(-1234)}, "$[0:7:C]", u"  -1,234", "00000000"},
        {{signedValue(123)}, "$[0::C]", u"123", "000"},
        {{signedValue(1234)}, "$[0:+:C]", u"+1,234", "000000"},
        {{signedValue(1), signedValue(2), signedValue(3)}, "$[5]", u"3", "0"},
        {{signedValue(1), signedValue(2), signedValue(3)}, "$[1]$[000]", u"21", "00"},
        {{f}, "$[0:.2]", u"3.14", "0000"},
        {{u}, "<$[0]>", u"<4000000000>", "000000000000"},
        {{stringValue("xy1")}, "$[0::UZ]", u"\uFF38\uFF39\uFF11", "000"},
        {{stringValue("AbC")}, "$[0::L]", u"abc", "000"},
        {{stringValue("aB")}, "$[0::lu]", u"ab", "00"},  // L after U
        {{stringValue("x\n\ny")}, "$[0]", u"xy", "02"},
        {{stringValue("a$nb$Nc$$")}, "$[0]", u"abc$$", "01222"},
        {{stringValue("")}, "a$[0]b", u"ab", "00"},
        {{stringValue(nullptr)}, "a$[0]b", u"ab", "00"},
        {{}, "a$[0]b", u"ab", "00"},
        // Only flag characters, digits and "." make the format.
        {{signedValue(5)}, "$[0:n]", u"5", "0"},
        {{signedValue(5)}, "$[0:*]", u"5", "0"},
        {{signedValue(5)}, "$[0:%s%n]", u"5", "0"},
        {{signedValue(5)}, "$[0:03]", u"005", "000"},
        // The stop character is skipped; the text goes on after it.
        {{signedValue(5)}, "$[0x]y", u"5]y", "000"},
        {{signedValue(7)}, "$[0:::]z", u"7z", "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        box.pVariant = c.table.empty() ? nullptr : c.table.data();
        box.ulVariantNumber = static_cast<uint32_t>(c.table.size());
        const Drawn d = put(c.input);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(lines(d), c.lines);
    }
}

TEST_F(TextBox, OversizedVariablesAreBounded) {
    Variant v;
    v.type = _sFontDef::kTYPE_SIGNED_INTEGER;
    v.value.s = 1;
    box.pVariant = &v;
    box.ulVariantNumber = 1;
    box.fWidth = 100000;
    // Widths past three digits are cut to 999, the print to 511 bytes.
    Drawn d = put("$[0:-99999999999]");
    EXPECT_EQ(d.text.size(), 511u);
    EXPECT_EQ(d.text.front(), u'1');
    // Grouping keeps 32 characters.
    d = put("$[0:040:C]");
    EXPECT_EQ(d.text, u"0,000,000,000,000,000,000,000,00");
    // The processed text holds 1021 characters, the final line break and
    // two terminators.
    std::string many(3000, 'a');
    d = put(many.c_str());
    EXPECT_EQ(d.text.size(), 1021u);
    v.type = _sFontDef::kTYPE_STRING;
    v.value.str = many.c_str();
    d = put("$[0]$[0]$[0]");
    EXPECT_EQ(d.text.size(), 1021u);
    // 1023 lines at most.
    std::string breaks(3000, '\n');
    box.fHeight = 1e9f;
    d = put(("a" + breaks + "b").c_str());
    EXPECT_EQ(d.text, u"a");
}

TEST_F(TextBox, KinsokuRules) {
    box.fWidth = 50;  // five characters
    struct Case {
        bool kinsoku;
        const char* input;
        std::u16string text;
        std::string lines;
    } cases[] = {
        {true, "ABCDE\u3002F", u"ABCDE\u3002F", "0000001"},
        {false, "ABCDE\u3002F", u"ABCDE\u3002F", "0000011"},
        {true, "ABCDE\u3002\u3002F", u"ABCDE\u3002\u3002F", "00000011"},
        {true, "ABCD\u300CEF", u"ABCD\u300CEF", "0000111"},
        {false, "ABCD\u300CEF", u"ABCD\u300CEF", "0000011"},
        {true, "ABCDE\uFF5D", u"ABCDE\uFF5D", "000000"},
        {true, "ABCDEFGHIJK", u"ABCDEFGHIJK", "00000111112"},
        {true, "\u300CABCDE", u"\u300CABCDE", "000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        box.bKinsoku = c.kinsoku;
        const Drawn d = put(c.input);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(lines(d), c.lines);
    }
    // The overhanging character is drawn past the right edge.
    box.bKinsoku = true;
    EXPECT_EQ(put("ABCDE\u3002").x.back(), 50.0f);
    // A bracket alone before the wrap stays: a line keeps a character.
    box.fWidth = 15;
    EXPECT_EQ(lines(put("\u300CA")), "01");
}

TEST_F(TextBox, KinsokuTables) {
    const uint16_t head[] = {0x0029, 0x002C, 0x002E, 0x2019, 0x201D, 0x2025, 0x2026, 0x226B, 0x3001, 0x3002, 0x3009,
                             0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063,
                             0x3083, 0x3085, 0x3087, 0x309B, 0x309C, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                             0x30E3, 0x30E5, 0x30E7, 0x30FC, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1F, 0xFF3D, 0xFF5D,
                             0xFF5E};
    const uint16_t end[] = {0x0025, 0x0028, 0x2018, 0x201C, 0x226A, 0x3008, 0x300A,
                            0x300C, 0x300E, 0x3010, 0x3014, 0xFF08, 0xFF3B, 0xFF5B};
    auto in = [](const uint16_t* t, size_t n, uint16_t c) { return std::find(t, t + n, c) != t + n; };
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const auto u = static_cast<uint16_t>(c);
        ASSERT_EQ(_sFontTextBox::isKinsokuLineHead(u), in(head, std::size(head), u)) << std::hex << c;
        ASSERT_EQ(_sFontTextBox::isKinsokuLineEnd(u), in(end, std::size(end), u)) << std::hex << c;
    }
}

TEST_F(TextBox, HeightStopsTheScreenButNotTheWorld) {
    box.fHeight = 100;
    box.fX = 10;
    box.fY = 300;
    Drawn d = put("1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(d.text, u"12345");
    EXPECT_EQ(d.y, (std::vector<float>{300, 320, 340, 360, 380}));
    EXPECT_EQ(box.fX, 10.0f);
    EXPECT_EQ(box.fY, 300.0f);

    rig.manager.ulTransformKind = 0;
    d = put("1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(d.text, u"1234567");
    EXPECT_EQ(d.y, (std::vector<float>{300, 280, 260, 240, 220, 200, 180}));
    // Only a first line taller than the box stops the world.
    box.fHeight = 10;
    EXPECT_EQ(put("1\n2").text, u"");
}

TEST_F(TextBox, Alignment) {
    box.fWidth = 100;
    box.fHeight = 100;
    // Positive y throughout: whole negative units round up by one.
    box.fY = 1000;
    struct Case {
        uint32_t align;
        bool world;
        float x, y;
    } cases[] = {
        {0, false, 0, 0},   {1, false, 35, 0},  {2, false, 70, 0},   {3, false, 0, 30},
        {4, false, 35, 30}, {8, false, 70, 60}, {0, true, 0, 0},     {3, true, 0, -30},
        {5, true, 70, -30}, {6, true, 0, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << (c.world ? " world" : ""));
        box.ulAlign = c.align;
        rig.manager.ulTransformKind = c.world ? 0 : 1;
        const Drawn d = put("abc\nd");  // 30 and 10 wide, 40 high
        ASSERT_EQ(d.text, u"abcd");
        EXPECT_EQ(d.x[0], c.x);
        EXPECT_EQ(d.y[0], 1000 + c.y);
        EXPECT_EQ(d.y[3], 1000 + c.y + (c.world ? -20.0f : 20.0f));
    }
    // A text too tall for the box is drawn from the top.
    rig.manager.ulTransformKind = 1;
    box.ulAlign = 6;
    const Drawn d = put("1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(d.text, u"12345");
    EXPECT_EQ(d.y.front(), 1000.0f);
}

TEST_F(TextBox, Spacing) {
    box.fScaleX = 2;
    box.fSpaceX = 2;
    box.fSpaceY = 5;
    box.fWidth = 60;
    const Drawn d = put("abc");  // 24 each: c wraps
    EXPECT_EQ(d.x, (std::vector<float>{0, 24, 0}));
    EXPECT_EQ(d.y, (std::vector<float>{0, 0, 25}));
}

TEST_F(TextBox, VerticalColumnsRightToLeft) {
    _sFontTextBox v(&rig.manager, 0, true, true);
    box.bVertical = true;  // take() reads turned glyphs
    v.fWidth = 100;
    v.fHeight = 50;
    v.fX = 1000;
    v.fY = 500;
    v.putText("ABCDEFG\nH");
    Drawn d = take();
    EXPECT_EQ(d.text, u"ABCDEFGH");
    EXPECT_EQ(d.x, (std::vector<float>{1100, 1100, 1100, 1100, 1100, 1080, 1080, 1060}));
    EXPECT_EQ(d.y, (std::vector<float>{500, 510, 520, 530, 540, 500, 510, 500}));
    EXPECT_EQ(v.fX, 1000.0f);

    v.ulAlign = 4;  // centred both ways
    v.putText("ABCDEFG\nH");
    d = take();
    EXPECT_EQ(d.x, (std::vector<float>{1080, 1080, 1080, 1080, 1080, 1060, 1060, 1040}));
    EXPECT_EQ(d.y[5], 515.0f);
    EXPECT_EQ(d.y[7], 520.0f);

    v.ulAlign = 6;
    rig.manager.ulTransformKind = 0;
    v.putText("ABCDEFG\nH");
    d = take();
    EXPECT_EQ(d.x.front(), 1060.0f);
    EXPECT_EQ(d.y, (std::vector<float>{500, 490, 480, 470, 460, 500, 490, 500}));

    // Columns stop at the left edge.
    v.ulAlign = 0;
    v.fWidth = 30;
    v.putText("ABCDEFG\nH");
    EXPECT_EQ(take().text, u"ABCDE");
}

TEST_F(TextBox, ACharacterWiderThanTheBoxStillTakesALine) {
    rig.manager.ulTransformKind = 0;
    box.fWidth = 5;
    box.fY = 100;
    const Drawn d = put("abc");
    EXPECT_EQ(d.text, u"abc");
    EXPECT_EQ(d.y, (std::vector<float>{100, 80, 60}));
}

TEST_F(TextBox, ShiftJisAndEucText) {
    _sFont::_idEncoding = _sFont::kENCODING_SJIS;
    EXPECT_EQ(put("A\x82\xA0$$").text, u"A\u3042$");
    _sFont::_idEncoding = _sFont::kENCODING_EUC;
    EXPECT_EQ(put("A\xA4\xA2$n\xA4\xA4").text, u"A\u3042\u3044");
    _sFont::_idEncoding = 7;
    EXPECT_EQ(put("A").text, u"");
}

TEST_F(TextBox, BufferDropsCharactersPastItsCapacity) {
    TextRig small(4);
    _sFontTextBox b(&small.manager, 0, false, false);
    b.putText("abcdefgh");
    EXPECT_EQ(small.manager.ulCharacterNumber, 5u);
    EXPECT_EQ(small.page().ulQuadNumber, 4u);
    _sFontTextBox none(nullptr, 0, false, false);
    none.putText("abc");
}

}  // namespace
