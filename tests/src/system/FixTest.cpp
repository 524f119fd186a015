// The debug text overlay without a display: its queue read back through the
// frame dump, the quads it lays out, its fonts (the built-in one, a font file
// under KIV_DIR, the fall-backs) and the built-in font image itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "font/Database.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "src/scene/GL/PolyVertex.h"
#include "src/scene/Scene.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/Fix.h"
#include "src/system/FixFont.h"
#include "src/system/System.h"
#include "tests/src/system/Hooks.h"
#include "tests/support/FontFixture.h"
#include "tests/support/ScopedEnv.h"

namespace {

using Colour = _sFix::FIX_COLOR_TYPE;

Colour colour(uint32_t c) { return static_cast<Colour>(c); }

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "fix_" + std::to_string(getpid()) + "_" + name;
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The colour bytes of a vertex: red, green, blue, alpha.
template <class Vertex>
std::vector<int> bytesOf(const Vertex& v) {
    return {v.r, v.g, v.b, v.a};
}

// Each test runs in a process of its own; the object system stays up.
class Fix : public ::testing::Test {
protected:
    void SetUp() override {
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
        _sScene::initialize();
        _sSystem::create();
    }
    void TearDown() override {
        _sFix::terminate();
        _sFix::setEncoding(_sFix::FIX_ENCODING_SJIS);
        _sFix::setPriority(0.0f);
        std::remove(dump_.c_str());
    }

    void start() {
        _sFix::initialize(false);
        ASSERT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    }

    // One frame, and the strings it drew.
    std::vector<std::string> frame() {
        _sFix::execute();
        return readLines(dump_);
    }

    const std::string dump_ = tempPath("dump.txt");
    testsupport::ScopedEnv dumpVariable_{"COURTSIDE_FIX_DUMP", dump_.c_str()};
};

TEST_F(Fix, PutsWhileOffQueueNothing) {
    _sFix::put(0, 0, "%d", 1);
    _sFix::putPlain(0, 1, colour(3), "x");
    EXPECT_TRUE(frame().empty());
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);

    start();
    _sFix::putPlain(0, 0, "on");
    _sFix::terminate();
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    _sFix::putPlain(0, 1, "off again");
    EXPECT_TRUE(frame().empty());
    // The page database's slot is free again.
    EXPECT_EQ(_sSerial::_sSceneDatabase::get(511), nullptr);
}

TEST_F(Fix, ACellLaysOutAtItsPixelWithTheDefaultOrigin) {
    start();
    _sFix::put(2, 3, "A");
    EXPECT_EQ(frame(), std::vector<std::string>{"2 3 7 A"});
    const _sFix::Frame f = _sFix::getLastFrame();
    EXPECT_EQ(f.boxVertexCount, 0u);
    ASSERT_EQ(f.textVertexCount, 12u);
    // The shadow 2 pixels right and down, then the glyph at (24, 56): the
    // 8 x 16 box with a texel around it.
    const float shadow[6][2] = {{26, 58}, {36, 58}, {26, 76}, {36, 58}, {26, 76}, {36, 76}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.text[i].x, shadow[i][0]) << i;
        EXPECT_EQ(f.text[i].y, shadow[i][1]) << i;
        EXPECT_EQ(f.text[6 + i].x, shadow[i][0] - 2) << i;
        EXPECT_EQ(f.text[6 + i].y, shadow[i][1] - 2) << i;
        EXPECT_EQ(f.text[6 + i].z, 0.0f);
        EXPECT_EQ(f.text[6 + i].u, f.text[i].u);
        EXPECT_EQ(f.text[6 + i].v, f.text[i].v);
    }
    // 'A' is glyph 33 of 21 a row, cells of 12 x 20 texels on 256 x 128.
    EXPECT_FLOAT_EQ(f.text[6].u, (12 * 12 + 2 - 1) / 256.0f);
    EXPECT_FLOAT_EQ(f.text[6].v, (1 * 20 + 2 - 1) / 128.0f);
    EXPECT_FLOAT_EQ(f.text[11].u - f.text[6].u, 10 / 256.0f);
    EXPECT_FLOAT_EQ(f.text[11].v - f.text[6].v, 18 / 128.0f);

    // Another origin moves everything; the queue is empty after a frame.
    _sFix::setPosition(0, 0);
    _sFix::put(2, 3, "A");
    _sFix::execute();
    EXPECT_EQ(_sFix::getLastFrame().text[6].x, 16.0f);
    EXPECT_EQ(_sFix::getLastFrame().text[6].y, 48.0f);
    EXPECT_TRUE(frame().empty());
}

TEST_F(Fix, StringsDrawByAscendingPriorityAndEqualOnesInQueuingOrder) {
    start();
    _sFix::setPriority(1.0f);
    _sFix::putPlain(0, 0, "high, queued first");
    _sFix::setPriority(0.0f);
    _sFix::putPlain(0, 1, "low 1");
    _sFix::setPriority(0.5f);
    _sFix::putPlain(0, 2, "middle");
    _sFix::setPriority(0.0f);
    _sFix::putPlain(0, 3, "low 2");
    _sFix::setPriority(1.0f);
    _sFix::putPlain(0, 4, "high 2");
    _sFix::setPriority(-1.0f);
    _sFix::putPlain(0, 5, "lowest");
    EXPECT_EQ(frame(), (std::vector<std::string>{"0 5 7 lowest", "0 1 7 low 1", "0 3 7 low 2", "0 2 7 middle",
                                                 "0 0 7 high, queued first", "0 4 7 high 2"}));
}

TEST_F(Fix, EachPutFormTakesItsTextAndColour) {
    start();
    _sFix::setColor(colour(1));  // read by no put
    _sFix::putPlain(0, 0, "100% %d %s");
    _sFix::putPlain(1, 1, colour(12), "plain");
    _sFix::put(2, 2, "%d%%", 50);
    _sFix::put(3, 3, colour(9), "%s-%03d", "x", 7);
    struct Args {
        static void pass(long column, long row, const char* format, ...) {
            va_list args;
            va_start(args, format);
            _sFix::putVaList(column, row, format, args);
            va_end(args);
            va_start(args, format);
            _sFix::putVaList(column, row + 1, colour(5), format, args);
            va_end(args);
        }
    };
    Args::pass(-4, 4, "[%c]", 'q');
    _sFix::putPlain(0, 7, "back\\slash\nline");
    EXPECT_EQ(frame(), (std::vector<std::string>{"0 0 7 100% %d %s", "1 1 12 plain", "2 2 7 50%", "3 3 9 x-007",
                                                 "-4 4 7 [q]", "-4 5 5 [q]", "0 7 7 back\\\\slash\\nline"}));
}

TEST_F(Fix, WhatDoesNotFitIsDropped) {
    start();
    // 512 strings a frame.
    for (int i = 0; i < 513; ++i) _sFix::put(0, i, "%d", i);
    std::vector<std::string> lines = frame();
    ASSERT_EQ(lines.size(), 512u);
    EXPECT_EQ(lines.back(), "0 511 7 511");

    // 8192 units of text: eight strings of 1000 characters and their
    // terminators take 8008; the ninth does not fit, a short one still does.
    const std::string long1000(1000, 'w');
    for (int i = 0; i < 9; ++i) _sFix::putPlain(0, i, long1000.c_str());
    _sFix::putPlain(0, 9, std::string(183, 's').c_str());
    _sFix::putPlain(0, 10, "no room");
    lines = frame();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "0 7 7 " + long1000);
    EXPECT_EQ(lines[8], "0 9 7 " + std::string(183, 's'));

    // A format result of 5000 bytes is cut to 4095.
    const std::string long5000(5000, 'f');
    _sFix::put(0, 0, "%s", long5000.c_str());
    lines = frame();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "0 0 7 " + std::string(4095, 'f'));
}

TEST_F(Fix, OneTextInEachEncodingGivesTheSameUnits) {
    start();
    // "A" and HIRAGANA LETTER A, and "1".
    struct Case {
        uint32_t encoding;
        const char* text;
    };
    const Case cases[] = {{0, "A\xE3\x81\x82" "1"}, {1, "A\x82\xA0" "1"}, {2, "A\xA4\xA2" "1"}};
    for (const Case& c : cases) {
        _sFix::setEncoding(static_cast<_sFix::FIX_ENCODING_TYPE>(c.encoding));
        _sFix::putPlain(0, 0, c.text);
        EXPECT_EQ(frame(), std::vector<std::string>{"0 0 7 A\xE3\x81\x82" "1"}) << c.encoding;
    }
    // Other encodings queue nothing.
    _sFix::setEncoding(static_cast<_sFix::FIX_ENCODING_TYPE>(3));
    _sFix::putPlain(0, 0, "A");
    EXPECT_TRUE(frame().empty());

    // Malformed UTF-8 ends the text where it starts; EUC-JP is cut at 255
    // bytes.
    _sFix::setEncoding(_sFix::FIX_ENCODING_UTF8);
    _sFix::putPlain(0, 0, "ok\x80" "lost");
    _sFix::setEncoding(_sFix::FIX_ENCODING_EUC);
    _sFix::putPlain(0, 1, std::string(300, 'e').c_str());
    EXPECT_EQ(frame(), (std::vector<std::string>{"0 0 7 ok", "0 1 7 " + std::string(255, 'e')}));
}

TEST_F(Fix, ColoursShadowsBoxesAndMissingCharacters) {
    start();
    _sFix::putPlain(0, 0, colour(1), "A");
    _sFix::putPlain(0, 1, colour(9), " A");
    _sFix::setTransparencyFront(0.5f);
    _sFix::setTransparencyBack(0.25f);
    _sFix::putPlain(0, 2, colour(15), "{");
    _sFix::setTransparency(2.0f);
    _sFix::putPlain(0, 3, colour(6), "?");
    _sFix::execute();
    const _sFix::Frame f = _sFix::getLastFrame();

    // Colour 1: red text on a dark red shadow.
    ASSERT_EQ(f.textVertexCount, 6u * (2 + 2 + 1 + 2));
    EXPECT_EQ(bytesOf(f.text[0]), (std::vector<int>{0x40, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(bytesOf(f.text[6]), (std::vector<int>{0xFF, 0x80, 0x80, 0xFF}));
    // Colour 9: the blank and 'A' each on a dark red box, one cell each,
    // under all text; no shadows.
    ASSERT_EQ(f.boxVertexCount, 6u * 3);
    const float box[6][2] = {{8, 24}, {16, 24}, {8, 40}, {16, 24}, {8, 40}, {16, 40}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.boxes[i].x, box[i][0]) << i;
        EXPECT_EQ(f.boxes[i].y, box[i][1]) << i;
        EXPECT_EQ(f.boxes[6 + i].x, box[i][0] + 8) << i;
        EXPECT_EQ(bytesOf(f.boxes[i]), (std::vector<int>{0x40, 0x00, 0x00, 0xFF}));
    }
    EXPECT_EQ(bytesOf(f.text[12]), (std::vector<int>{0xFF, 0x80, 0x80, 0xFF}));
    EXPECT_EQ(f.text[18].x, 16.0f);  // 'A' after the blank
    // Colour 15 with halved and quartered alpha: '{' drawn as '?'.
    EXPECT_EQ(bytesOf(f.boxes[12]), (std::vector<int>{0x40, 0x40, 0x40, 63}));
    EXPECT_EQ(bytesOf(f.text[24]), (std::vector<int>{0xFF, 0xFF, 0xFF, 127}));
    // Colour 6 with alpha held at 255; the real '?' samples what '{' did.
    EXPECT_EQ(bytesOf(f.text[30]), (std::vector<int>{0x40, 0x00, 0x40, 0xFF}));
    EXPECT_EQ(bytesOf(f.text[36]), (std::vector<int>{0xFF, 0x80, 0xFF, 0xFF}));
    EXPECT_EQ(f.text[24].u, f.text[36].u);
    EXPECT_EQ(f.text[24].v, f.text[36].v);
}

// A font file under a temporary data root: made here, or damaged.
class FixFileFont : public Fix {
protected:
    void SetUp() override {
        Fix::SetUp();
        root_ = tempPath("kiv");
        ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
    }
    void TearDown() override {
        Fix::TearDown();
        for (const std::string& f : files_) std::remove(f.c_str());
        for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d) rmdir(d->c_str());
        rmdir(root_.c_str());
    }

    void write(const std::string& directory, const fontwriter::Bytes& bytes) {
        const std::string dir = root_ + "/" + directory;
        mkdir(dir.c_str(), 0700);
        dirs_.push_back(dir);
        files_.push_back(dir + "fix_pc_k.dxz");
        ASSERT_TRUE(fontwriter::saveFile(files_.back().c_str(), bytes));
    }

    // '?' and 'A' on one page; 'A' advances 9 and sits 2 left of the pen and
    // 9 below it.
    static fontwriter::FontSpec ownFont() {
        fontwriter::FontSpec spec = fontfixture::withCodes({'?', 'A'});
        spec.pages = {fontwriter::PageImage{16, 16, std::vector<uint32_t>(256, 0xFFFFFFFFu)}};
        return spec;
    }

    // Where the glyph quad of a lone 'A' at (0, 0) begins.
    static std::pair<float, float> quadOfA() {
        _sFix::putPlain(0, 0, "A");
        _sFix::execute();
        const _sFix::Frame f = _sFix::getLastFrame();
        if (f.textVertexCount != 12) return {-1000, -1000};
        return {f.text[6].x, f.text[6].y};
    }

    std::string root_;
    std::vector<std::string> dirs_;
    std::vector<std::string> files_;
};

TEST_F(FixFileFont, AFontFileReplacesTheBuiltInOne) {
    write("fix/", fontwriter::writeFont(ownFont(), "dxz"));
    testsupport::ScopedEnv root("KIV_DIR", root_.c_str());
    _sFix::initialize(true);
    ASSERT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    EXPECT_EQ(quadOfA(), std::make_pair(6.0f, 17.0f));
    _sFix::terminate();

    // Another directory; the built-in font when the file is not there.
    write("other/", fontwriter::writeFont(ownFont(), "dxz"));
    _sFix::initialize(true, "other/");
    EXPECT_EQ(quadOfA(), std::make_pair(6.0f, 17.0f));
    _sFix::terminate();
    _sFix::initialize(true, "missing/");
    EXPECT_EQ(quadOfA(), std::make_pair(8.0f, 8.0f));
    _sFix::terminate();
    // Asked for the built-in font, the file is not read.
    _sFix::initialize(false);
    EXPECT_EQ(quadOfA(), std::make_pair(8.0f, 8.0f));
}

TEST_F(FixFileFont, ADamagedFontFileFallsBackToTheBuiltInOne) {
    fontwriter::Bytes damaged = fontwriter::writeFont(ownFont(), "dxz");
    damaged.resize(damaged.size() / 2);
    write("fix/", damaged);
    testsupport::ScopedEnv root("KIV_DIR", root_.c_str());
    _sFix::initialize(true);
    ASSERT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    EXPECT_EQ(quadOfA(), std::make_pair(8.0f, 8.0f));
}

TEST_F(FixFileFont, WithoutKivDirTheRootIsTheCurrentDirectory) {
    write("fix/", fontwriter::writeFont(ownFont(), "dxz"));
    testsupport::ScopedEnv root("KIV_DIR", nullptr);
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    _sFix::initialize(true);
    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    EXPECT_EQ(quadOfA(), std::make_pair(6.0f, 17.0f));
}

TEST_F(FixFileFont, AFontWhosePagesCannotBeLoadedTurnsTheOverlayOff) {
    fontwriter::FontSpec spec = ownFont();
    spec.pages.clear();
    spec.pageFile = {'n', 'o', ' ', 'p', 'a', 'g', 'e', 's'};
    write("fix/", fontwriter::writeFont(spec, "dxz"));
    testsupport::ScopedEnv root("KIV_DIR", root_.c_str());
    _sFix::initialize(true);
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    _sFix::putPlain(0, 0, "A");
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(_sSerial::_sSceneDatabase::get(511), nullptr);
}

TEST_F(Fix, TheOverlayStartsOnceAndKeepsItsPageDatabaseInSlot511) {
    start();
    _sSerial::_sSceneDatabase* pages = _sSerial::_sSceneDatabase::get(511);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getBankNumber(), static_cast<uint32_t>(-2));
    _sFix::putPlain(0, 0, "kept");
    _sFix::initialize(false);  // on already: nothing, the queue stays
    EXPECT_EQ(_sSerial::_sSceneDatabase::get(511), pages);
    EXPECT_EQ(frame(), std::vector<std::string>{"0 0 7 kept"});
}

TEST_F(Fix, TheEnginesTerminateStopsTheOverlayBeforeTheDatabasesGo) {
    start();
    static bool activeInHook = false;
    testhooks::onTerminate = [] { activeInHook = _sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE; };
    _sSystem::terminate();
    testhooks::onTerminate = nullptr;
    EXPECT_TRUE(activeInHook);
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    EXPECT_EQ(_sSerial::_sSceneDatabase::get(511), nullptr);
    _sFix::putPlain(0, 0, "after");
    EXPECT_TRUE(frame().empty());
}

// The built-in font image as the engine carries it.
TEST_F(Fix, TheBuiltInFontHasItsMetricsAndOnePageOfA4R4G4B4) {
    ASSERT_GT(g_dxoFontAsciiSize, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_dxoFontAscii), 2), "KQ");
    EXPECT_EQ(g_dxoFontAscii[2], 2);
    dalvent::Database* font = dalvent::Database::createFromMemory(g_dxoFontAscii, g_dxoFontAsciiSize);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->point, 12);
    EXPECT_EQ(font->max_ascent, 16);
    EXPECT_EQ(font->max_descent, 0);
    EXPECT_EQ(font->max_glyph_w, 8);
    EXPECT_EQ(font->max_glyph_h, 16);
    EXPECT_EQ(font->glyph_margin, 2);
    EXPECT_EQ(font->tex_page, 1u);
    EXPECT_EQ(font->tex_w, 256);
    EXPECT_EQ(font->tex_h, 128);
    ASSERT_EQ(font->glyph_cnt, 91);
    ASSERT_EQ(font->glyph.count, 91);
    for (uint16_t code = 0x20; code <= 0x7A; ++code) {
        const dalvent::Glyph* g = font->getGlyphByUNICODE(code);
        ASSERT_NE(g, nullptr) << code;
        EXPECT_EQ(g->cell_inc_x, 8) << code;
        EXPECT_EQ(g->page, 0) << code;
        EXPECT_EQ(g->origin_x, 2) << code;
        EXPECT_EQ(g->origin_y, 14) << code;
        EXPECT_EQ(g->box_x2 - g->box_x1, 8) << code;
        EXPECT_EQ(g->box_y2 - g->box_y1, 16) << code;
        EXPECT_LE(g->box_x2 + 1, 256) << code;
        EXPECT_LE(g->box_y2 + 1, 128) << code;
    }
    EXPECT_EQ(font->getGlyphByUNICODE(0x1F), nullptr);
    EXPECT_EQ(font->getGlyphByUNICODE('{'), nullptr);

    // The page: a scene database with one 256 x 128 texture of format 2,
    // its image an uncompressed 16-bit DDS without mipmaps.
    ASSERT_EQ(font->texture.count, 1);
    const dalvent::FilePrimitive& file = font->texture.data[0]->file;
    pelorin::Serializer serializer;
    _sSerial::_sSceneDatabase* pages = nullptr;
    ASSERT_EQ(_sSerial::_sSceneDatabase::deserializeFromMemory(&pages, &serializer, file.getData(), file.getSize(),
                                                                0, 0),
              _sSerial::_sSceneDatabase::kRESULT_OK);
    ASSERT_EQ(pages->getTextureNumber(), 1u);
    const _sSerial::_sTexture* page = pages->getTexture(0);
    EXPECT_EQ(page->width, 256);
    EXPECT_EQ(page->height, 128);
    EXPECT_EQ(page->format, 2);
    ASSERT_NE(page->textureImage, nullptr);
    const auto* dds = static_cast<const uint8_t*>(page->textureImage->getTexFile());
    ASSERT_EQ(page->textureImage->getFileSize(), 128u + 256 * 128 * 2);
    auto word = [dds](int at) { return uint32_t(dds[at]) | dds[at + 1] << 8 | dds[at + 2] << 16 | dds[at + 3] << 24; };
    EXPECT_EQ(std::memcmp(dds, "DDS ", 4), 0);
    EXPECT_EQ(word(12), 128u);
    EXPECT_EQ(word(16), 256u);
    EXPECT_EQ(word(28), 0u);     // no mipmaps
    EXPECT_EQ(word(80), 0x41u);  // RGB with alpha, no four-character code
    EXPECT_EQ(word(88), 16u);
    EXPECT_EQ(word(92), 0x0F00u);
    EXPECT_EQ(word(96), 0x00F0u);
    EXPECT_EQ(word(100), 0x000Fu);
    EXPECT_EQ(word(104), 0xF000u);
    // The blank is clear; 'A' (glyph 33) has ink.
    auto texel = [dds](int x, int y) { return dds[128 + (y * 256 + x) * 2] | dds[128 + (y * 256 + x) * 2 + 1] << 8; };
    int blankInk = 0, aInk = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            blankInk += (texel(2 + x, 2 + y) & 0xF000) != 0;
            aInk += (texel(12 * 12 + 2 + x, 20 + 2 + y) & 0xF000) != 0;
        }
    EXPECT_EQ(blankInk, 0);
    EXPECT_GT(aInk, 20);
    pages->setSerializer(nullptr);
    pages->unlink();
    font->destroy();
}

}  // namespace
