// The registry, libraries, the handler table and the start and stop of the
// object system. Every test starts the object system in a forked child of
// its own: it cannot be started twice in one process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Libpelorin.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/Reflection.h"
#include "runtime/object/SerializeHandler.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "runtime/platform/Platform.h"
#include "tests/support/Capture.h"

namespace rreg {

// What the tests' library and handler saw when they went, without touching
// the allocator.
char gEvents[256];

// Appends to whatever earlier destructors wrote. gEvents is zero-initialised, so the first call
// finds length 0. The bound leaves room for the terminator that strncat adds on top of its count,
// so text that does not fit is cut and not written past the end.
void event(const char* text) {
    std::strncat(gEvents, text, sizeof gEvents - std::strlen(gEvents) - 1);
}

class Base;

// The destructor is what the tests look at: ShutdownOrder reads from its event when the stop
// destroys the handler in relation to the libraries.
class RegHandler : public pelorin::SerializeHandler {
public:
    ~RegHandler() override { event("handler;"); }
};

// Owns the four classes below. Its version shows up as "ver.7" in the dump and must agree with the
// expected texts there and in LibrariesInTheRegistry.
class LibRegTest : public pelorin::Library<LibRegTest> {
public:
    // Defined below Base, because its body reads a static member of Base and needs the complete
    // type.
    ~LibRegTest() override;
    const char* getLibraryName() const override { return "regtest"; }
    int getVersion() const override { return 7; }
    bool testVersion(int version) const override { return version == 7; }
    // Ties RegHandler to the extension "rgt", which LibpelorinHandlers then looks for in the
    // handler table.
    static void registerExtensions(bool remove) { PELORIN_EXTENSION(remove, rgt, rreg, RegHandler); }
};

// The names after the parent in PELORIN_CLASS are the fields, and the dump prints them in that
// order: size, then label.
class Base : public pelorin::Object {
    PELORIN_CLASS(rreg, Base, pelorin::Object, size, label)

public:
    uint32_t size;
    pelorin::String label;
};

// Repeats the field name label on purpose. Base and Part each get a field class named
// "rreg::labelField", which gives the registry tests two records under one name.
class Part : public Base {
    PELORIN_CLASS(rreg, Part, Base, next, list, items, label)

public:
    // Declared WEAK below, so a Part may point to itself without keeping itself alive;
    // StopReleasesEverything depends on that.
    Part* next;
    pelorin::ObjectVector<Part, true> list;
    pelorin::Vector<float> items;
    pelorin::String label;
};

// Has no fields of its own, so its dump line ends after the library. The tests also use it as a
// plain parent to hang a record on.
class Lone : public pelorin::Object {
    PELORIN_CLASS(rreg, Lone, pelorin::Object)
};

// Refers to a class that nothing else registers.
class Ref : public pelorin::Object {
    PELORIN_CLASS(rreg, Ref, pelorin::Object, lone)

public:
    Lone* lone;
};

// The class pointer of Base tells which went first. It is null once the classes have been taken
// down, so the event text records the order of the stop and not just the fact that the library was
// destroyed.
LibRegTest::~LibRegTest() { event(Base::__pClassObject == nullptr ? "library after classes;" : "library;"); }

PELORIN_DEFINE_LIBRARY(LibRegTest);

PELORIN_VALUE_FIELD(Base, size, "u32", 0);
PELORIN_VALUE_FIELD(Base, label, "pelorin::String", 0);
PELORIN_DEFINE_CLASS(Base, LibRegTest, pelorin::CONCRETE);

PELORIN_OBJECT_FIELD(Part, next, pelorin::WEAK, 0);
PELORIN_OBJECT_ARRAY_FIELD(Part, list, "Part", 0);
PELORIN_ARRAY_FIELD(Part, items, "f32", 0);
PELORIN_VALUE_FIELD(Part, label, "pelorin::String", 0);
PELORIN_DEFINE_CLASS(Part, LibRegTest, pelorin::CONCRETE);

PELORIN_DEFINE_CLASS(Lone, LibRegTest, pelorin::CONCRETE);

// STRONG, in contrast to Part::next. Registering Ref also brings in Lone, as
// RegistrationOrderDoesNotMatter checks.
PELORIN_OBJECT_FIELD(Ref, lone, pelorin::STRONG, 0);
PELORIN_DEFINE_CLASS(Ref, LibRegTest, pelorin::CONCRETE);

// A library object made by hand, to try the registry on.
class LibHand : public pelorin::LibraryBase {
public:
    // Keeps the pointer to the name and makes no copy, so the name must outlive the library; the
    // tests pass string literals.
    LibHand(const char* name, int version) : name_(name), version_(version) {}
    ~LibHand() override { event("hand;"); }
    const char* getLibraryName() const override { return name_; }
    int getVersion() const override { return version_; }
    // Accepts its own version and no other, like LibRegTest, but takes the number from the
    // constructor so that a test can also try 0.
    bool testVersion(int version) const override { return version == version_; }

private:
    const char* name_;
    int version_;
};

// A library that always lives at one address, as the next library made
// after one was destroyed may.
alignas(16) unsigned char gSlot[64];

// Holds one live object at a time: a second new would build over the first. Destroy the current
// one before making the next.
class LibSlot : public LibHand {
public:
    using LibHand::LibHand;
    // Ignores the requested size and returns the same static storage each time; the static_assert
    // below is what guarantees the fit.
    static void* operator new(size_t) { return gSlot; }
    // The storage is static, so there is nothing to give back. A delete still runs the destructor,
    // and with it the "hand;" event.
    static void operator delete(void*) {}
};
static_assert(sizeof(LibSlot) <= sizeof gSlot);

}  // namespace rreg

namespace {

using pelorin::ClassObject;
using pelorin::Object;
using pelorin::ObjectSystem;
using pelorin::Serializer;
using pelorin::System;
using testsupport::ChildResult;
using testsupport::runInChild;

// Registers the classes in a fixed order before the start runs the waiting
// nodes, so the tree's order does not depend on the order of static
// initialisation.
void startInFixedOrder() {
    // The serializer and the object system must exist before a class can be registered by hand.
    // This is the part of the start that has to be done ahead of initializeSystem here.
    Serializer::initializeSerializer();
    Object::initializeObjectSystem();
    // The field base classes come first so that their ids and places in the tree precede those of
    // the field classes derived from them. FieldObject is not named here, yet it gets id 2, ahead
    // of PrimitiveFieldAbstract.
    pelorin::PrimitiveFieldAbstract::registerClass();
    pelorin::ObjectFieldAbstract::registerClass();
    pelorin::ArrayFieldAbstract::registerClass();
    pelorin::ObjectArrayFieldAbstract::registerClass();
    rreg::Base::registerClass();
    rreg::Part::registerClass();
    rreg::Lone::registerClass();
    rreg::Ref::registerClass();
    // Comes last: the waiting nodes run now and find their classes already registered, so the
    // order above stands.
    System::initializeSystem(0);
}

// For children that should end normally with code 0. The child's output goes into the failure
// message, since a crash in the child leaves no other trace in the parent.
void expectClean(const ChildResult& r) {
    EXPECT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// The rows show how the bits combine: 2 turns the class check on and 4 the CRC check, while
// 0x20000 and 0x40000 turn them off again and win. So 0x20006 gives "01": both are asked for, and
// the class check is then taken back.
TEST(Registry, SwitchWordOfTheFlags) {
    struct Row {
        unsigned int flags;
        const char* switches;  // class, CRC
    };
    const Row rows[] = {
        {0, "00"},       {6, "11"},       {0x20006, "01"}, {0x40006, "10"}, {0x60006, "00"},
        {2, "10"},       {4, "01"},       {0x20002, "00"}, {0xFFFF, "11"},  {0xFFF9, "00"},
        {0x20004, "01"}, {0x40002, "10"},
    };
    for (const Row& row : rows) {
        // A child for each row, because the flags count on the first start alone and a second row
        // in the same process would be ignored.
        ChildResult r = runInChild([&] {
            System::initializeSystem(row.flags);
            std::printf("%d%d", pelorin::ChunkProcessorBinary::_verifyClass,
                        pelorin::ChunkProcessorBinary::_verifyCRC);
            // A later start only counts.
            System::initializeSystem(row.flags ^ 6u);
            std::printf("%d%d", pelorin::ChunkProcessorBinary::_verifyClass,
                        pelorin::ChunkProcessorBinary::_verifyCRC);
        });
        expectClean(r);
        // The switches are expected twice, once after each start. The second start passes the
        // flags with bits 2 and 4 flipped, so for flags 0 an applied second start would print
        // "0011" instead of "0000".
        EXPECT_EQ(r.output, std::string(row.switches) + row.switches) << "flags " << std::hex << row.flags;
    }
}

TEST(Registry, FirstStartInstallsTheDefaultDiagnosisHandler) {
    ChildResult r = runInChild([] {
        // Cleared first, so that the handler seen afterwards can only have been put there by the
        // start.
        kiv::Platform::setDiagnosisHandler(nullptr);
        System::initializeSystem(0);
        std::printf("%d", kiv::Platform::_pDiagnosisHandler == kiv::defaultDiagnosisHandler);
        kiv::Platform::diagnosis(kiv::WARNING, "text\n");
    });
    expectClean(r);
    EXPECT_EQ(r.output, "1Platform : WARNING : text\n");
}

TEST(Registry, LibpelorinVersions) {
    ChildResult r = runInChild([] {
        System::initializeSystem(0);
        pelorin::Libpelorin* lib = pelorin::Libpelorin::getLibrary();
        std::printf("%s %d", lib->getLibraryName(), lib->getVersion());
        // Probes both edges of the accepted range: 999 and 1000 around the lower one, 1005 and
        // 1006 around the library's own version.
        for (int v : {999, 1000, 1005, 1006}) std::printf(" %d:%d", v, lib->testVersion(v));
        std::printf(" %d", Object::getObjectSystem()->getLibraryByName("pelorin") == lib);
        // 65536 is 0x10000, the value that ObsoleteSystemEndsTheProcess passes as still good.
        std::printf(" %d", pelorin::LibraryBase::getSystemVersion());
    });
    expectClean(r);
    EXPECT_EQ(r.output, "pelorin 1005 999:0 1000:1 1005:1 1006:0 1 65536");
}

TEST(Registry, ObsoleteSystemEndsTheProcess) {
    ChildResult r = runInChild([] {
        pelorin::LibraryBase::requireSystemVersion(0x10000);
        std::printf("fine\n");
        // One below the system version, which ends the process inside the call.
        pelorin::LibraryBase::requireSystemVersion(0xFFFF);
        std::printf("not reached\n");
    });
    // expectClean does not fit here, since the child is meant to exit with code 1. The missing
    // "not reached" in the output proves that the call did not return.
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "fine\nobsolete system!\n");
}

TEST(Registry, DumpPrintsTheClassTree) {
    ChildResult r = runInChild([] {
        startInFixedOrder();
        Object::getObjectSystem()->dump();
    });
    expectClean(r);
    // Children are indented two spaces deeper than their parent, and the class registered last
    // comes first: Ref, Lone, Base, FieldObject is the reverse of the order in startInFixedOrder.
    // Both labelField records appear, one from Base and one from Part.
    EXPECT_EQ(r.output,
              "+ [ pelorin::Object ] : <pelorin : ver.1005> :\n"
              "  + [ rreg::Ref ] : <regtest : ver.7> : (lone ObjectId)\n"
              "  + [ rreg::Lone ] : <regtest : ver.7> :\n"
              "  + [ rreg::Base ] : <regtest : ver.7> : (size u32) (label String)\n"
              "    + [ rreg::Part ] : <regtest : ver.7> : (next ObjectId) (list ObjectVector) (items Vector) "
              "(label String)\n"
              "  + [ pelorin::FieldObject ] : <pelorin : ver.1005> :\n"
              "    + [ pelorin::ObjectArrayFieldAbstract ] : <pelorin : ver.1005> :\n"
              "      + [ rreg::listField ] : <regtest : ver.7> :\n"
              "    + [ pelorin::ArrayFieldAbstract ] : <pelorin : ver.1005> :\n"
              "      + [ rreg::itemsField ] : <regtest : ver.7> :\n"
              "    + [ pelorin::ObjectFieldAbstract ] : <pelorin : ver.1005> :\n"
              "      + [ rreg::loneField ] : <regtest : ver.7> :\n"
              "      + [ rreg::nextField ] : <regtest : ver.7> :\n"
              "    + [ pelorin::PrimitiveFieldAbstract ] : <pelorin : ver.1005> :\n"
              "      + [ rreg::labelField ] : <regtest : ver.7> :\n"
              "      + [ rreg::labelField ] : <regtest : ver.7> :\n"
              "      + [ rreg::sizeField ] : <regtest : ver.7> :\n");
}

TEST(Registry, DumpOfARecordWithoutLibrary) {
    ChildResult r = runInChild([] {
        startInFixedOrder();
        // Class objects are handed out as const, so the cast is needed to take the library away
        // from a record that is already registered.
        const_cast<ClassObject*>(rreg::Lone::__pClassObject)->setLibrary(nullptr);
        // Captures the whole tree inside the child, so that the child's own output holds just the
        // line under test.
        testsupport::StdoutCapture capture;
        Object::getObjectSystem()->dump();
        std::string text = capture.stop();
        // Cuts from the start of Lone's line up to and including its newline; the +1 keeps the
        // newline in the result.
        size_t at = text.find("  + [ rreg::Lone");
        std::printf("%s", text.substr(at, text.find('\n', at) + 1 - at).c_str());
    });
    expectClean(r);
    EXPECT_EQ(r.output, "  + [ rreg::Lone ] : ??? :\n");
}

TEST(Registry, ClassIdsFollowTheOrderOfDistinctNames) {
    ChildResult r = runInChild([] {
        startInFixedOrder();
        ObjectSystem* system = Object::getObjectSystem();
        // Listed in the expected order of ids. The fields of a class are numbered before the class
        // itself: sizeField 7 and labelField 8, then Base 9. Part's own labelField uses up no
        // number, so itemsField 12 is followed directly by Part 13.
        const char* names[] = {"pelorin::Object",
                               "pelorin::FieldObject",
                               "pelorin::PrimitiveFieldAbstract",
                               "pelorin::ObjectFieldAbstract",
                               "pelorin::ArrayFieldAbstract",
                               "pelorin::ObjectArrayFieldAbstract",
                               "rreg::sizeField",
                               "rreg::labelField",
                               "rreg::Base",
                               "rreg::nextField",
                               "rreg::listField",
                               "rreg::itemsField",
                               "rreg::Part",
                               "rreg::Lone",
                               "rreg::loneField",
                               "rreg::Ref"};
        for (const char* name : names) {
            const ClassObject* c = system->getClassByName(name);
            // A name missing from the map prints -1, which cannot be mistaken for the 0 of a
            // record without an id.
            std::printf("%d ", c != nullptr ? c->getClassID() : -1);
        }
        // The second record named "rreg::labelField" is in the tree but not
        // in the map, and has no id.
        const ClassObject* second = rreg::Part::labelField::getClassObject();
        // Expected "16 0 1 1": sixteen distinct names, no id for the second record, Base's record
        // answering for the name, and the second record still linked under its parent class.
        std::printf("| %d %d %d %d", system->getNumClass(), second->getClassID(),
                    system->getClassByName("rreg::labelField") == rreg::Base::labelField::getClassObject(),
                    second->getSuperClass() == pelorin::PrimitiveFieldAbstract::__pClassObject);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 | 16 0 1 1");
}

TEST(Registry, RegistrationOrderDoesNotMatter) {
    ChildResult r = runInChild([] {
        Serializer::initializeSerializer();
        Object::initializeObjectSystem();
        // As if the nodes of the derived and the referring class ran first.
        rreg::Part::registerClass();
        // Lone is never registered by name in this test; it must come in through the field lone.
        rreg::Ref::registerClass();
        ObjectSystem* system = Object::getObjectSystem();
        const ClassObject* part = rreg::Part::__pClassObject;
        std::printf("%d %d %d %d %d ", part->getSuperClass() == rreg::Base::__pClassObject,
                    rreg::Base::__pClassObject->getSuperClass() == Object::__pClassObject,
                    system->getClassByName("rreg::Lone") == rreg::Lone::__pClassObject,
                    system->getLibraryByName("regtest") == rreg::LibRegTest::_pLibrary,
                    system->getLibraryByName("pelorin") != nullptr);
        // Taken before the real start, so that a class registered twice by its waiting node would
        // show as a higher count.
        int count = system->getNumClass();
        // The waiting nodes find everything done.
        System::initializeSystem(0);
        std::printf("%d %d", system->getNumClass() == count, rreg::Part::__pClassObject == part);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "1 1 1 1 1 1 1");
}

TEST(Registry, RegisteringAKnownNameKeepsTheFirstRecord) {
    ChildResult r = runInChild([] {
        System::initializeSystem(0);
        ObjectSystem* system = Object::getObjectSystem();
        int before = system->getNumClass();
        void* block = kiv::Platform::malloc(sizeof(ClassObject));
        // Built in a block from kiv::Platform::malloc and handed to the registry. The test does
        // not free it: the stop below takes the tree down with the twin still linked in.
        auto* twin = ::new (block) ClassObject();
        twin->setClassName("rreg::Base");
        // The parent differs from that of the real Base, so the checks can tell the two records
        // apart. The twin joins the tree under Lone but gets no id and does not raise the count.
        system->registerClass(twin, rreg::Lone::__pClassObject);
        std::printf("%d %d %d %d %d", system->getNumClass() - before, twin->getClassID(),
                    system->getClassByName("rreg::Base") == rreg::Base::__pClassObject,
                    rreg::Lone::__pClassObject->getSubClass() == twin, twin->getSuperClass() == rreg::Lone::__pClassObject);
        System::terminateSystem();
    });
    expectClean(r);
    EXPECT_EQ(r.output, "0 0 1 1 1");
}

TEST(Registry, LibrariesInTheRegistry) {
    ChildResult r = runInChild([] {
        System::initializeSystem(0);
        ObjectSystem* system = Object::getObjectSystem();
        rreg::LibRegTest* reg = rreg::LibRegTest::getLibrary();
        std::printf("%s %d %d %d|", reg->getLibraryName(), system->getLibraryVersion(reg),
                    system->getLibraryByName("regtest") == reg, reg->getIndex() >= 0);
        int count = system->getNumLibrary();
        // The library is already in the registry, so a second registration must add no entry.
        system->registerLibrary(reg);
        std::printf("%d|", system->getNumLibrary() - count);

        // Two of one name: the first registered answers while it lives.
        auto* first = new rreg::LibHand("dup", 2);
        auto* second = new rreg::LibHand("dup", 3);
        system->registerLibrary(first);
        system->registerLibrary(second);
        // count was read before the two registrations, so it is the index the first of them gets,
        // and count + 1 that of the second.
        std::printf("%d %d %d|", first->getIndex() == count, second->getIndex() == count + 1,
                    system->getLibraryByName("dup") == first);
        // Destroys the library, which leaves the first "hand;". Its entry then reports version -1,
        // and the second library takes over the name.
        system->unregisterLibrary(first);
        std::printf("%s %d %d|", rreg::gEvents, system->getLibraryVersion(first),
                    system->getLibraryByName("dup") == second);
        // The entry is already marked as gone, so nothing is destroyed again and the events still
        // read "hand;" once.
        system->unregisterLibrary(first);
        std::printf("%s|", rreg::gEvents);

        // A version of 0 or below is never unregistered.
        auto* zero = new rreg::LibHand("zero", 0);
        system->registerLibrary(zero);
        system->unregisterLibrary(zero);
        std::printf("%s %d|", rreg::gEvents, system->getLibraryByName("zero") == zero);
        // Null is accepted by both calls and changes nothing; a lookup with a null name answers
        // null.
        system->unregisterLibrary(nullptr);
        system->registerLibrary(nullptr);
        std::printf("%d", system->getLibraryByName(nullptr) == nullptr);
        system->unregisterLibrary(second);
        // The registry left this library alive, so the test deletes it. Its event comes after the
        // last print and does not reach the expected text.
        delete zero;
    });
    expectClean(r);
    EXPECT_EQ(r.output, "regtest 7 1 1|0|1 1 1|hand; -1 1|hand;|hand; 1|1");
}

TEST(Registry, ALibraryAtTheAddressOfADestroyedOneRegisters) {
    ChildResult r = runInChild([] {
        System::initializeSystem(0);
        ObjectSystem* system = Object::getObjectSystem();
        int count = system->getNumLibrary();
        auto* gone = new rreg::LibSlot("gone", 2);
        system->registerLibrary(gone);
        system->unregisterLibrary(gone);  // its entry stays, marked -1
        auto* next = new rreg::LibSlot("next", 3);
        system->registerLibrary(next);
        // The new library takes over the marked entry instead of adding one: the index is still
        // count and the number of libraries has grown by one, not two. A match on the address
        // alone would take it for the destroyed library and leave version -1.
        std::printf("%d %d %d %d %d|", system->getLibraryVersion(next), system->getLibraryByName("next") == next,
                    system->getLibraryByName("gone") == nullptr, next->getIndex() == count,
                    system->getNumLibrary() - count);
        // The entry is the new library's: once, and it goes once.
        system->registerLibrary(next);
        system->unregisterLibrary(next);
        system->unregisterLibrary(next);
        // Two events in total, one from gone and one from next, so the repeated unregister
        // destroyed nothing. The entry itself stays counted, marked -1.
        std::printf("%d %d %s", system->getNumLibrary() - count, system->getLibraryVersion(next), rreg::gEvents);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "3 1 1 1 1|1 -1 hand;hand;");
}

TEST(Registry, LibpelorinHandlers) {
    ChildResult r = runInChild([] {
        System::initializeSystem(0);
        for (int i = 0; i < Serializer::getNumHandler(); ++i) {
            pelorin::SerializeHandler* h = Serializer::getHandler(i);
            // The plain binary handler is tried after LE, BE and LZW. dynamic_cast also succeeds
            // for derived objects, so tried first it would hide any of them that derives from it.
            const char* kind = dynamic_cast<pelorin::SerializeHandlerBinaryLE*>(h)    ? "LE"
                               : dynamic_cast<pelorin::SerializeHandlerBinaryBE*>(h)  ? "BE"
                               : dynamic_cast<pelorin::SerializeHandlerBinaryLZW*>(h) ? "LZW"
                               : dynamic_cast<pelorin::SerializeHandlerBinary*>(h)    ? "Binary"
                               : dynamic_cast<rreg::RegHandler*>(h)                   ? "Reg"
                                                                                      : "?";
            std::printf("%s=%s %d ", Serializer::getHandlerExtension(i), kind,
                        Serializer::getHandlerByExtension(Serializer::getHandlerExtension(i)) == h);
        }
    });
    expectClean(r);
    // The object system's library registers its rows in order.
    EXPECT_NE(r.output.find("pqo=Binary 1 pql=LE 1 pqb=BE 1 pqz=LZW 1"), std::string::npos) << r.output;
    // Searched for separately, since the order in which the two libraries register their handlers
    // is not part of the test.
    EXPECT_NE(r.output.find("rgt=Reg 1"), std::string::npos);
}

TEST(Registry, HandlerTable) {
    ChildResult r = runInChild([] {
        System::initializeSystem(0);
        pelorin::SerializeHandler* pqo = Serializer::getHandlerByExtension("pqo");
        int n = Serializer::getNumHandler();
        auto* other = new pelorin::SerializeHandlerBinaryBE();
        // A taken extension does not refuse a second handler: the table grows by one, and the
        // first handler keeps answering.
        Serializer::registerHandler(other, "pqo");
        std::printf("%d %d|", Serializer::getNumHandler() - n, Serializer::getHandlerByExtension("pqo") == pqo);
        // Takes the handler out of the table without destroying it, which is why pqo can be
        // registered again below. Its place at index 0 is left empty and the later entries do not
        // move up.
        Serializer::unregisterHandler(pqo);
        std::printf("%d %d|", Serializer::getHandlerByExtension("pqo") == other, Serializer::getHandler(0) == nullptr);
        // On its return pqo ranks behind other, which keeps answering for the extension.
        Serializer::registerHandler(pqo, "pqo");
        std::printf("%d|", Serializer::getHandlerByExtension("pqo") == other);
        std::printf("%d %d %d|", Serializer::getHandlerByExtension("") == nullptr,
                    Serializer::getHandlerByExtension("PQO") == nullptr,
                    Serializer::getHandlerByExtension(nullptr) == nullptr);
        // The two nearest indices outside the table, one below the first and one past the last,
        // must both answer null.
        std::printf("%d %d|", Serializer::getHandler(-1) == nullptr,
                    Serializer::getHandlerExtension(Serializer::getNumHandler()) == nullptr);
        n = Serializer::getNumHandler();
        testsupport::DiagnosisCapture reports;
        // Four characters, one over the limit: the call is refused with an error report and the
        // table does not grow.
        Serializer::registerHandler(other, "abcd");
        // The check for an empty list comes before the index, so a missing report shows as a
        // failed comparison and not as a crash of the child.
        std::printf("%d %zu %s", Serializer::getNumHandler() - n, reports.texts(kiv::ERROR).size(),
                    reports.texts(kiv::ERROR).empty() ? "" : reports.texts(kiv::ERROR)[0].c_str());
        // Both stay registered: the stop destroys each once.
        System::terminateSystem();
    });
    expectClean(r);
    EXPECT_EQ(r.output,
              "1 1|1 1|1|1 1 1|1 1|0 1 Serializer : extension <.abcd> is longer than 3 characters.\n");
}

TEST(Registry, HandlersAfterTheStop) {
    ChildResult r = runInChild([] {
        // Before the first start, a null handler adds no entry and the lookup finds nothing.
        Serializer::registerHandler(nullptr, "pqo");
        std::printf("%d %d ", Serializer::getNumHandler(), Serializer::getHandlerByExtension("pqo") == nullptr);
        System::initializeSystem(0);
        System::terminateSystem();
        // After the stop the list pointer is null, and getHandler must still answer null instead
        // of reading through it.
        std::printf("%d %d", Serializer::_pHandlerList == nullptr, Serializer::getHandler(0) == nullptr);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "0 1 1 1");
}

TEST(Registry, StartsAndStopsCount) {
    ChildResult r = runInChild([] {
        // A stop without a start changes nothing.
        System::terminateSystem();
        System::initializeSystem(0);
        System::initializeSystem(0);
        ObjectSystem* system = Object::getObjectSystem();
        // Expects 2. Had the stop without a start counted down to -1, two starts would bring the
        // count only to 1.
        std::printf("%d %d ", System::_nInstance, system != nullptr);
        System::terminateSystem();
        // After one of two stops the system must still be the same object; the last stop takes it
        // down and sets the class pointers back to null.
        std::printf("%d %d ", System::_nInstance, Object::getObjectSystem() == system);
        System::terminateSystem();
        std::printf("%d %d %d %d", System::_nInstance, Object::getObjectSystem() == nullptr,
                    rreg::Base::__pClassObject == nullptr, Object::__pClassObject == nullptr);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "2 1 1 1 0 1 1 1");
}

TEST(Registry, ShutdownOrder) {
    ChildResult r = runInChild([] {
        rreg::gEvents[0] = '\0';
        System::initializeSystem(0);
        // Creates and releases one object, so that the stop is tried on classes that have been
        // used.
        rreg::Part* part = pelorin::createObject<rreg::Part>();
        part->unlink();
        System::terminateSystem();
        // Classes go first, then the libraries (the registry), then the
        // handlers still in the table (the serializer).
        std::printf("%s", rreg::gEvents);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "library after classes;handler;");
}

TEST(Registry, NodesMadeAfterTheStartDoNotWait) {
    struct Node : pelorin::SelfRegister {
        void doRegister() override { std::printf("registered "); }
    };
    ChildResult r = runInChild([] {
        // Read before the start: the list of waiting nodes is already filled by static
        // initialisation, which the check for a non-null head confirms.
        pelorin::SelfRegister* head = pelorin::SelfRegister::_pRoot;
        System::initializeSystem(0);
        // Must neither join the list nor run doRegister. The expected text "1 1" has no
        // "registered " in it.
        Node late;
        std::printf("%d %d", pelorin::SelfRegister::_pRoot == head, head != nullptr);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "1 1");
}

TEST(Registry, UnregisteringOneClassWhileRunning) {
    ChildResult r = runInChild([] {
        System::initializeSystem(0);
        ObjectSystem* system = Object::getObjectSystem();
        const ClassObject* root = Object::__pClassObject;
        int before = system->getNumClass();
        // Four names leave the map: Part, nextField, listField and itemsField. Part's labelField
        // was never in the map, so Base's record goes on answering for that name.
        system->unregisterClass(rreg::Part::__pClassObject);
        // Its name and its fields' names leave the map; the root stays.
        std::printf("%d %d %d %d %d %d ", rreg::Part::__pClassObject == nullptr,
                    system->getClassByName("rreg::Part") == nullptr,
                    system->getClassByName("rreg::listField") == nullptr,
                    system->getClassByName("rreg::labelField") == rreg::Base::labelField::getClassObject(),
                    Object::__pClassObject == root, before - system->getNumClass());
        // Registered again, it gets a new record and a new id.
        rreg::Part::registerClass();
        const ClassObject* again = rreg::Part::__pClassObject;
        // The new id lies above the old class count, which shows that the numbers set free by the
        // unregister are not handed out again.
        std::printf("%d %d %d", system->getClassByName("rreg::Part") == again, again->getClassID() > before,
                    again->getFieldByName("list") != nullptr);
        rreg::Part* part = pelorin::createObject<rreg::Part>();
        part->unlink();
    });
    expectClean(r);
    EXPECT_EQ(r.output, "1 1 1 1 1 4 1 1 1");
}

// Every block handed out through kiv::Platform from the start on.
long long gLiveBlocks = 0;

// The running sum of the deltas is the number of blocks still out, so it returns to 0 when every
// counted block has been given back.
void countBlocks(int delta) { gLiveBlocks += delta; }

TEST(Registry, StopReleasesEverything) {
    ChildResult r = runInChild([] {
        // Must be set before the start. Blocks taken earlier would be missing from the count, and
        // their release would push it below zero.
        kiv::Platform::_pAllocationHook = countBlocks;
        System::initializeSystem(6);
        long long started = gLiveBlocks;

        rreg::Part* part = pelorin::createObject<rreg::Part>();
        part->label.set("part");
        part->items.setArraySize(4);
        part->list.setArraySize(2);
        rreg::Part* child = pelorin::createObject<rreg::Part>();
        part->list.setByIndex(0, child);
        // Gives up the test's own reference; from here on the list keeps the child alive.
        child->unlink();
        // A self-reference that would keep the block count from returning to its start if next
        // held a counted reference.
        part->next = part;
        Object* deep = ClassObject::clone(part, true);
        Object* shallow = ClassObject::clone(part, false);
        rreg::Base* base = pelorin::createObject<rreg::Base>();
        // The source is of a derived class: the target has room for the fields of Base and none
        // for those that Part adds.
        ClassObject::deepCopy(base, part);
        deep->unlink();
        shallow->unlink();
        part->unlink();
        base->unlink();
        // The other way to make and end an object, by _create and destroy instead of createObject
        // and unlink, must balance as well.
        Object* plain = Object::_create();
        plain->destroy();
        long long afterObjects = gLiveBlocks;

        System::terminateSystem();
        long long stopped = gLiveBlocks;
        kiv::Platform::_pAllocationHook = nullptr;
        // The test started > 20 proves that the hook was really counting. Without it, a hook that
        // was never called would leave zeros everywhere and pass the other two checks.
        std::printf("%d %d %lld", started > 20, afterObjects == started, stopped);
    });
    expectClean(r);
    EXPECT_EQ(r.output, "1 1 0");
}

}  // namespace
