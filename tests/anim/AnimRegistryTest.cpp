// The registry of animation databases: setting itself up, ids and their
// reuse, a full table, taken and out-of-range ids, the name map (first
// registration keeps a name; destroy erases it), same-name numbering of node
// properties, terminate, files that hold no database, and the library's
// version check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/Serializer.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"

using namespace vrl;
using serialtest::Bytes;

namespace {

// Each test builds its files in memory, loads them through `create` or from disk, and then reads
// the static table, name map and flag of AnimDatabase directly. Those statics outlive a test, so
// TearDown terminates the registry after each one. The id and first-create checks count on
// starting with an empty table.
class AnimRegistry : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because the tests create objects and look
    // classes up by name.
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    void TearDown() override {
        AnimDatabase::terminate();
        for (const std::string& path : files) std::remove(path.c_str());
    }

    // The database built here is never registered. It exists only to be written out, so a name
    // enters the registry when a test loads the bytes. The nodes carry no animation because only
    // their names matter to these tests.
    static Bytes fileNamed(const std::string& name, const std::vector<std::string>& nodes = {}) {
        animfixture::Database spec;
        spec.animationName = name;
        for (const std::string& n : nodes) {
            animfixture::Node node;
            node.name = n;
            node.hasAnim = false;
            spec.nodes.push_back(node);
        }
        AnimDatabase* db = animfixture::build(spec);
        const Bytes file = animfixture::write(db);
        db->unlink();
        return file;
    }

    // Id 0 asks for the lowest free id; any other value asks for exactly that id.
    static AnimDatabase* create(const Bytes& file, uint32_t id) {
        return AnimDatabase::createFromMemory(file.data(), static_cast<uint32_t>(file.size()), id);
    }

    // A file on disk that the test removes.
    std::string onDisk(const Bytes& bytes, const char* extension) {
        // The process id keeps parallel runs apart and the count of files so far keeps one test's
        // files apart: process 1234 gets anim_registry_1234_0.vrl, then anim_registry_1234_1.vrl.
        // The path must therefore be recorded before the next call.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("anim_registry_" + std::to_string(getpid()) + "_" + std::to_string(files.size()) +
                                   "." + extension))
                                     .string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        files.push_back(path);
        return path;
    }

    std::vector<std::string> files;
};

TEST_F(AnimRegistry, TheFirstCreateSetsTheRegistryUpAndRegistersTheVrlKind) {
    // A lookup by name must not set the registry up; it just finds nothing.
    EXPECT_FALSE(AnimDatabase::_initializeFlag);
    EXPECT_EQ(AnimDatabase::_pName2ObjMap, nullptr);
    EXPECT_EQ(AnimDatabase::get("walk"), nullptr);
    AnimDatabase* db = create(fileNamed("walk"), 0);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(AnimDatabase::_initializeFlag);
    EXPECT_EQ(db->getDatabaseID(), 1u);
    // Ids start at 1 and slots at 0, so id n sits in slot n - 1.
    EXPECT_EQ(AnimDatabase::_pAnimDatabaseArray[0], db);
    EXPECT_EQ(AnimDatabase::get("walk"), db);
    EXPECT_EQ(db->getReferenceCount(), 1);
    EXPECT_NE(pelorin::Serializer::getHandlerByExtension("vrl"), nullptr);
    for (const char* curve : {"vrl::AnimCurveFloat", "vrl::AnimCurveFloatPlot", "vrl::AnimCurveShort",
                              "vrl::AnimCurveShortPlot"})
        EXPECT_NE(pelorin::Object::getObjectSystem()->getClassByName(curve), nullptr) << curve;
}

TEST_F(AnimRegistry, AFreedIdIsTheNextOneTaken) {
    const Bytes file = fileNamed("run");
    AnimDatabase* dbs[3];
    for (uint32_t i = 0; i < 3; ++i) {
        dbs[i] = create(file, 0);
        ASSERT_NE(dbs[i], nullptr);
        EXPECT_EQ(dbs[i]->getDatabaseID(), i + 1);
    }
    // Ids 1 to 3 are taken. Freeing id 2 empties slot 1, and the search returns the lowest gap, 2,
    // rather than 4. Once that is filled again, 4 is next.
    dbs[1]->destroy();
    EXPECT_EQ(AnimDatabase::_pAnimDatabaseArray[1], nullptr);
    EXPECT_EQ(AnimDatabase::searchEmptyID(), 2u);
    AnimDatabase* again = create(file, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getDatabaseID(), 2u);
    EXPECT_EQ(AnimDatabase::searchEmptyID(), 4u);
}

TEST_F(AnimRegistry, AFullTableRefusesAndATakenIdIsLeftAlone) {
    const Bytes file = fileNamed("jump");
    // Registering works without an earlier create, so bare databases can fill the table. The bound
    // is inclusive because ids run from 1 to kMAX_DATABASE.
    for (uint32_t id = 1; id <= AnimDatabase::kMAX_DATABASE; ++id)
        AnimDatabase::registAnimDatabase(pelorin::createObject<AnimDatabase>(), id);
    // 0 means that no id is free, which is why it can't be a valid id itself.
    EXPECT_EQ(AnimDatabase::searchEmptyID(), 0u);
    EXPECT_EQ(create(file, 0), nullptr);
    EXPECT_EQ(AnimDatabase::createFromFile(onDisk(file, "vrl").c_str(), 0), nullptr);

    // Id 5 lives in slot 4. A refused load must leave its occupant, id and reference count as they
    // were, and must not leave the name "jump" behind.
    AnimDatabase* five = AnimDatabase::_pAnimDatabaseArray[4];
    EXPECT_EQ(create(file, 5), nullptr);
    EXPECT_EQ(AnimDatabase::createFromFile(onDisk(file, "vrl").c_str(), 5), nullptr);
    EXPECT_EQ(AnimDatabase::_pAnimDatabaseArray[4], five);
    EXPECT_EQ(five->getDatabaseID(), 5u);
    EXPECT_EQ(five->getReferenceCount(), 1);
    EXPECT_EQ(AnimDatabase::get("jump"), nullptr);
}

TEST_F(AnimRegistry, IdsOutsideOneTo1024RegisterNothing) {
    const Bytes file = fileNamed("swim");
    EXPECT_EQ(create(file, 1025), nullptr);
    EXPECT_EQ(AnimDatabase::createFromFile(onDisk(file, "vrl").c_str(), 4000), nullptr);
    // Takes id 1 and the name "swim", the same name as the databases below, so a destroy that
    // wrongly erased the name or the slot would show.
    AnimDatabase* keep = create(fileNamed("swim"), 0);
    ASSERT_NE(keep, nullptr);
    // Registered with id 0 (an unchecked search) or past the table: no slot,
    // no name; its destroy touches neither.
    for (uint32_t id : {0u, 1025u}) {
        SCOPED_TRACE(id);
        // Read with the serializer directly, because `create` refuses a bad id itself and would
        // never hand back a database to register.
        auto* db = static_cast<AnimDatabase*>(
            pelorin::Serializer().deserializeFromMemory(file.data(), static_cast<unsigned int>(file.size())));
        ASSERT_NE(db, nullptr);
        AnimDatabase::registAnimDatabase(db, id);
        EXPECT_EQ(db->getDatabaseID(), 0u);
        EXPECT_EQ(AnimDatabase::searchEmptyID(), 2u);
        db->destroy();
        EXPECT_EQ(AnimDatabase::get("swim"), keep);
        EXPECT_EQ(AnimDatabase::_pAnimDatabaseArray[0], keep);
    }
    AnimDatabase::registAnimDatabase(nullptr, 3);
    EXPECT_EQ(AnimDatabase::_pAnimDatabaseArray[2], nullptr);
}

TEST_F(AnimRegistry, TheFirstDatabaseOfANameKeepsItUntilADestroyOfThatNameErasesIt) {
    AnimDatabase* first = create(fileNamed("walk"), 0);
    AnimDatabase* second = create(fileNamed("walk"), 0);
    AnimDatabase* other = create(fileNamed("wave"), 0);
    ASSERT_TRUE(first != nullptr && second != nullptr && other != nullptr);
    EXPECT_EQ(AnimDatabase::get("walk"), first);
    EXPECT_EQ(AnimDatabase::get("wave"), other);
    EXPECT_EQ(AnimDatabase::get(nullptr), nullptr);
    // The name is erased by its text, not by which database holds it. So destroying the second
    // "walk" also ends the lookup of the first, which still keeps its slot.
    second->destroy();
    EXPECT_EQ(AnimDatabase::get("walk"), nullptr);
    EXPECT_EQ(AnimDatabase::_pAnimDatabaseArray[0], first);
    EXPECT_EQ(AnimDatabase::get("wave"), other);
}

TEST_F(AnimRegistry, NodePropertiesOfOneNameAreNumberedInOrder) {
    AnimDatabase* db = create(fileNamed("abaa", {"A", "B", "A", "A", "C", "B"}), 0);
    ASSERT_NE(db, nullptr);
    // Each number counts the earlier nodes of the same name: A at positions 0, 2 and 3 gets 0, 1,
    // 2; B at 1 and 5 gets 0, 1; C gets 0.
    const uint8_t want[] = {0, 0, 1, 2, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(db->_sceneNodePropertyVector.data[i]->_sameNameIndex, want[i]) << i;

    // Counted modulo 256.
    std::vector<std::string> many(258, "same");
    // With 258 equal names, node 255 gets 255, node 256 wraps to 0 and node 257 gets 1. Beyond 256
    // nodes of one name, the number no longer tells them apart.
    AnimDatabase* wrap = create(fileNamed("many", many), 0);
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->_sceneNodePropertyVector.data[255]->_sameNameIndex, 255);
    EXPECT_EQ(wrap->_sceneNodePropertyVector.data[256]->_sameNameIndex, 0);
    EXPECT_EQ(wrap->_sceneNodePropertyVector.data[257]->_sameNameIndex, 1);
}

// Names stored with length 0 (no text, not even the terminator) are the
// empty name, in a file and in memory.
TEST_F(AnimRegistry, ANameWithoutTextIsTheEmptyName) {
    animfixture::Database spec;
    for (const char* name : {"", "x", ""}) {
        animfixture::Node node;
        node.name = name;
        node.hasAnim = false;
        spec.nodes.push_back(node);
    }
    // Makes a fresh database on each call. Only node 0 loses its text; node 2 keeps its name as
    // built, so the two forms of the empty name meet in one database.
    auto textless = [&] {
        AnimDatabase* db = animfixture::build(spec);
        db->_pSceneProperty->_animationName.setSize(0);
        db->_sceneNodePropertyVector.data[0]->_name.setSize(0);
        return db;
    };
    AnimDatabase* built = textless();
    const Bytes file = animfixture::write(built);
    built->unlink();
    AnimDatabase* loaded = create(file, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(AnimDatabase::get(""), loaded);
    // Node 2 gets 1 only if node 0, stored without text, counts as having the same name.
    EXPECT_EQ(loaded->_sceneNodePropertyVector.data[2]->_sameNameIndex, 1);
    loaded->destroy();
    EXPECT_EQ(AnimDatabase::get(""), nullptr);

    // This one skips the writer and reader, so registration itself meets names of size 0. The size
    // check confirms that the build left them so.
    AnimDatabase* inMemory = textless();
    EXPECT_EQ(inMemory->_pSceneProperty->_animationName.getSize(), 0u);
    AnimDatabase::registAnimDatabase(inMemory, 5);
    EXPECT_EQ(AnimDatabase::get(""), inMemory);
    EXPECT_EQ(inMemory->_sceneNodePropertyVector.data[2]->_sameNameIndex, 1);
    EXPECT_EQ(inMemory->_sceneNodePropertyVector.data[1]->_sameNameIndex, 0);
    inMemory->destroy();
    EXPECT_EQ(AnimDatabase::get(""), nullptr);
    EXPECT_EQ(AnimDatabase::_pAnimDatabaseArray[4], nullptr);
}

TEST_F(AnimRegistry, TerminateFreesEverySlotAndTheNextCreateStartsAgain) {
    const Bytes file = fileNamed("idle");
    for (int i = 0; i < 3; ++i) ASSERT_NE(create(file, 0), nullptr);
    AnimDatabase::terminate();
    EXPECT_FALSE(AnimDatabase::_initializeFlag);
    EXPECT_EQ(AnimDatabase::_pName2ObjMap, nullptr);
    for (AnimDatabase* slot : AnimDatabase::_pAnimDatabaseArray) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(AnimDatabase::get("idle"), nullptr);
    // The file kind stays registered, once.
    int handlers = 0;
    // The extension is read only for entries that have a handler; the first condition guards the
    // second.
    for (int i = 0; i < pelorin::Serializer::getNumHandler(); ++i)
        if (pelorin::Serializer::getHandler(i) != nullptr && std::string(pelorin::Serializer::getHandlerExtension(i)) == "vrl")
            ++handlers;
    EXPECT_EQ(handlers, 1);

    AnimDatabase* again = create(file, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getDatabaseID(), 1u);
    EXPECT_EQ(AnimDatabase::get("idle"), again);
    // Setting up a second time must find the "vrl" kind already there and not add another handler.
    handlers = 0;
    for (int i = 0; i < pelorin::Serializer::getNumHandler(); ++i)
        if (pelorin::Serializer::getHandler(i) != nullptr && std::string(pelorin::Serializer::getHandlerExtension(i)) == "vrl")
            ++handlers;
    EXPECT_EQ(handlers, 1);
}

TEST_F(AnimRegistry, OnlyADatabaseRootIsKept) {
    // A header alone, a block that is no chunk, a damaged chunk.
    auto* header = pelorin::createObject<SceneProperty>();
    // A well-formed scene file whose root is a SceneProperty, so it is the root's class that gets
    // it refused.
    const Bytes headerFile = scenefixture::writeScene(header, "pql");
    header->unlink();
    Bytes damaged = fileNamed("broken");
    damaged.resize(damaged.size() / 2);
    const Bytes notAChunk = {'P', 'E', 'L', 'Y', 0, 0, 0, 0};
    for (const Bytes* file : std::vector<const Bytes*>{&headerFile, &damaged, &notAChunk}) {
        EXPECT_EQ(create(*file, 0), nullptr);
        EXPECT_EQ(AnimDatabase::createFromFile(onDisk(*file, "vrl").c_str(), 0), nullptr);
    }
    EXPECT_EQ(AnimDatabase::createFromMemory(nullptr, 100, 0), nullptr);
    EXPECT_EQ(create(Bytes{'P', 'E', 'L', 'X'}, 0), nullptr);
    EXPECT_EQ(AnimDatabase::createFromFile("/nonexistent/anim.vrl", 0), nullptr);
    EXPECT_EQ(AnimDatabase::createFromFile(nullptr, 0), nullptr);
    // Id 1 is still free, so none of the refused loads kept a slot.
    EXPECT_EQ(AnimDatabase::searchEmptyID(), 1u);

    // A whole file of the animation kind registers.
    const animfixture::Database spec = animfixture::everyKind();
    AnimDatabase* built = animfixture::build(spec);
    const Bytes file = animfixture::write(built, true);
    built->unlink();
    // A free id asked for by number is honoured even though lower ones are empty.
    AnimDatabase* db = AnimDatabase::createFromFile(onDisk(file, "vrl").c_str(), 7);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getDatabaseID(), 7u);
    EXPECT_EQ(AnimDatabase::get("every"), db);
    EXPECT_EQ(db->_sceneNodePropertyVector.count, 2);
}

// With library checking on, a chunk of another vrl version is refused.
TEST_F(AnimRegistry, LibraryCheckingAcceptsOnlyVersion1001) {
    const Bytes file = fileNamed("version");
    Bytes other = file;
    // The length 4 counts "vrl" and its terminator; the version follows, low byte first: 0x03E9 is
    // 1001. Index 5 is thus the version's low byte, and 0xEA there makes it 1002.
    const Bytes vrl = {4, 'v', 'r', 'l', 0, 0xE9, 0x03, 0x00, 0x00};
    auto at = std::search(other.begin(), other.end(), vrl.begin(), vrl.end());
    ASSERT_NE(at, other.end());
    at[5] = 0xEA;
    // The flag is static and would carry over into later tests, so it is switched back below. The
    // checks in between are EXPECTs, which don't leave the test on failure, so the reset is still
    // reached.
    pelorin::ChunkProcessorBinary::_verifyClass = true;
    EXPECT_EQ(create(other, 0), nullptr);
    EXPECT_NE(create(file, 0), nullptr);
    pelorin::ChunkProcessorBinary::_verifyClass = false;
    // The same altered bytes load once checking is off, so the version alone caused the refusal
    // above.
    EXPECT_NE(create(other, 0), nullptr);
}

}  // namespace
