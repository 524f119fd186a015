// The viewer's task scheduler: procs run per level and list by parity, masked
// levels, procs and tasks that go while execute runs, the four ways a task
// joins its list, timers and the instance slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "servicemenu/viewer/IdManager.h"
#include "servicemenu/viewer/TaskManager.h"

namespace {

// Shared by the helpers below: procs append their names to the log in the order they run, and
// destructors raise the two counters. The fixture resets all three before each of its tests.
std::string g_log;
int g_procsDeleted = 0;
int g_tasksDeleted = 0;

// A proc that leaves a trace of its run and of its deletion. The optional action lets a test
// terminate tasks or detach procs from inside a running proc.
class LogProc : public _sTaskProc {
public:
    explicit LogProc(std::string name, std::function<void()> action = {})
        : name_(std::move(name)), action_(std::move(action)) {}
    ~LogProc() override { ++g_procsDeleted; }
    void run() override {
        // The name goes into the log before the action, so a proc that ends its own task is still
        // recorded.
        g_log += name_ + " ";
        // Calling an empty std::function throws, so procs without an action have to skip it.
        if (action_) action_();
    }

private:
    std::string name_;
    std::function<void()> action_;
};

class CountedTask : public _sTask {
public:
    ~CountedTask() override { ++g_tasksDeleted; }
};

// Gives each test a manager with lists 0 to 2 and levels 0 and 1. Tasks that joined it and procs
// attached to them belong to it, which is why the tests don't delete them.
class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_procsDeleted = 0;
        g_tasksDeleted = 0;
        // The ids are static and outlive a test, so they are reset before the manager starts and
        // again after it has gone.
        _sIdManager::initialize();
        ASSERT_TRUE(manager.initialize(0, 3, 2));
    }
    void TearDown() override {
        // Also runs after a test that has terminated the manager itself, so a second terminate has
        // to do nothing harmful.
        manager.terminate();
        _sIdManager::initialize();
    }

    // Returns null if the task could not join. It then belongs to no manager and is deleted here,
    // which also raises g_tasksDeleted.
    CountedTask* task(unsigned short list, TASK_LINK_METHOD method = TASK_LINK_TAIL, _sTask* at = nullptr) {
        auto* t = new CountedTask();
        if (t->initialize(&manager, list, method, at) == 0) {
            delete t;
            return nullptr;
        }
        return t;
    }
    LogProc* proc(_sTask* t, uint32_t level, const char* name, std::function<void()> action = {}) {
        auto* p = new LogProc(name, std::move(action));
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // The proc is returned even if attaching failed.
        EXPECT_TRUE(t->attachProc(p, level));
        return p;
    }
    std::string frame() {
        // Cleared first, so the result holds the procs of this one frame only.
        g_log.clear();
        manager.execute();
        return g_log;
    }

    _sTaskManager manager;
};

TEST_F(TaskManagerTest, ProcsRunLevelByLevelThenListByList) {
    _sTask* a = task(0);
    _sTask* b = task(2);
    // Attached out of order on purpose: level counts before list, so the run is a0, b0, a1, b1
    // whatever the order of these calls.
    proc(b, 0, "b0");
    proc(a, 1, "a1");
    proc(a, 0, "a0");
    proc(b, 1, "b1");
    EXPECT_EQ(frame(), "a0 b0 a1 b1 ");
    EXPECT_EQ(frame(), "a0 b0 a1 b1 ");
    EXPECT_EQ(manager.getLevelFrameCount(0), 2u);
    EXPECT_EQ(manager.getLevelFrameCount(1), 2u);
}

TEST_F(TaskManagerTest, ParityDecidesWhetherAProcRunsInThisFrame) {
    _sTask* a = task(0);
    LogProc* early = proc(a, 0, "early");
    LogProc* late = proc(a, 0, "late");
    LogProc* idle = proc(a, 1, "idle");
    // Out of step with its level for one frame: it waits a frame, then keeps step.
    late->ucFlags ^= _sTaskProc::FLAG_PARITY;
    idle->ucFlags |= _sTaskProc::FLAG_INACTIVE;

    EXPECT_EQ(frame(), "early ");
    // One frame has passed: the level's count went from 0 to 1 and the proc's parity bit followed
    // it.
    EXPECT_EQ(early->ucFlags & _sTaskProc::FLAG_PARITY, 1);
    EXPECT_EQ(idle->ucFlags & _sTaskProc::FLAG_PARITY, 1) << "an inactive proc still flips";
    EXPECT_EQ(frame(), "early late ");
    EXPECT_EQ(frame(), "early late ");

    a->enableActiveProcAll(false);
    EXPECT_EQ(frame(), "");
    // Four frames have run by now, so the count is 4 and the parity has to be 0. Inactive procs
    // that stopped flipping could be out of step when they are enabled again.
    EXPECT_EQ(early->ucFlags & _sTaskProc::FLAG_PARITY, static_cast<int>(manager.getLevelFrameCount(0) & 1u));
    // This reaches every proc of the task, including idle, which was made inactive by hand; being
    // on level 1, it runs last.
    a->enableActiveProcAll(true);
    EXPECT_EQ(frame(), "early late idle ");
}

TEST_F(TaskManagerTest, MaskedLevelNeitherRunsNorCounts) {
    _sTask* a = task(1);
    proc(a, 0, "a0");
    proc(a, 1, "a1");
    // Bit n shuts out level n, so 0x1 stops level 0 and leaves level 1 running.
    manager.setLevelMask(0x1);
    EXPECT_EQ(frame(), "a1 ");
    EXPECT_EQ(frame(), "a1 ");
    EXPECT_EQ(manager.getLevelFrameCount(0), 0u);
    EXPECT_EQ(manager.getLevelFrameCount(1), 2u);
    manager.setLevelMask(0);
    // a0 runs in the first frame after the mask is lifted: its level's count stood still along
    // with it, so the two are still in step.
    EXPECT_EQ(frame(), "a0 a1 ");
}

TEST_F(TaskManagerTest, ProcMarkedForDeletionGoesAfterItsTurn) {
    _sTask* a = task(0);
    LogProc* once = proc(a, 0, "once");
    proc(a, 0, "stay");
    // The mark is set before the first frame, yet the proc still gets that one turn and is deleted
    // after it.
    once->ucFlags |= _sTaskProc::FLAG_DELETE;
    EXPECT_EQ(frame(), "once stay ");
    EXPECT_EQ(g_procsDeleted, 1);
    EXPECT_EQ(a->getProcCount(), 1u);
    EXPECT_EQ(frame(), "stay ");
}

TEST_F(TaskManagerTest, TaskTerminatedWhileRunningGoesAtTheEndOfExecute) {
    _sTask* a = task(0);
    // Read now, because the task is gone by the time the id is looked up again.
    uint32_t id = a->getId();
    // The task ends itself while its own proc is running, so it can only be marked. Its remaining
    // procs, a0-after on the same level and a1 on the next, are skipped in that frame.
    proc(a, 0, "a0", [a] { a->terminate(); });
    proc(a, 0, "a0-after");
    proc(a, 1, "a1");
    _sTask* b = task(1);
    bool first = true;
    proc(b, 0, "b0", [this, a, &first] {
        // b0 runs in the second frame too, when a has been deleted and its pointer must no longer
        // be followed.
        if (!first) return;
        first = false;
        // Still there: only marked.
        EXPECT_EQ(manager.getCount(0), 1u);
        EXPECT_NE(a->getFlags() & _sTask::FLAG_TERMINATE, 0);
    });
    EXPECT_EQ(frame(), "a0 b0 ");
    EXPECT_EQ(g_tasksDeleted, 1);
    // All three procs of a, including the two that never ran; b0 stays.
    EXPECT_EQ(g_procsDeleted, 3);
    EXPECT_EQ(manager.getCount(0), 0u);
    EXPECT_EQ(_sIdManager::get(id), nullptr);
    EXPECT_EQ(frame(), "b0 ");
}

TEST_F(TaskManagerTest, TaskTerminatedByAnotherTaskGoesAtOnce) {
    _sTask* a = task(0);
    _sTask* b = task(0);
    // b stands right after a in the same list, so execute must not carry on through a pointer to b
    // taken before this call. Neither b0 nor b1 may show in the log.
    proc(a, 0, "a0", [b] { b->terminate(); });
    proc(b, 0, "b0");   // next in the chain: never reached
    proc(b, 1, "b1");
    EXPECT_EQ(frame(), "a0 ");
    EXPECT_EQ(g_tasksDeleted, 1);
    EXPECT_EQ(manager.getCount(0), 1u);
    EXPECT_EQ(manager.get(0, 0), a);
}

TEST_F(TaskManagerTest, ProcDetachingItsOwnTaskProcsLeavesTheRunningOneToItsTurn) {
    _sTask* a = task(0);
    // The action belongs to the proc that is running, so that proc must outlive the call and is
    // deleted after its turn. second goes without having run; both are gone when the frame ends.
    proc(a, 0, "first", [a] { a->detachProcAll(); });
    proc(a, 0, "second");
    EXPECT_EQ(frame(), "first ");
    EXPECT_EQ(g_procsDeleted, 2);
    EXPECT_EQ(a->getProcCount(), 0u);
    EXPECT_EQ(frame(), "");
}

TEST_F(TaskManagerTest, LinkMethodsPlaceTheTaskInItsList) {
    _sTask* first = task(1, TASK_LINK_TAIL);
    _sTask* head = task(1, TASK_LINK_HEAD);
    _sTask* after = task(1, TASK_LINK_AFTER, first);
    _sTask* before = task(1, TASK_LINK_BEFORE, head);
    _sTask* tail = task(1, TASK_LINK_TAIL);
    _sTask* other = task(0);
    ASSERT_TRUE(first && head && after && before && tail && other);

    // List 1 grows from first to head, first, then head, first, after, then before, head, first,
    // after, and tail closes it.
    std::vector<_sTask*> expected = {before, head, first, after, tail};
    EXPECT_EQ(manager.getCount(1), 5u);
    for (uint32_t n = 0; n < expected.size(); ++n) EXPECT_EQ(manager.get(1, n), expected[n]) << n;
    // Null is the answer for a position past the end, for the empty list 2 and for list 3, which
    // does not exist.
    EXPECT_EQ(manager.get(1, 5), nullptr);
    EXPECT_EQ(manager.get(2, 0), nullptr);
    EXPECT_EQ(manager.get(3, 0), nullptr);

    // One chain through the leaders: list 0, list 1, list 2, the closing leader.
    std::vector<_sTask*> chain;
    // Three lists have four leaders, 0 to 3. Each leader comes before the tasks of its list, and
    // the last one only closes the chain.
    for (_sTask* t = manager.getTaskLeader(0); t != nullptr; t = t->getNext()) chain.push_back(t);
    std::vector<_sTask*> whole = {manager.getTaskLeader(0), other, manager.getTaskLeader(1), before, head, first,
                                  after, tail, manager.getTaskLeader(2), manager.getTaskLeader(3)};
    EXPECT_EQ(chain, whole);
    EXPECT_EQ(manager.getTaskLeader(0)->getPrev(), nullptr);
    EXPECT_EQ(manager.getTaskLeader(4), nullptr);
}

TEST_F(TaskManagerTest, TaskJoinsNothingItCannotJoinProperly) {
    _sTask* a = task(0);
    // The same task is offered again and again, so a refused call must leave it unjoined.
    auto* t = new CountedTask();
    EXPECT_EQ(t->initialize(&manager, 1, TASK_LINK_AFTER, a), 0u) << "beside a task of another list";
    EXPECT_EQ(t->initialize(&manager, 0, TASK_LINK_BEFORE, nullptr), 0u);
    EXPECT_EQ(t->initialize(&manager, 0, TASK_LINK_AFTER, manager.getTaskLeader(0)), 0u);
    EXPECT_EQ(t->initialize(&manager, 3, TASK_LINK_TAIL, nullptr), 0u) << "no list 3";
    EXPECT_EQ(t->initialize(&manager, 0, static_cast<TASK_LINK_METHOD>(4), nullptr), 0u);
    EXPECT_EQ(t->initialize(nullptr, 0, TASK_LINK_TAIL, nullptr), 0u);
    EXPECT_EQ(a->initialize(&manager, 0, TASK_LINK_TAIL, nullptr), 0u) << "joined already";
    EXPECT_EQ(manager.getCount(0), 1u);
    EXPECT_EQ(manager.getCount(1), 0u);
    // Only a holds an id: the refused calls must not use any up.
    EXPECT_EQ(_sIdManager::getUseCount(), 1u);
    EXPECT_FALSE(a->attachProc(nullptr, 0));
    auto* p = new LogProc("p");
    EXPECT_FALSE(a->attachProc(p, 2)) << "no level 2";
    EXPECT_FALSE(t->attachProc(p, 0)) << "task in no manager";
    // A refused proc or task still belongs to the caller, so both are deleted by hand.
    delete p;
    delete t;
}

TEST_F(TaskManagerTest, TimerExpiresAfterItsFramesAndStops) {
    _sTask* a = task(0);
    _sTask* b = task(0);
    // With 3 the timer still runs after two frames and expires in the third, which also clears its
    // flag. The fourth frame leaves the count at 3, and b, without a timer, stays at 0.
    a->setTimer(3);
    manager.execute();
    manager.execute();
    EXPECT_FALSE(a->isTimerExpired());
    EXPECT_NE(a->getFlags() & _sTask::FLAG_TIMER, 0);
    manager.execute();
    EXPECT_TRUE(a->isTimerExpired());
    EXPECT_EQ(a->getFlags() & _sTask::FLAG_TIMER, 0);
    manager.execute();
    EXPECT_EQ(a->getFrameCount(), 3u);
    EXPECT_EQ(b->getFrameCount(), 0u);
    EXPECT_FALSE(b->isTimerExpired());
}

TEST_F(TaskManagerTest, TerminateDeletesEveryTaskAndItsProcs) {
    proc(task(0), 0, "x");
    proc(task(2), 1, "y");
    task(1);
    manager.terminate();
    EXPECT_EQ(g_tasksDeleted, 3);
    EXPECT_EQ(g_procsDeleted, 2);
    EXPECT_EQ(_sIdManager::getUseCount(), 0u);
    // Slot 1 is the one the fixture's manager took, as the first free one.
    EXPECT_EQ(_sTaskManager::pInstanceList[1], nullptr);
    EXPECT_EQ(manager.getTaskLeader(0), nullptr);
    manager.execute();   // nothing left to run
}

TEST(TaskManagerInstances, SlotsFromOneAndNoneWhenFull) {
    // One manager more than can be placed: slot 0 is never given out, which leaves kInstanceMax -
    // 1 slots.
    _sTaskManager managers[_sTaskManager::kInstanceMax];
    ASSERT_TRUE(managers[0].initialize(0, 1, 1));
    EXPECT_EQ(managers[0].getInstance(), 1u);
    EXPECT_FALSE(managers[1].initialize(1, 1, 1)) << "slot 1 taken";
    EXPECT_FALSE(managers[1].initialize(_sTaskManager::kInstanceMax, 1, 1));
    // None of the three refusals may spoil the manager, since the loop below starts managers[1]
    // for good.
    EXPECT_FALSE(managers[1].initialize(0, 1, _sTaskManager::kLevelMax + 1));
    // managers[i] lands in slot i + 1, so the last round fills slot kInstanceMax - 1 and no slot
    // is left.
    for (uint32_t i = 1; i < _sTaskManager::kInstanceMax - 1; ++i) {
        ASSERT_TRUE(managers[i].initialize(0, 1, 1));
        EXPECT_EQ(managers[i].getInstance(), i + 1);
    }
    _sTaskManager* before[_sTaskManager::kInstanceMax];
    // Kept to show that the refused call below changes no slot.
    std::copy(std::begin(_sTaskManager::pInstanceList), std::end(_sTaskManager::pInstanceList), before);
    _sTaskManager& last = managers[_sTaskManager::kInstanceMax - 1];
    EXPECT_FALSE(last.initialize(0, 1, 1));
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(_sTaskManager::pInstanceList)));
    EXPECT_EQ(last.getTaskLeader(0), nullptr);
    EXPECT_EQ(_sTaskManager::pInstanceList[0], nullptr);

    // managers[4] held slot 5, which is now the only free one, so the manager refused before has
    // to get exactly that.
    managers[4].terminate();
    EXPECT_EQ(_sTaskManager::pInstanceList[5], nullptr);
    EXPECT_TRUE(last.initialize(0, 1, 1));
    EXPECT_EQ(last.getInstance(), 5u);
    // managers[4] is terminated a second time here.
    for (auto& m : managers) m.terminate();
    for (auto* p : _sTaskManager::pInstanceList) EXPECT_EQ(p, nullptr);
}

}  // namespace
