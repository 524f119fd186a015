// Fuzz target: the chunk reader on arbitrary bytes, loaded from memory with
// the reader's switches off, on, and on with the checksum made to match (so
// that mutated bodies get past it); bytes that open like a compressed
// wrapper are also read through the adapter. Whatever the input, a load
// fails or gives a database whose references all point at its own objects
// of the right class, and which writes and reads back to the same values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/object/ChunkProcessor.h"
#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/Reflection.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/StreamAdapterLZSS.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "runtime/object/System.h"
#include "tests/fuzz/FuzzSupport.h"

namespace cfuzz {

struct Pair {
    int16_t a = 0;
    float b = 0;
};

// Reading must take the members in the order they are written here, or a pair would not survive
// the round trip.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& out, const Pair& p) { return out << p.a << p.b; }
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& in, Pair& p) { return in >> p.a >> p.b; }

}  // namespace cfuzz

template <>
struct pelorin::PrimitiveTraits<cfuzz::Pair> {
    // The size as streamed, 2 bytes for the int16_t and 4 for the float, not sizeof(Pair), which
    // alignment usually pads to 8.
    static constexpr int storageSize = 6;
    static constexpr const char* typeNames[] = {"Pair"};
};

namespace cfuzz {

class LibFuzz : public pelorin::Library<LibFuzz> {
public:
    const char* getLibraryName() const override { return "fuzz"; }
    int getVersion() const override { return 1; }
    // Must go on accepting what getVersion() returns, or the library would refuse its own version.
    bool testVersion(int version) const override { return version == 1; }
};

class Base : public pelorin::Object {
    PELORIN_CLASS(cfuzz, Base, pelorin::Object, id, name)

public:
    int32_t id;
    pelorin::String name;
};

// Between them the fields cover each kind that describe() tells apart, with a strong and a weak
// reference among the links. The fields inherited from Base make the walk up the superclasses
// matter, and a Base link may also hold a Tree.
class Tree : public Base {
    PELORIN_CLASS(cfuzz, Tree, Base, on, small, wide, pair, values, labels, pairs, first, back, kids, seen)

public:
    bool on;
    uint8_t small;
    uint32_t wide;
    Pair pair;
    pelorin::Vector<float> values;
    pelorin::Vector<pelorin::String> labels;
    pelorin::Vector<Pair> pairs;
    Base* first;
    Tree* back;
    pelorin::ObjectVector<Base, true> kids;
    pelorin::ObjectVector<Tree, false> seen;
};

// Derives from Object directly, so no Tree link may point at one: it gives the reader a known
// class that is still wrong for every reference.
class Odd : public pelorin::Object {
    PELORIN_CLASS(cfuzz, Odd, pelorin::Object, count)

public:
    int16_t count;
};

PELORIN_DEFINE_LIBRARY(LibFuzz);

PELORIN_VALUE_FIELD(Base, id, "s32", 0);
PELORIN_VALUE_FIELD(Base, name, "pelorin::String", 1);
PELORIN_DEFINE_CLASS(Base, LibFuzz, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(Tree, on, "bool", 0);
PELORIN_VALUE_FIELD(Tree, small, "u8", 0);
PELORIN_VALUE_FIELD(Tree, wide, "u32", 0);
PELORIN_VALUE_FIELD(Tree, pair, "Pair", 0);
PELORIN_ARRAY_FIELD(Tree, values, "f32", 0);
PELORIN_ARRAY_FIELD(Tree, labels, "pelorin::String", 0);
PELORIN_ARRAY_FIELD(Tree, pairs, "Pair", 0);
// Strong here and weak on the next line is what lets writeTree() point back at a parent, or at the
// object itself, without a cycle of owning links.
PELORIN_OBJECT_FIELD(Tree, first, pelorin::STRONG, 0);
PELORIN_OBJECT_FIELD(Tree, back, pelorin::WEAK, 0);
PELORIN_OBJECT_ARRAY_FIELD(Tree, kids, "cfuzz::Base", 0);
PELORIN_OBJECT_ARRAY_FIELD(Tree, seen, "cfuzz::Tree", 0);
PELORIN_DEFINE_CLASS(Tree, LibFuzz, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(Odd, count, "s16", 0);
PELORIN_DEFINE_CLASS(Odd, LibFuzz, pelorin::CONCRETE);

}  // namespace cfuzz

namespace {

using pelorin::ChunkProcessor;
using pelorin::ObjectDatabase;

using fuzz::require;

// Drops all diagnostics, since malformed input is the normal case here.
void quiet(kiv::ErrorLevel, const char*) {}

// Both entry points call this, as seeds may be asked for before any input runs; the flag keeps the
// runtime from being initialised twice.
void start() {
    static bool started = false;
    if (started) return;
    started = true;
    pelorin::System::initializeSystem(0);
    kiv::Platform::setDiagnosisHandler(quiet);
}

template <class F>
void forEachField(pelorin::Object* object, F&& f) {
    // Goes from the object's own class up through its superclasses, so a Tree gives its own fields
    // first and then those of Base. The order depends only on the class, which makes two
    // descriptions comparable.
    for (const pelorin::ClassObject* c = object->getClassObject(); c != nullptr; c = c->getSuperClass())
        for (const pelorin::FieldObject* field = c->getFieldList(); field != nullptr; field = field->getNextField())
            f(field);
}

// Values as a little-endian operator writes them, references as ids of the
// database; aborts on a reference that is not one of its objects or of the
// wrong class.
std::string describe(const ObjectDatabase& db) {
    // Class names, array sizes and ids collect here as text while the values collect in op, and
    // the value bytes are appended once at the end.
    std::string out;
    pelorin::PrimitiveOperatorLE op;
    // Ids stand in for addresses, which differ between two loads of the same data. Null is let
    // through, but any other target without an id in this database aborts.
    auto idOf = [&](pelorin::Object* target) {
        int id = db.getObjectId(target);
        require(target == nullptr || id >= 0);
        return std::to_string(id) + ",";
    };
    for (int i = 0; i < db.getNumObjects(); ++i) {
        pelorin::Object* object = db.getObject(i);
        out += object->getClassObject()->getClassName();
        forEachField(object, [&](const pelorin::FieldObject* f) {
            switch (ChunkProcessor::getFieldKind(f)) {
            case ChunkProcessor::FIELD_PRIMITIVE:
                require(static_cast<const pelorin::PrimitiveFieldAbstract*>(f)->dump(object, op));
                break;
            case ChunkProcessor::FIELD_ARRAY: {
                const auto* a = static_cast<const pelorin::ArrayFieldAbstract*>(f);
                for (int k = 0; k < a->getArraySize(object); ++k) require(a->dumpByIndex(object, k, op));
                // The sizes keep neighbouring arrays apart: lengths 2 and 1 could leave the same
                // value bytes as 1 and 2, but the text reads "2,1," against "1,2,".
                out += std::to_string(a->getArraySize(object)) + ",";
                break;
            }
            case ChunkProcessor::FIELD_OBJECT: {
                const auto* r = static_cast<const pelorin::ObjectFieldAbstract*>(f);
                pelorin::Object* target = r->get(object);
                require(target == nullptr || r->isTypeSafe(target));
                out += idOf(target);
                break;
            }
            case ChunkProcessor::FIELD_OBJECT_ARRAY: {
                const auto* r = static_cast<const pelorin::ObjectArrayFieldAbstract*>(f);
                for (int k = 0; k < r->getArraySize(object); ++k) {
                    pelorin::Object* target = r->getByIndex(object, k);
                    require(target == nullptr || r->isTypeSafe(target));
                    out += idOf(target);
                }
                break;
            }
            // Fields of other kinds take no part in the comparison.
            case ChunkProcessor::FIELD_OTHER:
                break;
            }
        });
        out += ";";
    }
    const auto& bytes = op.getOutput();
    // The test avoids asking for a pointer to the first byte of an empty output.
    if (bytes.getSize() != 0) out.append(reinterpret_cast<const char*>(bytes.getPtr(0)), bytes.getSize());
    return out;
}

// Strong links may form cycles in a hostile file; cutting every link lets the
// database's release free them all.
void breakReferences(ObjectDatabase& db) {
    // Has to come after every comparison, since describe() would find no links afterwards. Plain
    // values are left as they are.
    for (int i = 0; i < db.getNumObjects(); ++i) {
        pelorin::Object* object = db.getObject(i);
        forEachField(object, [&](const pelorin::FieldObject* f) {
            switch (ChunkProcessor::getFieldKind(f)) {
            case ChunkProcessor::FIELD_OBJECT:
                static_cast<const pelorin::ObjectFieldAbstract*>(f)->set(object, nullptr);
                break;
            case ChunkProcessor::FIELD_OBJECT_ARRAY:
                static_cast<const pelorin::ObjectArrayFieldAbstract*>(f)->setArraySize(object, 0);
                break;
            default:
                break;
            }
        });
    }
}

// A loaded database writes, and what it writes reads back the same.
void checkLoaded(ObjectDatabase& db) {
    // Taken before the write, so the second reading is held to the values as loaded even if
    // writing were to alter the database.
    const std::string before = describe(db);
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    pelorin::ChunkProcessorBinary writer(1);
    require(writer.write(&sink, &db));
    const auto& bytes = sink.getWriteBuffer();
    pelorin::MemoryStream source;
    source.initializeReadBuffer(bytes.getPtr(0), bytes.getSize());
    pelorin::ChunkProcessorBinary reader;
    // The switches are static, so this reading runs under whatever the caller set; with the
    // checksum on, the writer's own checksum has to pass too.
    ObjectDatabase* again = reader.parse(&source);
    require(again != nullptr);
    require(describe(*again) == before);
    breakReferences(*again);
    // parse() leaves its database to the caller, so it is deleted here once its links are cut.
    delete again;
}

void loadFromMemory(const uint8_t* data, size_t size, bool checks) {
    // Set on every load because the switches are shared by all readers and keep the values of the
    // load before.
    pelorin::ChunkProcessorBinary::_verifyClass = checks;
    pelorin::ChunkProcessorBinary::_verifyCRC = checks;
    pelorin::Serializer s;
    pelorin::Object* root = s.deserializeFromMemory(data, static_cast<unsigned>(size));
    // A failed load may leave no database or one without a root. If there is a root, it must be
    // the database's own, and the database cannot be empty.
    if (ObjectDatabase* db = s.getDatabase()) {
        require(root == db->getRootObject());
        require(db->getNumObjects() > 0 || root == nullptr);
        checkLoaded(*db);
        // The database stays with the serializer and is not deleted here, unlike one that parse()
        // returns.
        breakReferences(*db);
    }
    // The load gives its caller a reference to the root; it is released after the last use of the
    // database in this function.
    if (root != nullptr) root->unlink();
}

void loadCompressed(const uint8_t* data, size_t size) {
    pelorin::ChunkProcessorBinary::_verifyClass = false;
    // The input's length decides whether the checksum is tested, so both settings get used without
    // spending an input byte: 100 bytes leave it off, 101 turn it on.
    pelorin::ChunkProcessorBinary::_verifyCRC = (size & 1) != 0;
    pelorin::MemoryStream source;
    source.initializeReadBuffer(data, static_cast<uint32_t>(size));
    pelorin::Stream* chain = nullptr;
    // Reading this byte relies on the caller's size test. The caller also lets only 1 and 2
    // through, so the other branch means 2.
    if (data[2] == 1) {
        auto* a = new pelorin::StreamAdapterLZSS();
        a->initialize(pelorin::Stream::STREAM_MODE_NONE);
        a->attach(&source, false);
        a->initializeRead();
        chain = a;
    } else {
        auto* a = new pelorin::StreamAdapterLZW();
        a->initialize(pelorin::Stream::STREAM_MODE_NONE);
        a->attach(&source, false);
        a->initializeRead();
        chain = a;
    }
    pelorin::ChunkProcessorBinary reader;
    ObjectDatabase* db = reader.parse(chain);
    if (db != nullptr) {
        checkLoaded(*db);
        breakReferences(*db);
        delete db;
    }
    // Deleted while source, a local the adapter reads from, still exists.
    delete chain;
}

// Builds a small graph with the awkward shapes in it: a shared leaf, a link to itself, a link back
// to the parent, an imported and an exported object, and one that nothing refers to. The wide form
// has longer arrays and a 200-character name.
std::string writeTree(bool bigEndian, bool wide) {
    using namespace cfuzz;
    Tree* root = pelorin::createObject<Tree>();
    Tree* child = pelorin::createObject<Tree>();
    Base* leaf = pelorin::createObject<Base>();
    Odd* odd = pelorin::createObject<Odd>();
    Base* outside = pelorin::createObject<Base>();
    root->id = 1;
    root->name.set("root");
    root->on = true;
    root->small = 9;
    root->wide = 0x01020304;
    root->pair = Pair{-3, 0.5f};
    root->values.setArraySize(wide ? 40 : 3);
    for (int i = 0; i < root->values.count; ++i) root->values.data[i] = static_cast<float>(i) * 0.5f;
    root->labels.setArraySize(2);
    root->labels.data[1].set("label");
    root->pairs.setArraySize(1);
    root->first = child;
    root->back = root;
    // Only the first three slots are filled below, so the wide form also writes three that were
    // never set.
    root->kids.setArraySize(wide ? 6 : 3);
    root->kids.setByIndex(0, leaf);
    root->kids.setByIndex(1, child);
    root->kids.setByIndex(2, outside);
    root->seen.setArraySize(1);
    root->seen.setByIndex(0, child);
    child->name.set("child");
    child->back = root;
    child->first = leaf;
    // The line above stores a bare pointer in a strong field, so the reference that field will
    // release is added by hand; the creation reference is still released at the end.
    leaf->link();
    leaf->name.set(wide ? std::string(200, 'w').c_str() : "leaf");
    odd->count = 7;

    pelorin::Serializer s;
    ObjectDatabase* db = s.getDatabase();
    db->setMetaInfo("author", "fuzz");
    db->setMetaInfo("comment", "seed");
    // Marked as an import before the recursive add, which reaches the object through root's kids.
    db->setImportSymbol(outside, "thing", "elsewhere");
    db->addObjectRecursive(root);
    // Nothing links to odd, so the recursive add from root would miss it.
    db->addObjectOne(odd);
    db->setExportSymbol(child, "child");
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    // The ending of the name selects the byte order, .pqb for big and .pql for little, while the
    // bytes go to the sink.
    s.serialize(nullptr, bigEndian ? "seed.pqb" : "seed.pql", "seed", &sink);
    const auto& b = sink.getWriteBuffer();
    std::string out(reinterpret_cast<const char*>(b.getPtr(0)), b.getSize());
    // root's first holds child's creation reference.
    for (pelorin::Object* o : {static_cast<pelorin::Object*>(root), static_cast<pelorin::Object*>(odd)}) o->unlink();
    // These two creation references were never handed to a field, so they are released here; the
    // written bytes have already been copied into out.
    leaf->unlink();
    outside->unlink();
    return out;
}

std::string compress(const std::string& plain) {
    return fuzz::pack<pelorin::StreamAdapterLZW>(plain.data(), plain.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    // Inputs above 262144 bytes are skipped.
    if (size > (256u << 10)) return 0;
    loadFromMemory(data, size, false);
    loadFromMemory(data, size, true);
    if (size > 16) {
        // The same bytes under a checksum that matches them.
        std::vector<uint8_t> fixed(data, data + size);
        // The checksum covers everything from byte 16 on and is stored in bytes 12 to 15, so
        // patching it does not change what it covers. At least one byte must follow the header.
        uint32_t crc = pelorin::calc_crc(fixed.data() + 16, static_cast<uint32_t>(size - 16));
        bool big = fixed[0] == 'X';
        // A first byte of 'X' marks big-endian data: 0x11223344 is then stored as 11 22 33 44,
        // otherwise as 44 33 22 11.
        for (int i = 0; i < 4; ++i) fixed[12 + i] = static_cast<uint8_t>(crc >> (big ? 8 * (3 - i) : 8 * i));
        loadFromMemory(fixed.data(), fixed.size(), true);
    }
    // Small compressed inputs only: a few kilobytes may stand for megabytes.
    if (size > 4 && size <= 2048 && data[0] == 'K' && data[1] == 'Q' && (data[2] == 1 || data[2] == 2))
        loadCompressed(data, size);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // The classes must be registered before writeTree() can create objects.
    start();
    seeds->push_back(writeTree(false, false));
    seeds->push_back(writeTree(true, false));
    seeds->push_back(writeTree(false, true));
    // The only compressed seed uses LZW; the LZSS branch is left to mutation of the third byte.
    seeds->push_back(compress(writeTree(false, false)));
}
