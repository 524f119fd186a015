// The viewer's id table: ids by slot, their turn on each free, the search's
// wrap, the full table and the ids it refuses.
#include <gtest/gtest.h>

#include <cstdint>

#include "servicemenu/viewer/IdManager.h"

namespace {

// The table has slots 0 to 4094, so the extra object, g_objects[4095], stands for one more than it
// can hold. Only the addresses are used.
int g_objects[_sIdManager::kMaxCount + 1];

// The table is static, and the tests expect ids counted from a fresh one, so it is reset on both
// sides of each test.
class IdManagerTest : public ::testing::Test {
protected:
    void SetUp() override { _sIdManager::initialize(); }
    void TearDown() override { _sIdManager::initialize(); }
};

TEST_F(IdManagerTest, FreedIdFindsNothingAndTheSlotComesBackWithTheNextId) {
    EXPECT_EQ(_sIdManager::create(&g_objects[0]), 4096u);
    EXPECT_EQ(_sIdManager::get(4096), &g_objects[0]);
    EXPECT_EQ(_sIdManager::getUseCount(), 1u);
    // An id is turn * 4096 + slot. Freeing 4096 (turn 1, slot 0) moves the slot on to turn 2, so
    // its next id is 8192 and the old one stops matching.
    _sIdManager::destroy(4096);
    EXPECT_EQ(_sIdManager::get(4096), nullptr);
    EXPECT_EQ(_sIdManager::getUseCount(), 0u);
    EXPECT_EQ(_sIdManager::create(&g_objects[1]), 8192u);
    EXPECT_EQ(_sIdManager::get(8192), &g_objects[1]);
    EXPECT_EQ(_sIdManager::get(4096), nullptr);
}

TEST_F(IdManagerTest, SearchStartsAtTheLastSlotAndWraps) {
    for (uint32_t i = 0; i < _sIdManager::kMaxCount; ++i) {
        ASSERT_EQ(_sIdManager::create(&g_objects[i]), 4096u + i);
    }
    EXPECT_EQ(_sIdManager::getUseCount(), _sIdManager::getMaxCount());
    _sIdManager::destroy(4096 + 2);
    _sIdManager::destroy(4096 + 7);
    // From slot 4094 the search wraps to 0 and finds slot 2 first.
    EXPECT_EQ(_sIdManager::create(&g_objects[4095]), 8192u + 2);
    // The search goes on from slot 2, so slot 7 is the next free one.
    EXPECT_EQ(_sIdManager::create(&g_objects[4095]), 8192u + 7);
    EXPECT_EQ(_sIdManager::get(8192 + 2), &g_objects[4095]);
}

TEST_F(IdManagerTest, FullTableGivesNoId) {
    for (uint32_t i = 0; i < _sIdManager::kMaxCount; ++i) ASSERT_NE(_sIdManager::create(&g_objects[i]), 0u);
    EXPECT_EQ(_sIdManager::create(&g_objects[4095]), 0u);
    EXPECT_EQ(_sIdManager::getUseCount(), _sIdManager::kMaxCount);
    // The refused create must not have replaced an entry.
    for (uint32_t i = 0; i < _sIdManager::kMaxCount; ++i) ASSERT_EQ(_sIdManager::get(4096 + i), &g_objects[i]);
}

TEST_F(IdManagerTest, RefusedIdsFindNothingAndFreeNothing) {
    ASSERT_EQ(_sIdManager::create(&g_objects[0]), 4096u);   // slot 0
    ASSERT_EQ(_sIdManager::create(&g_objects[1]), 4097u);   // slot 1
    _sIdManager::destroy(4097);
    ASSERT_EQ(_sIdManager::create(&g_objects[2]), 8193u);   // slot 1 again

    // Live ids are 4096 (slot 0, turn 1) and 8193 (slot 1, turn 2). So 4097 has the right slot but
    // an old turn, and 8192 is slot 0 one turn early.
    struct Case {
        const char* what;
        uint32_t id;
    } cases[] = {
        {"none", 0},
        {"stale id of a slot in use again", 4097},
        {"a later id of a slot in use", 4096 + 4096},
        {"slot never used", 4096 + 10},
        {"slot 4095, past the table", 4096 + 4095},
        {"slot 4095 of a later turn", 3 * 4096 + 4095},
        {"below the first id", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(_sIdManager::get(c.id), nullptr);
        // The cases share one table, so a wrong free here would also fail the cases after it.
        _sIdManager::destroy(c.id);
        EXPECT_EQ(_sIdManager::getUseCount(), 2u);
        EXPECT_EQ(_sIdManager::get(4096), &g_objects[0]);
        EXPECT_EQ(_sIdManager::get(8193), &g_objects[2]);
    }
}

TEST_F(IdManagerTest, NullPointerGetsNoId) {
    EXPECT_EQ(_sIdManager::create(nullptr), 0u);
    EXPECT_EQ(_sIdManager::getUseCount(), 0u);
    // The refused null used up neither a slot nor a turn.
    EXPECT_EQ(_sIdManager::create(&g_objects[0]), 4096u);
}

TEST_F(IdManagerTest, IdNeverFallsBelowTheFirstTurn) {
    // A slot freed 2^20 times would come round to id 3, where 0 means none.
    _sIdManager::g_idUnique_list[3].id = 0xFFFFF003u;
    // Starts the search at the prepared slot. 0xFFFFF003 + 4096 overflows 32 bits to 3, which is
    // turn 0, so the next id restarts at turn 1: 4099.
    _sIdManager::g_idUnique_index = 3;
    ASSERT_EQ(_sIdManager::create(&g_objects[0]), 0xFFFFF003u);
    _sIdManager::destroy(0xFFFFF003u);
    EXPECT_EQ(_sIdManager::create(&g_objects[0]), 4096u + 3);
}

}  // namespace
