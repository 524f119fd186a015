/*
 * Loads a bitmap font from a file or a memory block and finds its glyphs by character code. Both
 * loaders run the serializer, then check the root's class, then the id text, and build the lookup
 * table last; a root that fails a check is released and the caller gets null. Lookups by Shift_JIS
 * and for kerning all go through getGlyphByUNICODE, which depends on that table.
 */
#include "font/Database.h"

#include <climits>

#include "font/CodeUtils.h"
#include "font/Libdalvent.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/Reflection.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/StreamAdapterLZW.h"

namespace dalvent {

PELORIN_VALUE_FIELD(Database, id, "pelorin::String", 1);
PELORIN_VALUE_FIELD(Database, platform, "pelorin::String", 1);
PELORIN_VALUE_FIELD(Database, library, "pelorin::String", 1);
PELORIN_VALUE_FIELD(Database, name, "pelorin::String", 1);
PELORIN_VALUE_FIELD(Database, comment, "pelorin::String", 1);
PELORIN_VALUE_FIELD(Database, flags, "u32", 1);
PELORIN_VALUE_FIELD(Database, point, "u16", 1);
PELORIN_VALUE_FIELD(Database, max_ascent, "u16", 1);
PELORIN_VALUE_FIELD(Database, max_descent, "u16", 1);
PELORIN_VALUE_FIELD(Database, max_glyph_w, "u16", 1);
PELORIN_VALUE_FIELD(Database, max_glyph_h, "u16", 1);
PELORIN_VALUE_FIELD(Database, tex_page, "u32", 1);
PELORIN_VALUE_FIELD(Database, tex_w, "u16", 1);
PELORIN_VALUE_FIELD(Database, tex_h, "u16", 1);
PELORIN_VALUE_FIELD(Database, tex_last_h, "u16", 1);
PELORIN_VALUE_FIELD(Database, glyph_margin, "u16", 1);
PELORIN_VALUE_FIELD(Database, glyph_cnt, "u16", 1);
PELORIN_OBJECT_ARRAY_FIELD(Database, glyph, "Glyph", 1);
PELORIN_OBJECT_ARRAY_FIELD(Database, texture, "TextureResource", 1);
PELORIN_DEFINE_CLASS(Database, Libdalvent, pelorin::CONCRETE);

namespace {

// The text of s up to its first zero, never past its stored size, equals
// want.
bool sameText(const pelorin::String& s, const char* want) {
    const uint32_t size = s.getSize();
    const char* text = size > 0 ? s.getPtr(0) : nullptr;
    uint32_t i = 0;
    for (; i < size && text[i] != '\0'; ++i)
        if (want[i] == '\0' || want[i] != text[i]) return false;
    // Reaching the end of s is not enough, since want may be longer: a stored "DVFONT" stops at
    // index 6, where want still has a "D".
    return want[i] == '\0';
}

// A loaded root kept as the font it is, or released.
Database* asDatabase(pelorin::Object* root) {
    if (root == nullptr) return nullptr;
    const pelorin::ClassObject* record = root->getClassObject();
    // static_cast checks nothing at run time, so the class has to be proven first. Subclasses of
    // Database pass too.
    if (record == nullptr || Database::__pClassObject == nullptr || !record->isSubClassOf(Database::__pClassObject)) {
        root->unlink();
        return nullptr;
    }
    return static_cast<Database*>(root);
}

// After the serializer is gone: the id check and the table.
Database* accept(Database* db) {
    if (db == nullptr) return nullptr;
    if (!sameText(db->id, Database::kID)) {
        db->unlink();
        return nullptr;
    }
    // A font whose table could not be built is still returned; its lookups then give null.
    db->createLookupTable();
    return db;
}

}  // namespace

Database* Database::createFromFile(const char* path) {
    if (path == nullptr) return nullptr;
    Database* db = nullptr;
    {
        pelorin::Serializer serializer;
        db = asDatabase(serializer.deserialize(path));
    }
    return accept(db);
}

Database* Database::createFromMemory(const void* data, unsigned long length) {
    // The size is narrowed to 32 bits below, so a longer block would be cut without notice.
    if (data == nullptr || length > UINT32_MAX) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto size = static_cast<uint32_t>(length);
    Database* db = nullptr;
    {
        pelorin::Serializer serializer;
        if (size >= 4 && bytes[0] == 'K' && bytes[1] == 'Q') {
            // Only LZW; a block under LZSS is refused without reading on.
            if (bytes[2] != 2) return nullptr;
            auto* memory = new pelorin::MemoryStream();
            if (memory == nullptr) return nullptr;
            memory->initializeReadBuffer(bytes, size);
            auto* adapter = new pelorin::StreamAdapterLZW();
            if (adapter == nullptr) {
                delete memory;
                return nullptr;
            }
            adapter->initialize(pelorin::Stream::STREAM_MODE_NONE);
            // Up to here the memory stream has to be deleted separately, as the failure path above
            // does; afterwards only the adapter is deleted.
            adapter->attach(memory, true);
            adapter->initializeRead();
            // The name only picks the handler of compressed fonts.
            db = asDatabase(serializer.deserialize(".dxz", adapter));
            delete adapter;
        } else {
            db = asDatabase(serializer.deserializeFromMemory(bytes, size, pelorin::Serializer::BUFFER_TYPE_AUTO));
        }
    }
    return accept(db);
}

void Database::createLookupTable() {
    // Every early return below leaves the font with no table rather than a stale one.
    freeLookupTable();
    const int32_t n = glyph_cnt < glyph.count ? glyph_cnt : glyph.count;
    if (n <= 0 || glyph.data[0] == nullptr || glyph.data[n - 1] == nullptr) return;
    const uint16_t first = glyph.data[0]->code;
    const uint16_t last = glyph.data[n - 1]->code;
    // Glyphs out of order leave no range a lookup could find.
    if (last < first) return;
    const uint32_t length = static_cast<uint32_t>(last) - first + 1;
    auto* table = static_cast<uint16_t*>(kiv::Platform::malloc(length * sizeof(uint16_t)));
    if (table == nullptr) return;
    // Slots of codes without a glyph keep 0, which is also the number of the first glyph;
    // getGlyphByUNICODE tells them apart by comparing codes. Glyphs 0x20, 0x21 and 0x41 make 34
    // slots, with 0, 1 and 2 in slots 0, 1 and 33 and 0 in the others.
    for (uint32_t i = 0; i < length; ++i) table[i] = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Glyph* g = glyph.data[i];
        // The range test keeps a glyph that is out of order from writing outside the table. Of two
        // glyphs with the same code, the later one wins.
        if (g != nullptr && g->code >= first && g->code <= last) table[g->code - first] = static_cast<uint16_t>(i);
    }
    lookupTable = table;
    firstCode = first;
    lastCode = last;
    tableLength = length;
}

void Database::destroy() {
    // The table goes at once, even if someone else still holds a reference; lookups through it
    // return null until createLookupTable runs again.
    freeLookupTable();
    unlink();
}

void Database::preDestroy() {
    freeLookupTable();
    pelorin::Object::preDestroy();
}

void Database::freeLookupTable() {
    kiv::Platform::free(lookupTable);
    // Cleared so that preDestroy after destroy does not free the same table twice.
    lookupTable = nullptr;
    firstCode = 0;
    lastCode = 0;
    tableLength = 0;
}

const Glyph* Database::getGlyphByUNICODE(uint16_t code) const {
    if (lookupTable == nullptr || code < firstCode || code > lastCode) return nullptr;
    const uint16_t index = lookupTable[code - firstCode];
    const Glyph* g = index < glyph.count ? glyph.data[index] : nullptr;
    // Confirms the hit: in a font with glyphs 0x20, 0x21 and 0x41, code 0x30 reads a 0 from its
    // slot and reaches glyph 0x20, which does not match.
    return g != nullptr && g->code == code ? g : nullptr;
}

const Glyph* Database::getGlyphBySJIS(uint16_t code) const {
    // A character without a Unicode counterpart arrives as code 0, which finds nothing unless the
    // font has a glyph for 0.
    return getGlyphByUNICODE(CodeUtils::convertCharSJIStoUCS2(code));
}

int32_t Database::getKerningAmount(uint16_t first, uint16_t second) const {
    if ((flags & kFLAG_KERNING) == 0) return 0;
    const Glyph* g = getGlyphByUNICODE(first);
    // Pairs are stored with the first glyph, so the second character needs no glyph of its own.
    if (g == nullptr || g->kerning_info_cnt == 0) return 0;
    return g->getKerningAmount(second);
}

}  // namespace dalvent
