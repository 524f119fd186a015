/*
 * Checks the timing and order of deferred deletion and creation, with a probe class whose
 * destructor and creation step append ids to two global lists. Each test starts with empty lists
 * and a live manager, queues probes, steps the manager by hand and compares the lists. A dropped
 * object is deleted in the second run after the drop, while creation work is done in the next run
 * and repeated until it reports success.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sceneframe/Deferred.h"

namespace {

std::vector<int> gDeleted;
std::vector<int> gCreated;

// A member class of the pattern: creation work when asked, and a destructor
// that may drop another object, as a model does with its display list.
class Probe : public KScene::Deferred<Probe> {
public:
    explicit Probe(int id, bool create = false, bool ready = true) : id_(id), ready_(ready) {
        if (create) queueCreate(this);
    }
    // The id is recorded before the nested drop, so the list shows the outer object first even if
    // that drop deletes at once.
    ~Probe() {
        gDeleted.push_back(id_);
        destroy(dropOnDelete);
    }
    // Returning false keeps the probe queued, so its id is logged again on each run until ready_
    // is set.
    static bool createWork(Probe* p) {
        gCreated.push_back(p->id_);
        return p->ready_;
    }
    void setReady() { ready_ = true; }
    void cancel() { unqueueCreate(this); }

    Probe* dropOnDelete = nullptr;

private:
    int id_;
    bool ready_;
};

class Deferred : public ::testing::Test {
protected:
    void SetUp() override {
        gDeleted.clear();
        gCreated.clear();
        Probe::initializeManager();
    }
    void TearDown() override {
        // The termination test ends the manager itself, so a second termination is skipped. For
        // the other tests this also deletes probes still queued.
        if (Probe::isManagerAlive()) Probe::terminateManager();
    }
};

TEST_F(Deferred, DestroyClearsThePointerAndDeletesTwoRunsLater) {
    Probe::executeManager();  // run k
    Probe* p = new Probe(1);
    Probe::destroy(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(gDeleted.empty());
    Probe::executeManager();  // k + 1: still alive, a queued draw may name it
    EXPECT_TRUE(gDeleted.empty());
    Probe::executeManager();  // k + 2
    EXPECT_EQ(gDeleted, std::vector<int>{1});
    Probe::executeManager();
    EXPECT_EQ(gDeleted, std::vector<int>{1});
}

TEST_F(Deferred, NullDoesNothing) {
    Probe* p = nullptr;
    Probe::destroy(p);
    Probe::executeManager();
    Probe::executeManager();
    EXPECT_TRUE(gDeleted.empty());
}

TEST_F(Deferred, ManyDroppedInOneFrameGoInQueueOrder) {
    std::vector<int> order = {4, 2, 9, 1, 7};
    for (int id : order) {
        Probe* p = new Probe(id);
        Probe::destroy(p);
    }
    Probe::executeManager();
    Probe::executeManager();
    EXPECT_EQ(gDeleted, order);
}

TEST_F(Deferred, AnObjectDroppedDuringARunWaitsForTheNextOne) {
    Probe* a = new Probe(1);
    a->dropOnDelete = new Probe(2);
    Probe::destroy(a);
    Probe::executeManager();
    Probe::executeManager();  // deletes 1, which drops 2 into the waiting list
    EXPECT_EQ(gDeleted, std::vector<int>{1});
    Probe::executeManager();
    EXPECT_EQ(gDeleted, (std::vector<int>{1, 2}));
}

TEST_F(Deferred, CreationIsDoneByTheNextRunInQueueOrder) {
    Probe* a = new Probe(1, true);
    Probe* b = new Probe(2, true, false);  // not ready: stays queued
    Probe* c = new Probe(3, true);
    EXPECT_TRUE(gCreated.empty());
    Probe::executeManager();
    EXPECT_EQ(gCreated, (std::vector<int>{1, 2, 3}));
    gCreated.clear();
    Probe::executeManager();
    EXPECT_EQ(gCreated, std::vector<int>{2});
    // The next run calls the work once more, gets true and drops the entry, so the run after it
    // logs nothing.
    b->setReady();
    gCreated.clear();
    Probe::executeManager();
    EXPECT_EQ(gCreated, std::vector<int>{2});
    gCreated.clear();
    Probe::executeManager();
    EXPECT_TRUE(gCreated.empty());
    Probe* d = new Probe(4, true);
    d->cancel();  // dropped before its creation
    Probe::executeManager();
    EXPECT_TRUE(gCreated.empty());
    for (Probe* p : {a, b, c, d}) Probe::destroy(p);
}

TEST_F(Deferred, TerminationLeavesNothingBehind) {
    Probe* made = new Probe(1, true);
    Probe* early = new Probe(2);
    Probe::destroy(early);
    Probe::executeManager();
    Probe* late = new Probe(3);
    Probe::destroy(late);
    Probe::destroy(made);
    Probe* pending = new Probe(4, true);
    // Termination drains both stages of deletion: 2 has already waited through one run, 3 and 1
    // through none, so 2 goes first. The pending creation of 4 is still carried out, but 4 itself
    // stays alive.
    Probe::terminateManager();
    EXPECT_EQ(gCreated, (std::vector<int>{1, 4}));
    EXPECT_EQ(gDeleted, (std::vector<int>{2, 3, 1}));
    EXPECT_FALSE(Probe::isManagerAlive());
    // Queued after the manager has gone: deleted at once, never appended
    // to freed lists.
    Probe::destroy(pending);
    EXPECT_EQ(pending, nullptr);
    EXPECT_EQ(gDeleted, (std::vector<int>{2, 3, 1, 4}));
}

}  // namespace
