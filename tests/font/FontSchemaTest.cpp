// The font classes as the object system sees them, the library object, and
// the file blob of the texture resources.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "font/Database.h"
#include "font/FilePrimitive.h"
#include "font/Glyph.h"
#include "font/KerningInfo.h"
#include "font/Libdalvent.h"
#include "font/TextureResource.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "tests/support/Created.h"
#include "tests/support/SchemaCheck.h"

using namespace dalvent;
using testsupport::Created;
using namespace testsupport::schema;
using ClassSpec = Class;

namespace {

// The expected schema of the four font classes, one row per field. Adding, moving or resizing a
// field in a class means changing its row here too. The table is built on the first call and lives
// as long as the process, so the returned reference stays valid.
const std::vector<ClassSpec>& classes() {
    static const std::vector<ClassSpec> table = {
        {"dalvent::Database", "pelorin::Object", true,
         {{"id", "String", P, 0},
          {"platform", "String", P, 0},
          {"library", "String", P, 0},
          {"name", "String", P, 0},
          {"comment", "String", P, 0},
          {"flags", "u32", P, 4},
          {"point", "u16", P, 2},
          {"max_ascent", "u16", P, 2},
          {"max_descent", "u16", P, 2},
          {"max_glyph_w", "u16", P, 2},
          {"max_glyph_h", "u16", P, 2},
          {"tex_page", "u32", P, 4},
          {"tex_w", "u16", P, 2},
          {"tex_h", "u16", P, 2},
          {"tex_last_h", "u16", P, 2},
          {"glyph_margin", "u16", P, 2},
          {"glyph_cnt", "u16", P, 2},
          {"glyph", "ObjectVector", RA, 0, "Glyph=dalvent::Glyph"},
          {"texture", "ObjectVector", RA, 0, "TextureResource=dalvent::TextureResource"}}},
        {"dalvent::Glyph", "pelorin::Object", true,
         {{"code", "u16", P, 2},
          {"cell_inc_x", "u16", P, 2},
          {"cell_inc_y", "u16", P, 2},
          {"page", "u16", P, 2},
          {"origin_x", "s16", P, 2},
          {"origin_y", "s16", P, 2},
          {"box_x1", "u16", P, 2},
          {"box_y1", "u16", P, 2},
          {"box_x2", "u16", P, 2},
          {"box_y2", "u16", P, 2},
          {"kerning_info_cnt", "u16", P, 2},
          {"kerning_info", "ObjectVector", RA, 0, "KerningInfo=dalvent::KerningInfo", 0}}},
        {"dalvent::KerningInfo", "pelorin::Object", true, {{"second", "u16", P, 2}, {"amount", "s32", P, 4}}},
        {"dalvent::TextureResource", "pelorin::Object", true, {{"file", "FilePrimitive", P, 24}}},
    };
    return table;
}

class FontSchema : public ::testing::Test {
protected:
    // Started once per process and left running: stopping it cannot be undone.
    static void SetUpTestSuite() {
        // Keeps a repeated run of this suite from initializing again. The flag is not shared with
        // the FontLoad fixture.
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
    }
};

// Counts the handlers for an extension instead of looking for one, so that a double registration
// shows up as 2.
int handlersFor(const char* extension) {
    int n = 0;
    // The null test comes first so that a slot without a handler is never asked for its extension.
    for (int i = 0; i < pelorin::Serializer::getNumHandler(); ++i)
        if (pelorin::Serializer::getHandler(i) != nullptr &&
            std::strcmp(pelorin::Serializer::getHandlerExtension(i), extension) == 0)
            ++n;
    return n;
}

}  // namespace

TEST_F(FontSchema, EveryClassHasItsFieldsInStoredOrderWithTheirKindsSizesAndRequirements) {
    testsupport::schema::expectClasses(classes(), Libdalvent::getLibrary(), "dalvent::");
}

TEST_F(FontSchema, NewObjectsHoldZerosEmptyTextsAndEmptyVectors) {
    Created<Database> db;
    ASSERT_NE(db.object, nullptr);
    // Pointers are listed because an initializer list of String values would copy each one.
    for (const pelorin::String* s : {&db->id, &db->platform, &db->library, &db->name, &db->comment})
        EXPECT_STREQ(s->getPtr(0), "");
    // Values joined with OR give zero only when every one of them is zero, so one check covers
    // them all.
    EXPECT_EQ(db->flags | db->tex_page, 0u);
    EXPECT_EQ(db->point | db->max_ascent | db->max_descent | db->max_glyph_w | db->max_glyph_h | db->tex_w |
                  db->tex_h | db->tex_last_h | db->glyph_margin | db->glyph_cnt,
              0);
    EXPECT_EQ(db->glyph.count + db->texture.count, 0);
    EXPECT_EQ(db->getTableLength(), 0u);
    // A new database has no table yet, and the lookup has to cope with that, even for code 0.
    EXPECT_EQ(db->getGlyphByUNICODE(0), nullptr);

    Created<Glyph> g;
    EXPECT_EQ(g->code | g->cell_inc_x | g->cell_inc_y | g->page | g->box_x1 | g->box_y1 | g->box_x2 | g->box_y2 |
                  g->kerning_info_cnt,
              0);
    // OR also works for signed fields, where a sum could hide two values that cancel out, such as
    // -1 and 1.
    EXPECT_EQ(g->origin_x | g->origin_y, 0);
    EXPECT_EQ(g->kerning_info.count, 0);
    Created<KerningInfo> k;
    EXPECT_EQ(k->second, 0);
    EXPECT_EQ(k->amount, 0);
    Created<TextureResource> t;
    EXPECT_EQ(t->file.getSize(), 0u);
    EXPECT_EQ(t->file.getData(), nullptr);
    EXPECT_STREQ(t->file.getName().getPtr(0), "");
}

TEST_F(FontSchema, VectorsHoldTheirElementsUntilReplacedOrTheHolderGoes) {
    // Both objects start with one reference, held by the test. The counts below are that one plus
    // whatever the vectors hold.
    Glyph* g = pelorin::createObject<Glyph>();
    KerningInfo* k = pelorin::createObject<KerningInfo>();
    ASSERT_TRUE(g != nullptr && k != nullptr);
    {
        Created<Database> db;
        db->glyph.setArraySize(1);
        db->glyph.setByIndex(0, g);
        g->kerning_info.setArraySize(1);
        g->kerning_info.setByIndex(0, k);
        // One reference from the test and one from the vector.
        EXPECT_EQ(g->getReferenceCount(), 2);
        EXPECT_EQ(k->getReferenceCount(), 2);
        // Replacing an element releases it.
        g->kerning_info.setByIndex(0, nullptr);
        EXPECT_EQ(k->getReferenceCount(), 1);
        // Put back so that the glyph still holds the pair when the database goes out of scope.
        g->kerning_info.setByIndex(0, k);
    }
    // The database went and released the glyph; the glyph holds the pair.
    EXPECT_EQ(g->getReferenceCount(), 1);
    // Still 2: the database held only the glyph, and the glyph lives on through the test's own
    // reference.
    EXPECT_EQ(k->getReferenceCount(), 2);
    // Drops the last reference to the glyph. Its vector goes with it and releases the pair, which
    // brings the count to 1.
    g->unlink();
    EXPECT_EQ(k->getReferenceCount(), 1);
    k->unlink();
}

TEST_F(FontSchema, LibraryNameVersionAndAcceptedVersions) {
    Libdalvent* lib = Libdalvent::getLibrary();
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->getLibraryName(), "dalvent");
    // The library's own version is also the newest one it accepts, so the two must be changed
    // together.
    EXPECT_EQ(lib->getVersion(), 0x20051031);
    EXPECT_EQ(pelorin::Object::getObjectSystem()->getLibraryByName("dalvent"), lib);
    // Both ends of the range are accepted and their outer neighbours are not. Zero, the negative
    // values and the extremes of int guard against a comparison that goes wrong at the limits.
    const struct {
        int version;
        bool accepted;
    } cases[] = {
        {0x20050323, true}, {0x20051031, true}, {0x20050701, true}, {0x20050322, false}, {0x20051032, false},
        {0, false},         {-1, false},        {INT_MIN, false},   {INT_MAX, false},
    };
    for (const auto& c : cases) EXPECT_EQ(lib->testVersion(c.version), c.accepted) << std::hex << c.version;
}

TEST_F(FontSchema, RegisteringAgainKeepsOneLibraryAndOneHandlerPerExtension) {
    Libdalvent* lib = Libdalvent::getLibrary();
    // Taken after getLibrary, so the count already includes this library. It is compared with
    // itself later because other libraries may be registered as well.
    const int libraries = pelorin::Object::getObjectSystem()->getNumLibrary();
    Libdalvent::registerLibrary();
    Libdalvent::registerLibrary();
    EXPECT_EQ(Libdalvent::getLibrary(), lib);
    EXPECT_EQ(pelorin::Object::getObjectSystem()->getNumLibrary(), libraries);
    // A registration that did not notice the earlier one would leave two handlers here.
    EXPECT_EQ(handlersFor("dxo"), 1);
    EXPECT_EQ(handlersFor("dxz"), 1);

    // Gone, then asked for: registered once more, with its handlers.
    Libdalvent::unregisterLibrary();
    EXPECT_EQ(handlersFor("dxo"), 0);
    EXPECT_EQ(handlersFor("dxz"), 0);
    // Asking for the library is enough to register it again. lib is no longer used from here on,
    // since it was obtained before the library was unregistered. The test also ends with the
    // library registered, as later tests in the process need.
    ASSERT_NE(Libdalvent::getLibrary(), nullptr);
    Libdalvent::getLibrary();
    EXPECT_EQ(pelorin::Object::getObjectSystem()->getLibraryByName("dalvent"), Libdalvent::getLibrary());
    EXPECT_EQ(handlersFor("dxo"), 1);
    EXPECT_EQ(handlersFor("dxz"), 1);
}

namespace {

// Makes a named blob from a string. An empty string attaches nothing, which leaves the size at 0
// and the data pointer null.
FilePrimitive blob(const std::string& bytes, const char* name) {
    FilePrimitive f;
    f.setName(name);
    if (!bytes.empty()) {
        // The block comes from the platform's allocator and is not freed here, because the blob
        // takes it over in attach.
        auto* b = static_cast<unsigned char*>(kiv::Platform::malloc(static_cast<uint32_t>(bytes.size())));
        std::memcpy(b, bytes.data(), bytes.size());
        f.attach(b, static_cast<uint32_t>(bytes.size()));
    }
    return f;
}

// A std::string must not be built from a null pointer, hence the test. Passing the length keeps
// zero bytes in the result.
std::string bytesOf(const FilePrimitive& f) {
    return f.getData() != nullptr ? std::string(reinterpret_cast<const char*>(f.getData()), f.getSize()) : std::string();
}

}  // namespace

TEST(FilePrimitive, CopiesAssignmentsAndAttach) {
    FilePrimitive full = blob("abc", "full");
    FilePrimitive copy(full);
    EXPECT_EQ(bytesOf(copy), "abc");
    // Different addresses prove that the bytes were duplicated, so either blob can go without
    // affecting the other.
    EXPECT_NE(copy.getData(), full.getData());
    EXPECT_STREQ(copy.getName().getPtr(0), "full");

    // An empty blob assigned to a full one empties it; the name stays.
    FilePrimitive target = blob("xyz", "target");
    target = FilePrimitive();
    EXPECT_EQ(target.getSize(), 0u);
    EXPECT_EQ(target.getData(), nullptr);
    // Assigning an empty blob clears the bytes only; its empty name is not taken over.
    EXPECT_STREQ(target.getName().getPtr(0), "target");

    // copy of an empty blob changes nothing; of a full one replaces all.
    FilePrimitive kept = blob("kept", "kept");
    kept.copy(FilePrimitive());
    EXPECT_EQ(bytesOf(kept), "kept");
    kept.copy(full);
    EXPECT_EQ(bytesOf(kept), "abc");
    // Unlike the assignment of an empty blob above, copying a full one brings its name along.
    EXPECT_STREQ(kept.getName().getPtr(0), "full");

    // Self-assignment would lose the bytes if the old block were freed before the new one is
    // copied.
    kept = kept;
    EXPECT_EQ(bytesOf(kept), "abc");

    // destroy keeps the name; readFile reads nothing.
    kept.destroy();
    EXPECT_EQ(kept.getSize(), 0u);
    EXPECT_STREQ(kept.getName().getPtr(0), "full");
    // The result is 0 and the blob stays as it was.
    EXPECT_EQ(kept.readFile("anything"), 0);
    EXPECT_EQ(kept.getSize(), 0u);
}

TEST(FilePrimitive, StreamFormIsOneRawBlockInTheChunkByteOrder) {
    // The stored form is a four-byte length in the chunk's byte order, followed by the bytes as
    // they are. "xyz" takes 7 bytes: 03 00 00 00 78 79 7A in little-endian. An empty blob is just
    // four zero bytes.
    const struct {
        bool bigEndian;
        std::string bytes;
        // The rows give the length explicitly because a string built from a bare literal would end
        // at its first zero. The payload starts with x, which is no hex digit; a letter such as a
        // would be swallowed by the \x03 before it.
        std::string stored;
    } cases[] = {
        {false, "", std::string(4, '\0')},
        {true, "", std::string(4, '\0')},
        {false, "xyz", std::string("\x03\0\0\0xyz", 7)},
        {true, "xyz", std::string("\0\0\0\x03xyz", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "big-endian " << c.bigEndian << " size " << c.bytes.size());
        pelorin::PrimitiveOperatorLE le;
        pelorin::PrimitiveOperatorBE be;
        // The cast to the base class gives both branches a common type, so one reference can stand
        // for either byte order.
        pelorin::PrimitiveOperatorBinary& out = c.bigEndian ? static_cast<pelorin::PrimitiveOperatorBinary&>(be) : le;
        out << blob(c.bytes, "not stored");
        const auto& written = out.getOutput();
        const std::string stored =
            written.getSize() > 0 ? std::string(reinterpret_cast<const char*>(written.getPtr(0)), written.getSize()) : "";
        // The exact comparison also shows that the name is left out, since its characters would
        // make the output longer.
        ASSERT_EQ(stored, c.stored);

        // Reading uses new operators and the expected bytes, not the output just written, so a
        // mistake shared by writer and reader cannot cancel itself out.
        pelorin::PrimitiveOperatorLE le2;
        pelorin::PrimitiveOperatorBE be2;
        pelorin::PrimitiveOperatorBinary& in = c.bigEndian ? static_cast<pelorin::PrimitiveOperatorBinary&>(be2) : le2;
        pelorin::MemoryStream source;
        source.initializeReadBuffer(reinterpret_cast<const uint8_t*>(c.stored.data()), static_cast<uint32_t>(c.stored.size()));
        in.setSource(&source);
        // The bytes read replace what the blob held.
        FilePrimitive read = blob("previous", "name");
        in >> read;
        // source is declared after the operators and is destroyed before them, so it is detached
        // while it still exists.
        in.setSource(nullptr);
        EXPECT_FALSE(in.failed());
        EXPECT_EQ(bytesOf(read), c.bytes);
        // bytesOf gives an empty string for null data whatever the size says, so the size is
        // checked separately.
        EXPECT_EQ(read.getSize(), c.bytes.size());
        // The name is not in the stream, so the one the blob had before must survive the read.
        EXPECT_STREQ(read.getName().getPtr(0), "name");
    }
}
