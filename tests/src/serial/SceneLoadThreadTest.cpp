// Background loads raced on the engine's worker pool: the main thread sees
// each job's results once it sees the job done, and hands the databases over
// while other jobs still run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/thread/ThreadPool.h"
#include "src/serial/SceneDatabase.h"
#include "src/scene/Scene.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/Wait.h"

using namespace _sSerial;

namespace {

TEST(SceneLoadThreads, JobsHandOverAsTheyFinishWhileOthersRun) {
    loadtest::startScene();
    _sSystem::pThreadPool = new quorin::ThreadPool();
    ASSERT_TRUE(_sSystem::pThreadPool->initialize(3));

    // Scenes with elements, so that the workers build real object trees;
    // handed over skipped (GL stays on a thread that has none here).
    std::vector<loadtest::Bytes> files;
    for (int i = 0; i < 12; ++i) {
        scenefixture::SceneOptions options;
        options.cubeMap = (i % 2) != 0;
        _sSceneDatabase* db = scenefixture::buildScene(options);
        ASSERT_NE(db, nullptr);
        files.push_back(scenefixture::writeScene(db, "qfo"));
        db->unlink();
        if (i % 4 == 3) files.back().resize(files.back().size() / 2);  // a damaged file
    }
    std::vector<std::unique_ptr<_sSceneDatabase::LoadObj>> jobs;
    for (auto& file : files) {
        jobs.push_back(std::make_unique<_sSceneDatabase::LoadObj>(file.data(), uint32_t(file.size()), 0, 0));
        ASSERT_TRUE(jobs.back()->create());
    }
    size_t handed = 0, failed = 0;
    std::vector<bool> finished(jobs.size(), false);
    const bool allDone = testsupport::waitUntil([&] {
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (finished[i] || !jobs[i]->isDone()) continue;
            finished[i] = true;
            const uint32_t id = jobs[i]->getID();
            _sSceneDatabase* db = jobs[i]->initialize(true);
            if (db == nullptr) {
                EXPECT_EQ(_sSceneDatabase::get(id), nullptr);
                ++failed;
                continue;
            }
            EXPECT_EQ(_sSceneDatabase::get(id), db);
            EXPECT_EQ(db->getTextureImage(0)->getFileSize(), 128u + 64u * ((i % 2) ? 6 : 1));
            EXPECT_EQ(db->getGeometryNumber(), 1);
            ++handed;
        }
        return handed + failed == jobs.size();
    });
    ASSERT_TRUE(allDone);
    EXPECT_EQ(handed, 9u);
    EXPECT_EQ(failed, 3u);
    jobs.clear();
    _sScene::terminate();
    for (uint32_t id = 0; id < 512; ++id) EXPECT_EQ(_sSceneDatabase::get(id), nullptr);
    _sSystem::pThreadPool->terminate();
    delete _sSystem::pThreadPool;
    _sSystem::pThreadPool = nullptr;
}

// The game thread queues its loads while the main thread goes on with its
// frames: checking the table for dead databases, handing over what is done
// and destroying it again with a delay of one frame.
TEST(SceneLoadThreads, TheGameThreadQueuesLoadsWhileTheMainThreadWorksTheTable) {
    loadtest::startScene();
    _sSystem::pThreadPool = new quorin::ThreadPool();
    ASSERT_TRUE(_sSystem::pThreadPool->initialize(2));
    _sSceneDatabase* empty = loadtest::emptyScene();
    loadtest::Bytes file = loadtest::fileOf(empty);
    empty->unlink();
    constexpr size_t kJobs = 24;
    std::vector<std::unique_ptr<_sSceneDatabase::LoadObj>> jobs;
    for (size_t i = 0; i < kJobs; ++i)
        jobs.push_back(std::make_unique<_sSceneDatabase::LoadObj>(file.data(), uint32_t(file.size()), 0, 0));

    std::atomic<size_t> queued{0};
    std::thread game([&] {
        for (auto& job : jobs) {
            EXPECT_TRUE(job->create());
            queued.fetch_add(1, std::memory_order_release);
        }
    });
    std::vector<bool> handed(kJobs, false);
    size_t count = 0;
    const bool allHanded = testsupport::waitUntil([&] {
        _sSceneDatabase::checkKill();
        const size_t known = queued.load(std::memory_order_acquire);
        for (size_t i = 0; i < known; ++i) {
            if (handed[i] || !jobs[i]->isDone()) continue;
            handed[i] = true;
            ++count;
            _sSceneDatabase* db = jobs[i]->initialize(true);
            EXPECT_NE(db, nullptr);
            if (db == nullptr) continue;
            db->setDestroyCount(1);
            db->destroy();
        }
        return count == kJobs;
    });
    game.join();
    EXPECT_TRUE(allHanded);
    _sSceneDatabase::checkKill();
    _sSceneDatabase::checkKill();
    for (uint32_t id = 0; id < 512; ++id) EXPECT_EQ(_sSceneDatabase::get(id), nullptr) << id;
    jobs.clear();
    _sSystem::pThreadPool->terminate();
    delete _sSystem::pThreadPool;
    _sSystem::pThreadPool = nullptr;
}

// A job dropped on the game thread hands its database to the table and
// destroys it there, while the main thread checks the table for dead
// databases: each database is killed once, by one of the two.
TEST(SceneLoadThreads, ADatabaseDestroyedOnTheGameThreadIsKilledOnceWhileTheMainThreadChecks) {
    loadtest::startScene();
    _sSystem::pThreadPool = new quorin::ThreadPool();
    ASSERT_TRUE(_sSystem::pThreadPool->initialize(2));
    scenefixture::SceneOptions options;
    _sSceneDatabase* built = scenefixture::buildScene(options);
    ASSERT_NE(built, nullptr);
    loadtest::Bytes file = scenefixture::writeScene(built, "qfo");
    built->unlink();

    std::atomic<bool> stop{false};
    std::thread game([&] {
        for (int i = 0; i < 300; ++i) {
            auto job = std::make_unique<_sSceneDatabase::LoadObj>(file.data(), uint32_t(file.size()), 0, 0);
            ASSERT_TRUE(job->create());
            while (!job->isDone()) std::this_thread::yield();
            job.reset();
        }
        stop.store(true, std::memory_order_release);
    });
    while (!stop.load(std::memory_order_acquire)) _sSceneDatabase::checkKill();
    game.join();
    _sSceneDatabase::checkKill();
    for (uint32_t id = 0; id < 512; ++id) EXPECT_EQ(_sSceneDatabase::get(id), nullptr) << id;
    _sSystem::pThreadPool->terminate();
    delete _sSystem::pThreadPool;
    _sSystem::pThreadPool = nullptr;
}

}  // namespace
