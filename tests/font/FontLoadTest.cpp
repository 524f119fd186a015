// Loading font databases that the font writer made: every file kind from a
// file and from memory, the refusals, the lookup table, the lookups by UCS-2
// and Shift_JIS, kerning and destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font/Database.h"
#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "src/serial/SceneDatabase.h"
#include "tests/support/ChunkBuilder.h"
#include "tests/support/FontFixture.h"
#include "tools/FontWriter.h"

using dalvent::Database;
using dalvent::Glyph;
using fontwriter::ByteOrder;
using fontwriter::Bytes;
using fontwriter::FontSpec;

namespace {

class FontLoad : public ::testing::Test {
protected:
    // Started once per process and left running: stopping it cannot be undone.
    static void SetUpTestSuite() {
        // The flag is static to the function because gtest runs this set-up again when the suite
        // is repeated in one process. It covers this fixture only; FontSchema keeps a flag of its
        // own.
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
    }
};

// Owns the caller's reference of a loaded font.
struct Loaded {
    // Null when the load was refused, which several tests expect. The arrow operator does not
    // check, so a test must assert that db is not null before it goes through it.
    Database* db;
    explicit Loaded(Database* d) : db(d) {}
    ~Loaded() {
        // destroy is used rather than unlink because it also drops the lookup table along with the
        // caller's reference. The null check lets a refused load be held in the same way as a good
        // one.
        if (db != nullptr) db->destroy();
    }
    // A copy would call destroy a second time for a single reference.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    Database* operator->() const { return db; }
};

Database* fromMemory(const Bytes& b) { return Database::createFromMemory(b.data(), b.size()); }

// An empty file is only reported here and does not stop the test. Callers therefore assert on the
// result before using it.
Database* fromSpec(const FontSpec& spec, const char* extension = "dxo") {
    const Bytes file = fontwriter::writeFont(spec, extension);
    EXPECT_FALSE(file.empty());
    return fromMemory(file);
}

// Texels count up from the seed repeated in each byte, so swapped, shifted or cut pages show up in
// a byte comparison. For page(4, 2, 2) they run from 0x02020202 to 0x02020209.
fontwriter::PageImage page(uint16_t w, uint16_t h, uint32_t seed) {
    fontwriter::PageImage p{w, h, {}};
    // The width is widened first so that the product is computed as unsigned 32-bit and not as a
    // promoted int.
    for (uint32_t i = 0; i < uint32_t{w} * h; ++i) p.texels.push_back(seed * 0x01010101u + i);
    return p;
}

// Each value here is chosen to expose a particular reading mistake. The codes rise, which both the
// lookup table and the glyph-by-glyph comparison in expectFont depend on.
FontSpec fullFont() {
    FontSpec spec = fontfixture::withCodes({0x20, 0x41, 0x54, 0x3042});
    spec.platform = "PC";
    spec.library = "dalvent";
    spec.comment = "a comment";
    spec.flags = 4;
    // Negative origins come back right only if the field is read as signed 16-bit; -300 also needs
    // both of its bytes.
    spec.glyphs[1].origin_x = -300;
    spec.glyphs[1].origin_y = -2;
    spec.glyphs[1].kerning = {{0x41, -1}, {0x54, -3}};
    // 70000 does not fit in 16 bits: an amount cut to that width would come back as 4464.
    spec.glyphs[2].kerning = {{0x41, 70000}};
    spec.glyphs[3].page = 1;
    // The heights differ so that the height of the first page (4) and that of the last page (2)
    // cannot be mistaken for each other.
    spec.pages = {page(4, 4, 1), page(4, 2, 2)};
    return spec;
}

// Compares a loaded database with its spec field by field. The page figures below are fixed
// numbers, so it only suits a spec that has the two pages of fullFont. The pages argument holds
// the expected bytes of the texture blob.
void expectFont(const Database* db, const FontSpec& spec, const Bytes& pages) {
    ASSERT_NE(db, nullptr);
    EXPECT_STREQ(db->id.getPtr(0), "DVFONTDB");
    EXPECT_STREQ(db->platform.getPtr(0), spec.platform.c_str());
    EXPECT_STREQ(db->library.getPtr(0), spec.library.c_str());
    EXPECT_STREQ(db->name.getPtr(0), spec.name.c_str());
    EXPECT_STREQ(db->comment.getPtr(0), spec.comment.c_str());
    EXPECT_EQ(db->flags, spec.flags);
    EXPECT_EQ(db->point, spec.point);
    EXPECT_EQ(db->max_ascent, spec.max_ascent);
    EXPECT_EQ(db->max_descent, spec.max_descent);
    EXPECT_EQ(db->max_glyph_w, spec.max_glyph_w);
    EXPECT_EQ(db->max_glyph_h, spec.max_glyph_h);
    EXPECT_EQ(db->glyph_margin, spec.glyph_margin);
    // These four come from the pages and not from plain spec fields: two pages, 4 texels wide, the
    // first 4 high and the last 2 high.
    EXPECT_EQ(db->tex_page, 2u);
    EXPECT_EQ(db->tex_w, 4);
    EXPECT_EQ(db->tex_h, 4);
    EXPECT_EQ(db->tex_last_h, 2);
    // The stored count and the length of the vector are separate values that a file can make
    // disagree, so both are checked. They are asserted because the loop indexes the vector by the
    // spec's size.
    ASSERT_EQ(db->glyph_cnt, spec.glyphs.size());
    ASSERT_EQ(db->glyph.count, static_cast<int32_t>(spec.glyphs.size()));
    for (size_t i = 0; i < spec.glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& want = spec.glyphs[i];
        const Glyph* g = db->getGlyphByUNICODE(want.code);
        // Comparing pointers proves that the lookup returns the very object in the vector and not
        // merely an equal one. It holds only while the codes are distinct and rising, since a
        // later duplicate would win the slot.
        ASSERT_EQ(g, db->glyph.data[i]);
        EXPECT_EQ(g->cell_inc_x, want.cell_inc_x);
        EXPECT_EQ(g->cell_inc_y, want.cell_inc_y);
        EXPECT_EQ(g->page, want.page);
        EXPECT_EQ(g->origin_x, want.origin_x);
        EXPECT_EQ(g->origin_y, want.origin_y);
        EXPECT_EQ(g->box_x1, want.box_x1);
        EXPECT_EQ(g->box_y1, want.box_y1);
        EXPECT_EQ(g->box_x2, want.box_x2);
        EXPECT_EQ(g->box_y2, want.box_y2);
        // As with the glyphs, the stored count and the real length are both asserted before the
        // pairs are indexed.
        ASSERT_EQ(g->kerning_info_cnt, want.kerning.size());
        ASSERT_EQ(g->kerning_info.count, static_cast<int32_t>(want.kerning.size()));
        for (size_t k = 0; k < want.kerning.size(); ++k) {
            EXPECT_EQ(g->kerning_info.data[k]->second, want.kerning[k].second);
            EXPECT_EQ(g->kerning_info.data[k]->amount, want.kerning[k].amount);
        }
    }
    // There is one resource however many pages the font has, because all pages share a single
    // blob.
    ASSERT_EQ(db->texture.count, 1);
    const dalvent::FilePrimitive& file = db->texture.data[0]->file;
    // The size must match first: std::equal takes its length from pages and would otherwise read
    // past the end of a shorter blob.
    ASSERT_EQ(file.getSize(), pages.size());
    EXPECT_TRUE(std::equal(pages.begin(), pages.end(), file.getData()));
}

// The offset of needle in haystack; SIZE_MAX when absent.
size_t find(const Bytes& haystack, const Bytes& needle) {
    // An absent needle needs a value of its own, because 0 is a valid offset. The first match
    // wins.
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return it == haystack.end() ? SIZE_MAX : static_cast<size_t>(it - haystack.begin());
}

}  // namespace

TEST_F(FontLoad, EveryKindLoadsFromAFileAndFromMemoryInBothByteOrders) {
    const FontSpec spec = fullFont();
    Bytes pages;
    {
        // The expected page bytes are taken from the database the writer builds in memory, so they
        // have not passed through the reader under test.
        Database* built = fontwriter::build(spec);
        ASSERT_NE(built, nullptr);
        ASSERT_EQ(built->texture.count, 1);
        const auto& f = built->texture.data[0]->file;
        // Copied out before the unlink, since the bytes belong to the built database.
        pages.assign(f.getData(), f.getData() + f.getSize());
        built->unlink();
    }
    const struct {
        const char* extension;
        ByteOrder order;
        // The first four bytes of the file. They are reversed in a big-endian dxo, while a dxz
        // starts the same way in both orders, so its head does not tell the order of the packed
        // content.
        Bytes head;
    } kinds[] = {
        {"dxo", ByteOrder::LittleEndian, {'P', 'E', 'L', 'X'}},
        {"dxo", ByteOrder::BigEndian, {'X', 'L', 'E', 'P'}},
        {"dxz", ByteOrder::LittleEndian, {'K', 'Q', 2, 0}},
        {"dxz", ByteOrder::BigEndian, {'K', 'Q', 2, 0}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(testing::Message() << kind.extension << (kind.order == ByteOrder::BigEndian ? " big" : " little"));
        const Bytes file = fontwriter::writeFont(spec, kind.extension, kind.order);
        // Guards the four-byte slice taken on the next line.
        ASSERT_GT(file.size(), 4u);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), kind.head);
        {
            // The inner block destroys this database before the same font is loaded again from a
            // file.
            Loaded db(fromMemory(file));
            expectFont(db.db, spec, pages);
        }
        // The file needs the extension of its kind because createFromFile goes by it; the same
        // kind of content under "abc" is refused in a later test.
        fontfixture::TempFile temp(file, kind.extension);
        Loaded db(Database::createFromFile(temp.path()));
        expectFont(db.db, spec, pages);
    }

    // The page blob is a scene file with one texture a page.
    pelorin::Serializer serializer;
    pelorin::Object* root = serializer.deserializeFromMemory(pages.data(), static_cast<unsigned int>(pages.size()));
    ASSERT_NE(root, nullptr);
    // dynamicCast does the run-time check of the class, and the static_cast only changes the
    // pointer type. A root of another class therefore shows up as null at the assertion below.
    auto* scene = static_cast<_sSerial::_sSceneDatabase*>(_sSerial::_sSceneDatabase::__pClassObject->dynamicCast(root));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->version, _sSerial::_sSceneDatabase::kVERSION_LIMIT);
    EXPECT_EQ(scene->platform, _sSerial::_sSceneDatabase::kPLATFORM);
    ASSERT_EQ(scene->getTextureNumber(), 2);
    EXPECT_EQ(scene->getTexture(1)->width, 4);
    EXPECT_EQ(scene->getTexture(1)->height, 2);
    // Every texture carries a complete DDS file, so the second one must equal what writeDds makes
    // of the second page alone.
    const Bytes dds = fontwriter::writeDds(spec.pages[1]);
    const _sSerial::_sTextureImage* image = scene->getTexture(1)->getTextureImage();
    ASSERT_NE(image, nullptr);
    // Asserted first because memcmp reads dds.size() bytes from both sides.
    ASSERT_EQ(image->getFileSize(), dds.size());
    EXPECT_EQ(0, std::memcmp(image->getTexFile(), dds.data(), dds.size()));
    // scene is the same object as root, so this one call gives back the reference for both.
    root->unlink();
}

TEST_F(FontLoad, MemoryBlocksThatAreNoFontGiveNull) {
    const Bytes plain = fontwriter::writeFont(fontfixture::withCodes({0x41}), "dxo");
    const Bytes packed = fontwriter::writeFont(fontfixture::withCodes({0x41}), "dxz");
    // The edits below touch offset 2 and everything from offset 5 on. More than 8 bytes means that
    // at least four of them get overwritten.
    ASSERT_GT(packed.size(), 8u);
    Bytes lzss = packed, otherType = packed, broken = packed;
    // A good packed file has 2 at this offset. The values on either side of it, 1 and 3, must both
    // be refused.
    lzss[2] = 1;
    otherType[2] = 3;
    // A code above the next one to be assigned ends the decoding.
    std::fill(broken.begin() + 5, broken.end(), 0xFF);
    // Besides the three damaged packed files there are bare or incomplete heads, an empty block, a
    // plain font cut after 40 bytes, and bytes that start like neither kind.
    const Bytes cases[] = {
        lzss, otherType, broken, {'K', 'Q', 2}, {'P', 'E', 'L', 'X'}, {'K', 'Q'}, {}, Bytes(plain.begin(), plain.begin() + 40),
        {0x12, 0x34, 0x56, 0x78, 0x9A},
    };
    for (const Bytes& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size());
        // data() of an empty vector may or may not be null, so null is passed explicitly to make
        // the empty case the same everywhere.
        EXPECT_EQ(Database::createFromMemory(c.empty() ? nullptr : c.data(), c.size()), nullptr);
    }
    // The size alone looks plausible here, so the pointer itself has to be checked.
    EXPECT_EQ(Database::createFromMemory(nullptr, 100), nullptr);
    // The undamaged file still loads, which shows that the refusals above come from the damage and
    // not from the spec, and that they leave the loader usable.
    Loaded ok(fromMemory(plain));
    EXPECT_NE(ok.db, nullptr);
}

TEST_F(FontLoad, FilesThatCannotBeReadGiveNull) {
    const Bytes plain = fontwriter::writeFont(fontfixture::withCodes({0x41}), "dxo");
    EXPECT_EQ(Database::createFromFile(nullptr), nullptr);
    EXPECT_EQ(Database::createFromFile("/nonexistent/font.dxo"), nullptr);
    // An extension without a handler, and a file cut short.
    fontfixture::TempFile other(plain, "abc");
    EXPECT_EQ(Database::createFromFile(other.path()), nullptr);
    // Half the file still has its head and the right extension, so the refusal has to come from
    // the missing content.
    fontfixture::TempFile cut(Bytes(plain.begin(), plain.begin() + plain.size() / 2), "dxo");
    EXPECT_EQ(Database::createFromFile(cut.path()), nullptr);
}

TEST_F(FontLoad, OnlyAFontDatabaseWithExactlyTheFontIdLoads) {
    // Near misses of the id: other case, one character short, one too many, empty, a trailing
    // space, and a wrong first letter. A prefix comparison or one that ignores case would let some
    // of them in.
    const struct {
        const char* id;
        bool loads;
    } cases[] = {
        {"DVFONTDB", true}, {"dvfontdb", false}, {"DVFONTD", false}, {"DVFONTDBX", false},
        {"", false},        {"DVFONTDB ", false}, {"XVFONTDB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        FontSpec spec = fontfixture::withCodes({0x41});
        spec.id = c.id;
        for (const char* extension : {"dxo", "dxz"}) {
            const Bytes file = fontwriter::writeFont(spec, extension);
            // Most rows expect null here, which Loaded accepts. Both routes are tried for both
            // kinds because each must apply the id check.
            Loaded fromBlock(fromMemory(file));
            EXPECT_EQ(fromBlock.db != nullptr, c.loads) << extension;
            fontfixture::TempFile temp(file, extension);
            Loaded fromFile(Database::createFromFile(temp.path()));
            EXPECT_EQ(fromFile.db != nullptr, c.loads) << extension;
        }
    }
    // A root of another class: the page scene file on its own.
    const Bytes scene = fontwriter::writePages({page(2, 2, 1)});
    // Without this, an empty scene would be refused for being empty and the class of the root
    // would never be tested.
    ASSERT_FALSE(scene.empty());
    EXPECT_EQ(fromMemory(scene), nullptr);
    fontfixture::TempFile asFont(scene, "dxo");
    EXPECT_EQ(Database::createFromFile(asFont.path()), nullptr);
}

TEST_F(FontLoad, LookupTableSpansTheFirstToTheLastGlyph) {
    std::vector<uint16_t> ascii;
    // 0x20 to 0x7A inclusive is 91 codes without a gap, hence the 91 slots expected below.
    for (uint16_t c = 0x20; c <= 0x7A; ++c) ascii.push_back(c);
    const struct {
        std::vector<uint16_t> codes;
        int glyphCount;  // -1: the number of glyphs
        // Last code minus first code plus one: 0x4E00 - 0x20 + 1 = 0x4DE1. It has to be wider than
        // the codes, because the full range needs 0x10000 slots.
        uint32_t length;
        // Code and the glyph number it finds, or -1 for none.
        std::vector<std::pair<uint16_t, int>> lookups;
    } cases[] = {
        {ascii, -1, 91, {{0x1F, -1}, {0x20, 0}, {0x41, 0x21}, {0x7A, 90}, {0x7B, -1}, {0, -1}, {0xFFFF, -1}}},
        {{0x20, 0x4E00}, -1, 0x4DE1, {{0x20, 0}, {0x30, -1}, {0x4DFF, -1}, {0x4E00, 1}, {0x4E01, -1}}},
        // Every 16-bit code: 65536 slots.
        {{0x0000, 0x8000, 0xFFFF}, -1, 0x10000, {{0, 0}, {0x7FFF, -1}, {0x8000, 1}, {0xFFFF, 2}}},
        // The later of two glyphs of one code.
        {{0x41, 0x41, 0x42}, -1, 2, {{0x41, 1}, {0x42, 2}}},
        {{}, -1, 0, {{0, -1}, {0x41, -1}}},
        // Out of order: no range holds anything.
        {{0x50, 0x40}, -1, 0, {{0x40, -1}, {0x50, -1}}},
        // Only the first glyph_cnt glyphs, and never more than there are.
        {{0x41, 0x42, 0x43}, 2, 2, {{0x41, 0}, {0x42, 1}, {0x43, -1}}},
        {{0x41, 0x42, 0x43}, 9, 3, {{0x43, 2}}},
        {{0x41, 0x42, 0x43}, 0, 0, {{0x41, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codes.size() << " glyphs, count " << c.glyphCount);
        FontSpec spec = fontfixture::withCodes(c.codes);
        // Changes only the stored count. The file still holds all of its glyphs, so the two can
        // disagree in either direction.
        if (c.glyphCount >= 0) spec.glyph_cnt = static_cast<uint16_t>(c.glyphCount);
        Loaded db(fromSpec(spec));
        ASSERT_NE(db.db, nullptr);
        EXPECT_EQ(db->getTableLength(), c.length);
        for (const auto& [code, index] : c.lookups) {
            // The glyph is identified by its address. With two glyphs of code 0x41, comparing
            // codes could not tell which of them the table kept.
            const Glyph* want = index >= 0 ? db->glyph.data[index] : nullptr;
            EXPECT_EQ(db->getGlyphByUNICODE(code), want) << std::hex << code;
        }
        if (c.codes == ascii) {
            // The rows above only sample this font; here every code in the gapless range must find
            // its own glyph.
            for (size_t i = 0; i < ascii.size(); ++i) ASSERT_EQ(db->getGlyphByUNICODE(ascii[i]), db->glyph.data[i]);
        }
    }
}

TEST_F(FontLoad, ShiftJisLookupsGoThroughUcs2) {
    // In Shift_JIS these characters are 0x41, 0x82A0, 0x889F and 0xB1. 0x8145 converts to U+30FB,
    // which lies inside the table's range but has no glyph. 0x80 is no character, and 0x7F is
    // never a valid second byte.
    Loaded db(fromSpec(fontfixture::withCodes({0x41, 0x3042, 0x4E9C, 0xFF71})));
    ASSERT_NE(db.db, nullptr);
    const struct {
        uint16_t sjis;
        int glyph;
    } cases[] = {{0x41, 0}, {0x82A0, 1}, {0x889F, 2}, {0xB1, 3}, {0x8145, -1}, {0x80, -1}, {0x817F, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(db->getGlyphBySJIS(c.sjis), c.glyph >= 0 ? db->glyph.data[c.glyph] : nullptr) << std::hex << c.sjis;
}

TEST_F(FontLoad, KerningOnlyWithFlagValueFourByALowerBoundSearch) {
    FontSpec spec = fontfixture::withCodes({0x41, 0x54, 0x56, 0x57});
    // The seconds must rise for the search to work. It stops at the first second not below the one
    // asked for and then needs an exact match: 0x42 stops at 0x54 and gives 0, and 0x57 runs off
    // the end and gives 0.
    spec.glyphs[0].kerning = {{0x41, -1}, {0x54, -3}, {0x56, -2}};
    spec.glyphs[1].kerning = {{0x41, -4}};
    // Pairs stored but not counted, and counted but not stored.
    spec.glyphs[2].kerning = {{0x41, -5}};
    spec.glyphs[2].kerning_info_cnt = 0;
    // The count promises two pairs while the vector is empty, so the search must not go by the
    // count alone.
    spec.glyphs[3].kerning_info_cnt = 2;
    // The last two rows start from codes without a glyph: 0x58 lies beyond the table, 0x42 inside
    // it on an empty slot. Both give 0.
    const struct {
        uint16_t first, second;
        int32_t amount;
    } pairs[] = {
        {0x41, 0x41, -1}, {0x41, 0x54, -3}, {0x41, 0x56, -2}, {0x41, 0x40, 0}, {0x41, 0x42, 0},
        {0x41, 0x55, 0},  {0x41, 0x57, 0},  {0x54, 0x41, -4}, {0x54, 0x40, 0}, {0x54, 0x42, 0},
        {0x56, 0x41, 0},  {0x57, 0x41, 0},  {0x58, 0x41, 0},  {0x42, 0x41, 0},
    };
    // Only the bit of value 4 matters. 5 and all ones contain it; 3, 8 and 0xFFFFFFFB, which is
    // every bit but that one, do not.
    for (uint32_t flags : {4u, 5u, 0xFFFFFFFFu, 0u, 3u, 8u, 0xFFFFFFFBu}) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << flags);
        // The flags are stored in the file, so the font is written and loaded anew for every
        // value.
        spec.flags = flags;
        Loaded db(fromSpec(spec));
        ASSERT_NE(db.db, nullptr);
        for (const auto& p : pairs) {
            const int32_t want = (flags & 4) != 0 ? p.amount : 0;
            EXPECT_EQ(db->getKerningAmount(p.first, p.second), want) << std::hex << p.first << " " << p.second;
        }
        // The glyph's own answer does not look at the flags.
        EXPECT_EQ(db->getGlyphByUNICODE(0x41)->getKerningAmount(0x56), -2);
        EXPECT_EQ(db->getGlyphByUNICODE(0x54)->getKerningAmount(0x41), -4);
        // This glyph has a pair for 0x41 but a count of 0, so the pair stays invisible here too.
        EXPECT_EQ(db->getGlyphByUNICODE(0x56)->getKerningAmount(0x41), 0);
    }
}

TEST_F(FontLoad, DestroyFreesTheTableAndGivesBackTheCallersReference) {
    Database* db = fromSpec(fontfixture::withCodes({0x41, 0x42}));
    ASSERT_NE(db, nullptr);
    ASSERT_NE(db->getGlyphByUNICODE(0x41), nullptr);
    // A second reference keeps the object alive through destroy, so that its state can still be
    // inspected afterwards.
    db->link();
    EXPECT_EQ(db->getReferenceCount(), 2);
    db->destroy();
    // destroy gives back one reference, the caller's, and leaves the added one alone.
    EXPECT_EQ(db->getReferenceCount(), 1);
    EXPECT_EQ(db->getTableLength(), 0u);
    // With the table gone a lookup finds nothing, even for a code that was found before.
    EXPECT_EQ(db->getGlyphByUNICODE(0x41), nullptr);
    db->unlink();
}

// The reader asks the library about the version a file records only while
// class verification is on.
TEST_F(FontLoad, LibraryVersionsOutsideTheAcceptedRangeAreRefusedWhenChecked) {
    // The switch is static and shared by the whole process, so its value is saved here and put
    // back after each pair of loads.
    const bool verify = pelorin::ChunkProcessorBinary::_verifyClass;
    const Bytes file = fontwriter::writeFont(fontfixture::withCodes({0x41}), "dxo");
    // The library table entry: the name with its terminator, then the version.
    const size_t at = find(file, {'d', 'a', 'l', 'v', 'e', 'n', 't', 0, 0x31, 0x10, 0x05, 0x20});
    // The bytes searched for end in 0x20051031, lowest byte first. If the library's version
    // changes, the search fails here until the pattern is changed as well.
    ASSERT_NE(at, SIZE_MAX);
    const struct {
        uint32_t version;
        // The accepted range is closed: each end loads, and the next value outside it does not.
        bool loads;
    } cases[] = {{0x20050322, false}, {0x20050323, true}, {0x20051031, true}, {0x20051032, false}};
    for (const auto& c : cases) {
        Bytes patched = file;
        // Skips the 8 bytes of "dalvent" and its terminator, then writes the version lowest byte
        // first: 0x20050322 becomes 22 03 05 20.
        for (int i = 0; i < 4; ++i) patched[at + 8 + i] = static_cast<uint8_t>(c.version >> (8 * i));
        // The patch changes checksummed bytes. Renewing the checksum leaves the version as the
        // only possible reason for a refusal.
        testsupport::ChunkBuilder::fixChecksum(patched);
        pelorin::ChunkProcessorBinary::_verifyClass = true;
        Loaded checked(fromMemory(patched));
        // The same bytes are loaded again without the check, which proves that the file is
        // otherwise sound.
        pelorin::ChunkProcessorBinary::_verifyClass = false;
        Loaded unchecked(fromMemory(patched));
        pelorin::ChunkProcessorBinary::_verifyClass = verify;
        EXPECT_EQ(checked.db != nullptr, c.loads) << std::hex << c.version;
        EXPECT_NE(unchecked.db, nullptr) << std::hex << c.version;
    }
}
