// Fuzz target: text tables and camera resources from any bytes, read as the
// object chunks of an effect resource block in either byte order. Whatever
// the bytes, a read fails or gives an object whose texts and default values
// can be walked (every string value terminated, in an array of its own),
// that copies and writes again, and that reads back the same.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effect/draw/DalventTextTable.h"
#include "effect/draw/VelkoraCameraResource.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/SceneFixture.h"

namespace {

using fuzz::require;
using dalvent_text_table_pelorin::DalventText;
using dalvent_text_table_pelorin::DefaultData;

// Both entry points call this first, since either may be the first to run in a process. The
// initialisation sits in the initialiser of a local static, so it runs on the first call and later
// calls do nothing.
void start() {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
}

// Flattens a table into one string, so that two tables can be compared with ==. Numbers of every
// type go in through value.u, so 0x3FC00000 is written as 1069547520. A type above kTYPE_STRING
// adds only its number, and the ids of default values are not part of the string.
std::string summary(const DalventTextTable* t) {
    std::string s = t->_strName.getText();
    for (int32_t i = 0; i < t->_vecText.count; ++i) s += "|" + std::to_string(t->_vecText.data[i].id) + t->_vecText.data[i].text.getText();
    for (int32_t i = 0; i < t->_vecDefaultData.count; ++i) {
        const _sFontDef::Variant& v = t->_vecDefaultData.data[i].variant;
        s += "#" + std::to_string(v.type);
        // Appending reads up to the terminator, so walking the value is also what tests that it
        // has one.
        if (v.type == _sFontDef::kTYPE_STRING) s += v.value.str;
        else if (v.type < _sFontDef::kTYPE_STRING) s += std::to_string(v.value.u);
    }
    return s;
}

// The summary is taken once, before cloning and writing, so a clone or a write that altered the
// table would show up in the last comparison too. The caller keeps its reference; only the objects
// made here are unlinked.
void check(DalventTextTable* table, const char* extension) {
    const std::string before = summary(table);
    auto* copy = static_cast<DalventTextTable*>(pelorin::ClassObject::clone(table, true));
    require(copy != nullptr && summary(copy) == before);
    // The summaries already match, so only addresses are compared. The table is still read and
    // written after the copy is unlinked, so it must not depend on the copy's memory.
    for (int32_t i = 0; i < table->_vecDefaultData.count; ++i)
        if (table->_vecDefaultData.data[i].variant.type == _sFontDef::kTYPE_STRING)
            require(copy->_vecDefaultData.data[i].variant.value.str != table->_vecDefaultData.data[i].variant.value.str);
    copy->unlink();
    // A value of no known type is not written: what comes back has none.
    bool writable = true;
    for (int32_t i = 0; i < table->_vecDefaultData.count; ++i)
        writable = writable && table->_vecDefaultData.data[i].variant.type <= _sFontDef::kTYPE_STRING;
    if (!writable) return;
    const scenefixture::Bytes again = scenefixture::writeScene(table, extension, "texts");
    require(!again.empty());
    pelorin::Serializer serializer;
    // Unlike arbitrary input, a file just written here has to load: a null root leaves back null
    // and aborts below.
    pelorin::Object* root = scenefixture::readScene(serializer, again, extension);
    auto* back = root != nullptr ? pelorin::dynamicCast<DalventTextTable>(root) : nullptr;
    require(back != nullptr && summary(back) == before);
    back->unlink();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size > (1u << 20)) return 0;
    const scenefixture::Bytes bytes(data, data + size);
    // The same bytes are tried under both extensions. A null root is an ordinary refusal and moves
    // on to the next one.
    for (const char* extension : {"pql", "pqb"}) {
        pelorin::Serializer serializer;
        pelorin::Object* root = scenefixture::readScene(serializer, bytes, extension);
        if (root == nullptr) continue;
        if (auto* table = pelorin::dynamicCast<DalventTextTable>(root)) check(table, extension);
        if (auto* camera = pelorin::dynamicCast<VelkoraCameraResource>(root)) {
            const scenefixture::Bytes again = scenefixture::writeScene(camera, extension, "cam");
            require(!again.empty());
        }
        // The casts above are views of root, so this comes after both; a root of neither type is
        // dropped here as well.
        root->unlink();
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    start();
    for (const char* extension : {"pql", "pqb"}) {
        auto* table = pelorin::createObject<DalventTextTable>();
        table->_strName.set("board");
        table->setVectorSize(2);
        // Two texts are allotted but only the first is set, so the seed also holds an entry as
        // setVectorSize left it.
        table->setDalventText(0, DalventText{3, pelorin::String("$[0:5d]$c1$[1]")});
        table->setDefaultDataVectorSize(4);
        DefaultData d;
        // One value for each type from 0 to 3. Since d is reused and release() goes by its current
        // type, the string pass has to change that type before d is released again or goes out of
        // scope.
        for (uint32_t type = 0; type < 4; ++type) {
            d.release();
            d.id = type;
            d.variant.type = static_cast<_sFontDef::VariantTypeID>(type);
            if (type == _sFontDef::kTYPE_STRING) d.variant.value.str = "abc";
            else d.variant.value.u = 0x3FC00000u;
            table->setDefaultData(type, d);
            if (type == _sFontDef::kTYPE_STRING) d.variant.type = _sFontDef::kTYPE_SIGNED_INTEGER;  // not ours to free
        }
        const scenefixture::Bytes file = scenefixture::writeScene(table, extension, "texts");
        table->unlink();
        seeds->emplace_back(file.begin(), file.end());
        auto* camera = pelorin::createObject<VelkoraCameraResource>();
        camera->_cameraID = 2;
        const scenefixture::Bytes cam = scenefixture::writeScene(camera, extension, "cam");
        camera->unlink();
        seeds->emplace_back(cam.begin(), cam.end());
    }
}
