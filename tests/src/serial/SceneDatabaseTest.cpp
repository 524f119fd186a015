// The scene database's tables and lookups, the shape headers' counts and the
// skeletons' bone lookups.
#include <gtest/gtest.h>

#include "runtime/object/ClassObject.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/SceneFixture.h"

using namespace _sSerial;

namespace {

// Exercises the scene database and the objects it holds, mostly by filling tables, looking
// elements up and reading reference counts to see who owns what. Every test gets a fresh database,
// released again in TearDown. Tables are filled in different ways: the create calls make the
// elements, the set calls take over the caller's reference, and the add calls take one of their
// own. Where a test needs to see an old element let go, it first links that element, so the object
// outlives its slot and its count can still be read.
class SceneDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    void SetUp() override {
        db = pelorin::createObject<_sSceneDatabase>();
        ASSERT_NE(db, nullptr);
    }
    // Also runs when the assertion in SetUp fails, hence the null check.
    void TearDown() override {
        if (db != nullptr) db->unlink();
    }

    // The result carries the reference from createObject, which a caller either hands to a slot or
    // has to unlink.
    template <class T>
    static T* named(const char* name, const char* fullName) {
        T* object = pelorin::createObject<T>();
        object->name.set(name);
        object->fullName.set(fullName);
        return object;
    }

    _sSceneDatabase* db = nullptr;
};

TEST_F(SceneDatabase, LookupsFindTheFirstSlotOfANameAndTakeNullAsEmpty) {
    db->setTextureNumber(5);
    // An empty name and a filled full name: this is the slot that a null or empty name finds
    // below.
    db->setTexture(0, named<_sTexture>("", "|a"));
    // Slot 1 stays empty.
    db->setTexture(2, named<_sTexture>("wood", "|x|wood"));
    db->setTexture(3, named<_sTexture>("wood", "|y|wood"));
    // Differs from "wood" only in case and repeats slot 0's full name, so it tests exact
    // comparison by name and first-slot order by full name.
    db->setTexture(4, named<_sTexture>("Wood", "|a"));
    EXPECT_EQ(db->getTextureNumber(), 5);

    // The search has to step over the empty slot 1 to get here, and stops before the second "wood"
    // in slot 3.
    EXPECT_EQ(db->getTextureByName("wood"), db->getTexture(2));
    EXPECT_EQ(db->getTextureByName("Wood"), db->getTexture(4));
    // A prefix is no match.
    EXPECT_EQ(db->getTextureByName("woo"), nullptr);
    EXPECT_EQ(db->getTextureByName(nullptr), db->getTexture(0));
    EXPECT_EQ(db->getTextureByName(""), db->getTexture(0));
    EXPECT_EQ(db->getTextureByFullName("|y|wood"), db->getTexture(3));
    EXPECT_EQ(db->getTextureByFullName("|a"), db->getTexture(0));
    // Null is again taken as empty, but no texture here has an empty full name, so nothing is
    // found.
    EXPECT_EQ(db->getTextureByFullName(nullptr), nullptr);

    // Outside the table: nothing, and a store there is ignored.
    EXPECT_EQ(db->getTexture(-1), nullptr);
    // 5 is the table's size, the first index past its end.
    EXPECT_EQ(db->getTexture(5), nullptr);
    _sTexture* stray = named<_sTexture>("stray", "");
    // With two references held, the count after the call shows whether the ignored store consumed
    // one. It stays at 2, so a caller whose store is refused still owns its object and has to
    // release it.
    stray->link();
    db->setTexture(5, stray);
    EXPECT_EQ(stray->getReferenceCount(), 2);
    stray->unlink();
    stray->unlink();
}

TEST_F(SceneDatabase, EveryTableHasItsAccessors) {
    db->createShapeHeader(2);
    db->createState(3);
    db->createGeometry(1);
    db->createDisplayList(2);
    db->createTexture(1);
    db->createSkeleton(2);
    db->createTextureImage(1);
    EXPECT_EQ(db->getShapeHeaderNumber(), 2);
    EXPECT_EQ(db->getStateNumber(), 3);
    EXPECT_EQ(db->getGeometryNumber(), 1);
    EXPECT_EQ(db->getDisplayListNumber(), 2);
    EXPECT_EQ(db->getTextureNumber(), 1);
    EXPECT_EQ(db->getSkeletonNumber(), 2);
    EXPECT_EQ(db->getTextureImageNumber(), 1);
    EXPECT_EQ(db->getState(2)->getClassObject(), _sState::__pClassObject);
    // The table holds the only reference to an element it created.
    EXPECT_EQ(db->getState(2)->getReferenceCount(), 1);
    EXPECT_EQ(db->getSkeleton(1)->getClassObject(), _sSkeleton::__pClassObject);

    db->getShapeHeader(1)->name.set("h");
    db->getGeometry(0)->fullName.set("|g");
    db->getDisplayList(1)->name.set("d");
    db->getSkeleton(1)->fullName.set("|s");
    db->getTextureImage(0)->name.set("i");
    EXPECT_EQ(db->getShapeHeaderByName("h"), db->getShapeHeader(1));
    EXPECT_EQ(db->getGeometryByFullName("|g"), db->getGeometry(0));
    EXPECT_EQ(db->getDisplayListByName("d"), db->getDisplayList(1));
    EXPECT_EQ(db->getSkeletonByFullName("|s"), db->getSkeleton(1));
    EXPECT_EQ(db->getTextureImageByName("i"), db->getTextureImage(0));
    // New states have empty names, so a null name finds the first one.
    EXPECT_EQ(db->getStateByName(nullptr), db->getState(0));

    // Recreating lets the old elements go.
    _sState* old = db->getState(0);
    // Brings the count to 2; the 1 seen after createState shows that the table gave up its own
    // reference.
    old->link();
    db->createState(1);
    EXPECT_EQ(old->getReferenceCount(), 1);
    EXPECT_NE(db->getState(0), old);
    old->unlink();

    // Unlike createState, this only sizes the table: its slots are empty, and the state that was
    // in slot 0 is not carried over.
    db->setStateNumber(2);
    EXPECT_EQ(db->getStateNumber(), 2);
    EXPECT_EQ(db->getState(0), nullptr);
    db->setStateNumber(0);
    EXPECT_EQ(db->getStateNumber(), 0);
    // A size of zero leaves no array behind, and the lookup after it has to cope with that.
    EXPECT_EQ(db->state.data, nullptr);
    EXPECT_EQ(db->getStateByName(nullptr), nullptr);
    // Called on a table that is already empty, while destroyTexture below gets one that still
    // holds a texture.
    db->destroyState();
    db->destroyTexture();
}

TEST_F(SceneDatabase, ASetSlotTakesTheCallersReferenceAndLetsTheOldElementGo) {
    db->createTexture(1);
    _sTexture* first = db->getTexture(0);
    // Keeps the first texture alive after its slot is overwritten, so its count can be checked.
    first->link();
    _sTexture* second = pelorin::createObject<_sTexture>();
    db->setTexture(0, second);
    EXPECT_EQ(db->getTexture(0), second);
    // The count is still 1 because the slot took over the reference from createObject. The test
    // must therefore not unlink the second texture.
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_EQ(first->getReferenceCount(), 1);
    first->unlink();
}

TEST_F(SceneDatabase, AddingATextureKeepsTheOthersInTheirSlots) {
    db->createTexture(3);
    _sTexture* before[3] = {db->getTexture(0), db->getTexture(1), db->getTexture(2)};
    _sTexture* added = pelorin::createObject<_sTexture>();
    ASSERT_TRUE(db->addTexture(added));
    // Adding takes a reference of its own, unlike setTexture, so the caller still has one to
    // release.
    EXPECT_EQ(added->getReferenceCount(), 2);
    added->unlink();
    EXPECT_EQ(db->getTextureNumber(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(db->getTexture(i), before[i]);
        // A count of 1 shows that growing the table moved the references without leaking or
        // dropping one.
        EXPECT_EQ(before[i]->getReferenceCount(), 1);
    }
    EXPECT_EQ(db->getTexture(3), added);
    // The texture size is a separate stored value that adding a texture doesn't change.
    EXPECT_EQ(db->getTextureSize(), 0u);

    _sTextureImage* image = pelorin::createObject<_sTextureImage>();
    ASSERT_TRUE(db->addTextureImage(image));
    // Null is accepted too and takes up a slot, so the number rises to 2 with slot 1 empty.
    ASSERT_TRUE(db->addTextureImage(nullptr));
    image->unlink();
    EXPECT_EQ(db->getTextureImageNumber(), 2);
    EXPECT_EQ(db->getTextureImage(0), image);
    EXPECT_EQ(db->getTextureImage(1), nullptr);

    db->setTextureNumber(0);
    EXPECT_EQ(db->getTextureNumber(), 0);
}

TEST_F(SceneDatabase, HeaderValuesAndRunTimeStateHaveTheirAccessors) {
    db->setMagic(1);
    db->setFileSize(2);
    db->setVersion(0x04112904);
    db->setPlatform(1);
    db->setTextureSize(5);
    db->setTextureImageSize(6);
    db->setShapeHeaderSize(7);
    db->setGeometrySize(8);
    db->setDisplayListSize(9);
    db->setSkeletonSize(10);
    EXPECT_EQ(db->getMagic(), 1u);
    EXPECT_EQ(db->getFileSize(), 2u);
    EXPECT_EQ(db->getVersion(), 0x04112904u);
    EXPECT_EQ(db->getPlatform(), 1u);
    // 5 + 6 + 7 + 8 + 9 + 10 = 45.
    EXPECT_EQ(db->getTextureSize() + db->getTextureImageSize() + db->getShapeHeaderSize() + db->getGeometrySize() +
                  db->getDisplayListSize() + db->getSkeletonSize(),
              45u);

    db->setID(511);
    db->setBankNumber(3);
    EXPECT_EQ(db->getID(), 511u);
    EXPECT_EQ(db->getBankNumber(), 3u);
    db->setFlags(_sSceneDatabase::kFLAG_INITIALIZED);
    // Another flag alone doesn't make isDeath() true; it answers for the death flag.
    EXPECT_FALSE(db->isDeath());
    db->setFlags(db->getFlags() | _sSceneDatabase::kFLAG_DEATH);
    EXPECT_TRUE(db->isDeath());
    db->setDestroyCount(255);
    EXPECT_EQ(db->getDestroyCount(), 255u);
    db->decDestroyCount();
    EXPECT_EQ(db->getDestroyCount(), 254u);
    db->setDestroyCount(0);
    // The count stops at 0 instead of wrapping round to a large value.
    db->decDestroyCount();
    EXPECT_EQ(db->getDestroyCount(), 0u);
}

TEST_F(SceneDatabase, BonesAreFoundSkeletonBySkeletonAndEmptyNamesNeverMatch) {
    db->createSkeleton(3);
    // The first skeleton has no bones; the second has a bone without a name.
    _sSkeleton* second = db->getSkeleton(1);
    // Bone 0 stays nameless on purpose: it would be the match if empty names were compared.
    second->createBone(2);
    second->bone.data[1]->name.set("hand");
    second->bone.data[1]->fullName.set("|arm|hand");
    _sSkeleton* third = db->getSkeleton(2);
    third->createBone(2);
    third->bone.data[0]->name.set("hand");
    third->bone.data[1]->name.set("foot");
    third->bone.data[1]->fullName.set("|leg|foot");

    // Both the second and the third skeleton have a "hand"; the earlier skeleton wins.
    EXPECT_EQ(db->getBoneByName("hand"), second->bone.data[1]);
    EXPECT_EQ(db->getBoneByName("foot"), third->bone.data[1]);
    EXPECT_EQ(db->getBoneByFullName("|leg|foot"), third->bone.data[1]);
    // The opposite of the table lookups, where an empty name finds an element whose name is empty.
    EXPECT_EQ(db->getBoneByName(""), nullptr);
    EXPECT_EQ(db->getBoneByName(nullptr), nullptr);
    EXPECT_EQ(db->getBoneByName("elbow"), nullptr);
    EXPECT_EQ(db->getBoneByFullName(""), nullptr);

    // A skeleton's own lookup sees only its own bones, so this gives the third skeleton's "hand"
    // although the database gives the second's.
    EXPECT_EQ(third->getBoneByName("hand"), third->bone.data[0]);
    EXPECT_EQ(second->getBoneByName(""), nullptr);
    EXPECT_EQ(second->getBoneByFullName("|arm|hand"), second->bone.data[1]);

    // createBone replaces the bones; destroyBone leaves them.
    _sBone* kept = third->bone.data[0];
    // The extra reference lets the bone outlive its replacement: the count falls from 2 to 1 when
    // createBone lets it go.
    kept->link();
    third->destroyBone();
    EXPECT_EQ(third->bone.data[0], kept);
    third->createBone(1);
    EXPECT_EQ(kept->getReferenceCount(), 1);
    EXPECT_EQ(third->bone.count, 1);
    kept->unlink();
}

TEST_F(SceneDatabase, AShapeHeaderCountsItsOpaqueAndTranslucentShapes) {
    struct Case {
        std::vector<int> fillTypes;  // -1: a shape without a state
        uint16_t opaque, translucent;
    };
    const Case cases[] = {
        {{0, 1, 2}, 2, 1}, {{}, 0, 0}, {{2, 2}, 0, 2}, {{0, 3, 4, 255}, 4, 0}, {{2, -1}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fillTypes.size() << " shapes");
        _sShapeHeader* header = pelorin::createObject<_sShapeHeader>();
        // Replaces the states of the previous case, whose header has been released by then, so no
        // shape still points at them.
        db->createState(static_cast<uint32_t>(c.fillTypes.size()));
        header->createShape(static_cast<uint32_t>(c.fillTypes.size()));
        for (size_t i = 0; i < c.fillTypes.size(); ++i) {
            if (c.fillTypes[i] < 0) continue;
            _sState* s = db->getState(static_cast<int32_t>(i));
            s->fillType = static_cast<uint8_t>(c.fillTypes[i]);
            header->shape.data[i]->state = s;
        }
        // The counts are worked out here from the shapes' states, so the states have to be in
        // place first.
        EXPECT_TRUE(header->initialize());
        EXPECT_EQ(header->getOpaqueShapeNumber(), c.opaque);
        EXPECT_EQ(header->getTranslucentShapeNumber(), c.translucent);
        header->unlink();
    }

    // An empty slot counts opaque too.
    _sShapeHeader* header = pelorin::createObject<_sShapeHeader>();
    // Sizes the array without making shapes, so initialize() meets null slots rather than shapes
    // that lack a state.
    header->shape.setArraySize(2);
    EXPECT_TRUE(header->initialize());
    EXPECT_EQ(header->getOpaqueShapeNumber(), 2);
    header->unlink();
}

TEST_F(SceneDatabase, CreatingShapesReplacesTheOldOnesAndCountsThemOpaque) {
    _sShapeHeader* header = pelorin::createObject<_sShapeHeader>();
    header->createShape(2);
    db->createState(1);
    db->getState(0)->fillType = 2;
    header->shape.data[0]->state = db->getState(0);
    // Gives one shape of each kind, so the counts below have earlier values to be compared with.
    header->initialize();
    EXPECT_EQ(header->getTranslucentShapeNumber(), 1);
    _sShape* old = header->shape.data[0];
    old->link();
    header->createShape(4);
    EXPECT_EQ(header->shape.count, 4);
    EXPECT_EQ(old->getReferenceCount(), 1);
    EXPECT_EQ(header->getOpaqueShapeNumber(), 4);
    // Still the 1 found by initialize(): createShape sets the opaque count to the new number of
    // shapes but doesn't reset this one.
    EXPECT_EQ(header->getTranslucentShapeNumber(), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(header->shape.data[i]->getReferenceCount(), 1);
        EXPECT_EQ(header->shape.data[i]->state, nullptr);
    }
    old->unlink();
    header->unlink();
}

TEST_F(SceneDatabase, ClonesShareWeakLinksAndCopyOwnedElements) {
    _sSceneDatabase* scene = scenefixture::buildScene();
    ASSERT_NE(scene, nullptr);
    _sShapeHeader* header = scene->getShapeHeaderByName("quad");
    ASSERT_NE(header, nullptr);
    _sShape* shape = header->shape.data[0];
    _sState* state = shape->state;
    // Taken before cloning, so that a reference gained or lost through the clone and its release
    // would show.
    const int32_t stateCount = state->getReferenceCount();

    // A shape's clone shares its state and display list.
    auto* shapeCopy = static_cast<_sShape*>(pelorin::ClassObject::clone(shape, true));
    EXPECT_EQ(shapeCopy->state, state);
    EXPECT_EQ(shapeCopy->displayList, shape->displayList);
    shapeCopy->unlink();
    EXPECT_EQ(state->getReferenceCount(), stateCount);

    // A header's deep clone holds copies of its shapes, which share states.
    auto* headerCopy = static_cast<_sShapeHeader*>(pelorin::ClassObject::clone(header, true));
    ASSERT_EQ(headerCopy->shape.count, 2);
    EXPECT_NE(headerCopy->shape.data[0], shape);
    EXPECT_EQ(headerCopy->shape.data[0]->state, state);
    // The copied shape belongs to the header's copy alone, so releasing that copy releases the
    // shape.
    EXPECT_EQ(headerCopy->shape.data[0]->getReferenceCount(), 1);
    EXPECT_EQ(headerCopy->BSphere, header->BSphere);
    headerCopy->unlink();

    // A bone's clone points at the same targets and has its own parameters.
    _sBone* root = scene->getBoneByName("root");
    ASSERT_NE(root, nullptr);
    // A shallow clone this time, yet the user parameters still come along.
    auto* boneCopy = static_cast<_sBone*>(pelorin::ClassObject::clone(root, false));
    EXPECT_EQ(boneCopy->shapeHeader, header);
    EXPECT_EQ(boneCopy->child, scene->getBoneByName("arm"));
    ASSERT_EQ(boneCopy->userParameter.count, 1);
    EXPECT_STREQ(boneCopy->userParameter.data[0].getName(), "ReceiveSelfShadow");
    EXPECT_EQ(boneCopy->parentIndex, -1);
    boneCopy->unlink();
    // Copying an object onto itself must not empty its array before reading from it; the one
    // parameter has to survive.
    pelorin::ClassObject::deepCopy(root, root);
    EXPECT_EQ(root->userParameter.count, 1);

    // A display list's copy draws with its source's indices.
    _sDisplayList* list = scene->getDisplayList(0);
    auto* listCopy = static_cast<_sDisplayList*>(pelorin::ClassObject::clone(list, true));
    EXPECT_EQ(listCopy->displayListRef, list);
    EXPECT_EQ(listCopy->geometry, list->geometry);
    EXPECT_EQ(listCopy->index.count, 6);
    ASSERT_EQ(listCopy->primitiveList.count, 1);
    EXPECT_NE(listCopy->primitiveList.data[0], list->primitiveList.data[0]);
    // The copy's index array has 6 entries while getIndexCount() gives 0, so the two can't be used
    // for one another on a copy.
    EXPECT_EQ(listCopy->getIndexCount(), 0u);
    // Passes a state, not a display list; after the call the copy no longer refers to its source.
    listCopy->userCopy(state);
    EXPECT_EQ(listCopy->displayListRef, nullptr);
    listCopy->unlink();

    // A texture image's clone has its own copy of the bytes.
    _sTextureImage* image = scene->getTextureImage(0);
    auto* imageCopy = static_cast<_sTextureImage*>(pelorin::ClassObject::clone(image, true));
    ASSERT_EQ(imageCopy->getFileSize(), image->getFileSize());
    EXPECT_NE(imageCopy->getTexFile(), image->getTexFile());
    // Deleting the copy's bytes must leave the source's in place, which a shared buffer would not
    // allow.
    imageCopy->deleteTextureFile();
    EXPECT_EQ(imageCopy->getTexFile(), nullptr);
    EXPECT_NE(image->getTexFile(), nullptr);
    imageCopy->unlink();

    // The whole database, deeply.
    auto* sceneCopy = static_cast<_sSceneDatabase*>(pelorin::ClassObject::clone(scene, true));
    EXPECT_EQ(sceneCopy->getStateNumber(), 2);
    // In a clone of the whole database the states are owned elements and so are copied, whereas
    // cloning a single shape shares its state.
    EXPECT_NE(sceneCopy->getState(0), scene->getState(0));
    sceneCopy->unlink();
    scene->unlink();
}

}  // namespace
