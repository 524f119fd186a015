// Background loads raced on the engine's worker pool: the main thread sees
// each job's results once it sees the job done, and hands the databases over
// while other jobs still run.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "runtime/thread/ThreadPool.h"
#include "src/serial/SceneDatabase.h"
#include "src/scene/Scene.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tests/support/SceneFixture.h"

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
    while (handed + failed < jobs.size()) {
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
        std::this_thread::yield();
    }
    EXPECT_EQ(handed, 9u);
    EXPECT_EQ(failed, 3u);
    jobs.clear();
    _sScene::terminate();
    for (uint32_t id = 0; id < 512; ++id) EXPECT_EQ(_sSceneDatabase::get(id), nullptr);
    _sSystem::pThreadPool->terminate();
    delete _sSystem::pThreadPool;
    _sSystem::pThreadPool = nullptr;
}

}  // namespace
