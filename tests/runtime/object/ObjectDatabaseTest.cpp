// The object database: ids, classes and libraries, meta strings, exports,
// imports, resolving references across databases and the depend string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/Libpelorin.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/ObjectField.h"
#include "tests/runtime/object/ChunkFixture.h"
#include "tests/support/Capture.h"

using ctest::Item;
using ctest::Leaf;
using ctest::Node;
using ctest::Other;
using pelorin::Object;
using pelorin::ObjectDatabase;

namespace {

// Both the Database and the Resolve suites run this set-up, since Resolve inherits it, so
// startObjectSystem is called once for each of them in one process.
class Database : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ctest::startObjectSystem(); }
};

// The caller owns one reference to the result and gives it back with unlink. A database or a
// strong field takes its own reference on top, which is why counts below start from 1.
template <class X>
X* make() {
    return pelorin::createObject<X>();
}

// The cast is unchecked, so the name must be that of a single-object field. Array fields go
// through arrayField, and mixing the two would give a pointer of the wrong type.
const pelorin::ObjectFieldAbstract* objectField(const pelorin::ClassObject* c, const char* name) {
    return static_cast<const pelorin::ObjectFieldAbstract*>(c->getFieldByName(name));
}

const pelorin::ObjectArrayFieldAbstract* arrayField(const pelorin::ClassObject* c, const char* name) {
    return static_cast<const pelorin::ObjectArrayFieldAbstract*>(c->getFieldByName(name));
}

TEST_F(Database, PreOrderIdsClassesSuperclassFirstAndLibraries) {
    // A refers to B (owner, the first field) and C (children); B refers to C.
    Node* a = make<Node>();
    Node* b = make<Node>();
    Leaf* c = make<Leaf>();
    a->owner = b;
    a->children.setArraySize(1);
    a->children.setByIndex(0, c);
    b->children.setArraySize(1);
    b->children.setByIndex(0, c);
    // From here c lives only through the two children arrays, so the database has to find it by
    // following the links.
    c->unlink();
    {
        ObjectDatabase db;
        db.addObjectRecursive(a);
        // c can be reached from a as well as from b but is listed once, so there are three ids: a
        // is 0, b is 1, c is 2.
        ASSERT_EQ(db.getNumObjects(), 3);
        EXPECT_EQ(db.getObject(0), a);
        EXPECT_EQ(db.getObject(1), b);
        EXPECT_EQ(db.getObject(2), c);
        EXPECT_EQ(db.getObjectId(c), 2);
        // An id just past the end gives null.
        EXPECT_EQ(db.getObject(3), nullptr);
        EXPECT_EQ(a->getReferenceCount(), 2);
        EXPECT_EQ(db.getRootObject(), a);

        std::vector<std::string> classes;
        for (int i = 0; i < db.getNumClasses(); ++i) classes.push_back(db.getClassObject(i)->getClassName());
        // Adding a brings in Object, Item and Node in that order, b brings nothing new, and c adds
        // only Leaf. A class that no listed object uses has id -1, as Other shows.
        EXPECT_EQ(classes, (std::vector<std::string>{"pelorin::Object", "ctest::Item", "ctest::Node", "ctest::Leaf"}));
        EXPECT_EQ(db.getClassId(Node::__pClassObject), 2);
        EXPECT_EQ(db.getClassId(ctest::Other::__pClassObject), -1);

        ASSERT_EQ(db.getNumLibraries(), 2);
        EXPECT_EQ(db.getLibrary(0), pelorin::Libpelorin::getLibrary());
        EXPECT_EQ(db.getLibrary(1), ctest::LibChunkTest::getLibrary());
        EXPECT_EQ(db.getLocalLibraryVersion(ctest::LibChunkTest::getLibrary()), 2);
        EXPECT_EQ(db.setLocalLibraryVersion(ctest::LibChunkTest::getLibrary(), 1), 1);
        EXPECT_EQ(db.getLocalLibraryVersion(ctest::LibChunkTest::getLibrary()), 1);
    }
    // The database dropped its references when its scope closed, so only the one from creation is
    // left.
    EXPECT_EQ(a->getReferenceCount(), 1);
    a->unlink();
}

TEST_F(Database, AddingTwiceOrAnImportAddsNothing) {
    Item* x = make<Item>();
    Item* y = make<Item>();
    ObjectDatabase db;
    EXPECT_EQ(db.getRootObject(), nullptr);
    EXPECT_FALSE(db.addObjectOne(nullptr));
    EXPECT_TRUE(db.addObjectOne(x));
    EXPECT_FALSE(db.addObjectOne(x));
    // The creation reference and one from the database. The refused second add took none,
    // otherwise clear would leave one behind.
    EXPECT_EQ(x->getReferenceCount(), 2);
    EXPECT_EQ(db.getRootObject(), x);

    EXPECT_FALSE(db.setImportSymbol(x, "e", "d"));  // listed here
    // A null export name is accepted but records nothing, so the import count stays 0.
    EXPECT_TRUE(db.setImportSymbol(y, nullptr, "d"));
    EXPECT_EQ(db.getNumImportSymbols(), 0);
    // An import holds one reference, like a listed object. An object is either listed or imported:
    // y is now refused by addObjectOne and passed over by addObjectRecursive.
    EXPECT_TRUE(db.setImportSymbol(y, "e", "d"));
    EXPECT_EQ(y->getReferenceCount(), 2);
    EXPECT_FALSE(db.addObjectOne(y));
    db.addObjectRecursive(y);
    EXPECT_EQ(db.getNumObjects(), 1);
    EXPECT_EQ(db.getImportObjectId(y), 0);
    EXPECT_EQ(std::string(db.getImportSymbol(0)), "d/e");
    // Setting a symbol again replaces it in place: y keeps import id 0 and takes no second
    // reference. A null database name is written as "*".
    EXPECT_TRUE(db.setImportSymbol(y, "f", nullptr));
    EXPECT_EQ(std::string(db.getImportSymbol(0)), "*/f");
    EXPECT_EQ(y->getReferenceCount(), 2);

    EXPECT_TRUE(db.setExportSymbol(x, nullptr));
    // Only objects listed in this database can be exported, and y is merely an import.
    EXPECT_FALSE(db.setExportSymbol(y, "y"));
    EXPECT_TRUE(db.setExportSymbol(x, "x"));
    EXPECT_EQ(db.getExportObject("x"), x);
    EXPECT_EQ(db.getExportObject("nope"), nullptr);
    EXPECT_EQ(db.getExportObject(static_cast<const char*>(nullptr)), nullptr);

    db.clear();
    EXPECT_EQ(x->getReferenceCount(), 1);
    EXPECT_EQ(y->getReferenceCount(), 1);
    EXPECT_EQ(db.getNumObjects(), 0);
    EXPECT_EQ(db.getNumClasses(), 0);
    EXPECT_EQ(db.getNumExportSymbols(), 0);
    EXPECT_EQ(db.getNumImportSymbols(), 0);
    EXPECT_EQ(db.getNumLibraries(), 2);  // kept
    x->unlink();
    y->unlink();
}

TEST_F(Database, LibraryVersionsOfUnlistedLibraries) {
    ObjectDatabase db;
    EXPECT_EQ(db.getLocalLibraryVersion(ctest::LibChunkTest::getLibrary()), 0);
    // Setting a version does not list the library: the call answers -1 and the library count stays
    // 0.
    EXPECT_EQ(db.setLocalLibraryVersion(ctest::LibChunkTest::getLibrary(), 5), -1);
    EXPECT_EQ(db.getNumLibraries(), 0);
}

TEST_F(Database, MetaInformationByName) {
    ObjectDatabase db;
    db.setMetaInfo("author", "me");
    // Unknown names are ignored. The empty name is ignored too, although entry 0 has "" as its
    // name; the loop below checks that entry 0 stayed empty.
    db.setMetaInfo("nobody", "x");
    db.setMetaInfo("", "x");
    EXPECT_EQ(ctest::text(db.getMetaInfo(ObjectDatabase::METAINFO_AUTHOR)), "me");
    for (int i = 0; i < ObjectDatabase::METAINFO_COUNT; ++i) {
        if (i == ObjectDatabase::METAINFO_AUTHOR) continue;
        EXPECT_EQ(ctest::text(db.getMetaInfo(static_cast<ObjectDatabase::METAINFO>(i))), "") << i;
    }
    const char* names[] = {"", "copyright", "date", "author", "tool", "comment", "depend"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(ObjectDatabase::getMetaInfoName(static_cast<ObjectDatabase::METAINFO>(i)), names[i]);
}

TEST_F(Database, DependStringListsDatabasesInFirstSeenOrder) {
    ObjectDatabase db;
    EXPECT_EQ(ctest::text(db.generateDependMetaString()), "");
    Item* i1 = make<Item>();
    Item* i2 = make<Item>();
    Item* i3 = make<Item>();
    Item* i4 = make<Item>();
    // D1 is named by two imports but appears once, at the place of its first use. An import
    // without a database adds "*" at the end.
    db.setImportSymbol(i1, "a", "D1");
    db.setImportSymbol(i2, "b", "D2");
    db.setImportSymbol(i3, "c", "D1");
    EXPECT_EQ(ctest::text(db.generateDependMetaString()), "D1;D2");
    db.setImportSymbol(i4, "d", nullptr);
    EXPECT_EQ(ctest::text(db.generateDependMetaString()), "D1;D2;*");
    for (Item* i : {i1, i2, i3, i4}) i->unlink();
}

TEST_F(Database, SymbolsSplitAtTheFirstSlash) {
    // Without a slash the database becomes "*", but a leading slash gives an empty database name.
    // Later slashes belong to the export name, so "D/E/F" splits into "D" and "E/F".
    struct Row {
        const char* symbol;
        const char* database;
        const char* name;
    } rows[] = {{"D/E", "D", "E"}, {"E", "*", "E"}, {"/E", "", "E"}, {"D/E/F", "D", "E/F"}, {"*x/E", "*x", "E"}};
    for (const Row& r : rows) {
        pelorin::String d, e;
        ObjectDatabase::splitSymbol(r.symbol, d, e);
        EXPECT_EQ(ctest::text(d), r.database) << r.symbol;
        EXPECT_EQ(ctest::text(e), r.name) << r.symbol;
    }
}

// Two databases exporting under the same name, and a holder whose fields
// wait for them.
class Resolve : public Database {
protected:
    // d1 and d2 both export "E" with different objects, so the object a field receives shows which
    // database answered. Afterwards every object made here has two references, from creation and
    // from its database.
    void SetUp() override {
        d1.setName("D1");
        d2.setName("D2");
        e1 = make<Item>();
        e2 = make<Leaf>();
        wrong = make<Other>();
        d1.addObjectOne(e1);
        d2.addObjectOne(e2);
        d2.addObjectOne(wrong);
        d1.setExportSymbol(e1, "E");
        d2.setExportSymbol(e2, "E");
        d2.setExportSymbol(wrong, "W");
        holder = make<Node>();
        db.addObjectOne(holder);
        owner = objectField(Node::__pClassObject, "owner");
        children = arrayField(Node::__pClassObject, "children");
        holder->children.setArraySize(2);
    }
    // db goes first so that it lets go of holder and its imports. d1 and d2 still keep e1, e2 and
    // wrong alive until the fixture itself is destroyed.
    void TearDown() override {
        db.clear();
        holder->unlink();
        e1->unlink();
        e2->unlink();
        wrong->unlink();
    }

    ObjectDatabase d1, d2, db;
    Item* e1 = nullptr;
    Leaf* e2 = nullptr;
    Other* wrong = nullptr;
    Node* holder = nullptr;
    const pelorin::ObjectFieldAbstract* owner = nullptr;
    const pelorin::ObjectArrayFieldAbstract* children = nullptr;
};

TEST_F(Resolve, NamedDatabaseSetsTheFieldAndImportsTheObject) {
    db.appendUnsolvedSymbol("D2/E", holder, owner);
    EXPECT_FALSE(db.isResolved());
    // While a reference is pending there is no root object, though holder is listed at id 0.
    EXPECT_EQ(db.getRootObject(), nullptr);
    // A null entry in the list is skipped. d1 also exports "E" and comes first, but the symbol
    // names D2.
    const ObjectDatabase* others[] = {&d1, nullptr, &d2};
    EXPECT_TRUE(db.resolve(others, 3));
    EXPECT_TRUE(db.isResolved());
    EXPECT_EQ(holder->owner, e2);
    EXPECT_EQ(db.getRootObject(), holder);
    ASSERT_EQ(db.getNumImportSymbols(), 1);
    EXPECT_STREQ(db.getImportSymbol(0), "D2/E");
    EXPECT_EQ(db.getImportObjectId(e2), 0);
    // A settled entry stays in the list with its holder cleared. The count of 4 for e2 below is
    // creation, d2, the owner field and the import.
    EXPECT_EQ(db.getUnsolvedSymbol(0).holder, nullptr);
    // Strong field and import: one reference each.
    EXPECT_EQ(e2->getReferenceCount(), 4);
    EXPECT_EQ(ctest::text(db.generateDependMetaString()), "D2");
    // Settled entries are looked up again and still found.
    EXPECT_TRUE(db.resolve(others, 3));
}

TEST_F(Resolve, AsteriskLetsTheFirstExporterAnswer) {
    // The last argument is the index in the array field. A symbol without a slash, as in the next
    // line, is looked up like one with "*".
    db.appendUnsolvedSymbol("*/E", holder, children, 1);
    db.appendUnsolvedSymbol("E", holder, owner);
    const ObjectDatabase* others[] = {&d2, &d1};
    EXPECT_TRUE(db.resolve(others, 2));
    EXPECT_EQ(holder->children.data[1], e2);
    EXPECT_EQ(holder->owner, e2);
    EXPECT_STREQ(db.getImportSymbol(0), "*/E");
}

TEST_F(Resolve, MissingExportLeavesTheDatabaseUnresolved) {
    // Two ways to miss: D1 is present but lacks the export, and D3 is not in the list. A named
    // database has no fallback, so the "E" of D1 or D2 is not taken for "D3/E".
    db.appendUnsolvedSymbol("D1/nothing", holder, owner);
    db.appendUnsolvedSymbol("D3/E", holder, owner);
    const ObjectDatabase* others[] = {&d1, &d2};
    EXPECT_FALSE(db.resolve(others, 2));
    EXPECT_FALSE(db.isResolved());
    EXPECT_EQ(holder->owner, nullptr);
    EXPECT_EQ(db.getRootObject(), nullptr);
    EXPECT_EQ(db.getObject(0), holder);
    // The entry keeps its holder, which marks it as still pending.
    EXPECT_EQ(db.getUnsolvedSymbol(0).holder, holder);
}

TEST_F(Resolve, WrongClassIsReportedAndLeavesTheFieldAlone) {
    db.appendUnsolvedSymbol("D2/W", holder, owner);
    db.appendUnsolvedSymbol("D2/W", holder, children, 0);
    const ObjectDatabase* others[] = {&d2};
    // The capture must exist before resolve runs to catch its messages. There is one message for
    // each reference, so the same symbol is reported twice.
    testsupport::DiagnosisCapture capture;
    EXPECT_TRUE(db.resolve(others, 1));
    EXPECT_EQ(capture.texts(kiv::ERROR),
              (std::vector<std::string>{"ObjectDatabase : type mismatch D2/W = class <ctest::Other>, expected <ctest::Item>\n",
                                        "ObjectDatabase : type mismatch D2/W = class <ctest::Other>, expected <ctest::Item>\n"}));
    EXPECT_EQ(holder->owner, nullptr);
    EXPECT_EQ(holder->children.data[0], nullptr);
    // Settled all the same, and imported.
    EXPECT_EQ(db.getUnsolvedSymbol(0).holder, nullptr);
    EXPECT_TRUE(db.isResolved());
    EXPECT_EQ(db.getImportObjectId(wrong), 0);
}

TEST_F(Database, LongChainsAreGatheredWithoutDeepRecursion) {
    // A chain of strong links far longer than a call stack would take.
    constexpr int kLength = 200000;
    Node* head = make<Node>();
    Node* tail = head;
    for (int i = 1; i < kLength; ++i) {
        Node* next = make<Node>();
        tail->owner = next;
        tail = next;
    }
    {
        // Each node has one link, so ids follow the chain: head is 0 and tail is 199999.
        ObjectDatabase db;
        db.addObjectRecursive(head);
        ASSERT_EQ(db.getNumObjects(), kLength);
        EXPECT_EQ(db.getObject(kLength - 1), tail);
        EXPECT_EQ(db.getObjectId(tail), kLength - 1);
    }
    // Released link by link, the chain would recurse as deep as it is long.
    std::vector<Node*> nodes;
    for (Node* n = head; n != nullptr; n = static_cast<Node*>(n->owner)) nodes.push_back(n);
    // Each node still has its creation reference, so clearing the links destroys nothing. The
    // unlink calls then free the nodes one at a time, with no link left to follow.
    for (Node* n : nodes) n->owner = nullptr;
    for (Node* n : nodes) n->unlink();
}

}  // namespace
