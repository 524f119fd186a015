// The file loader over files the test writes, with the file-access library's
// worker pool running the reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emu/kit/Kit.h"
#include "sceneframe/Loader.h"
#include "tests/runtime/file/FileFixture.h"

namespace {

using KScene::LoadItem;
using KScene::Loader;
using filetest::Bytes;

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu::kit::reset();
        Loader::initialize();
        ASSERT_NE(Loader::instance_, nullptr);
        loader = Loader::instance_;
        data = filetest::pattern(5000, 3);
        path = dir.write("court.bin", data);
    }
    void TearDown() override {
        Loader::terminate();
        EXPECT_EQ(Loader::instance_, nullptr);
        emu::kit::reset();
    }
    // Frames until the name is finished; false, with a failure, when never.
    bool execUntilFinished(const std::string& name) {
        return filetest::spinUntil(
            [&] {
                loader->exec();
                return loader->isFinished(name);
            },
            name.c_str());
    }
    void expectData(const std::string& name) {
        ASSERT_TRUE(loader->isFinished(name));
        ASSERT_GE(loader->getSize(name), data.size());
        const void* bytes = loader->getData(name);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0);
    }

    filetest::TempDir dir;
    Bytes data;
    std::string path;
    Loader* loader = nullptr;
};

TEST_F(LoaderTest, BackgroundLoadIsFinishedAfterAnExecOnceItsReadEnds) {
    EXPECT_TRUE(loader->isAllFinished());
    LoadItem* item = loader->add(path.c_str(), true);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(loader->isAllFinished());
    EXPECT_FALSE(loader->isFinished(path));
    EXPECT_EQ(loader->getData(path), nullptr);
    EXPECT_EQ(loader->getSize(path), 0u);
    EXPECT_EQ(loader->getFinishedItem(path), nullptr);
    EXPECT_EQ(loader->getItem(path), item);
    ASSERT_TRUE(execUntilFinished(path));
    EXPECT_TRUE(loader->isAllFinished());
    EXPECT_EQ(loader->getFinishedItem(path), item);
    EXPECT_EQ(loader->add(path.c_str(), true), item);
    expectData(path);
}

TEST_F(LoaderTest, BlockingLoadHasTheBytesButMovesOnlyAtTheNextExec) {
    LoadItem* item = loader->add(path.c_str(), false);
    EXPECT_TRUE(item->isFinished());
    EXPECT_FALSE(loader->isFinished(path));
    loader->exec();
    expectData(path);
}

TEST_F(LoaderTest, ASecondAddKeepsTheFirstItemAndItsMode) {
    LoadItem* first = loader->add(path.c_str(), true);
    EXPECT_FALSE(first->isFinished());
    EXPECT_EQ(loader->add(path.c_str(), false), first);
    // Still a background load: the blocking request did not read it.
    EXPECT_FALSE(first->isFinished());
    ASSERT_TRUE(execUntilFinished(path));
    expectData(path);
}

TEST_F(LoaderTest, RemoveWhileReadingDeletesAndALaterAddStartsAgain) {
    LoadItem* first = loader->add(path.c_str(), true);
    ASSERT_NE(first, nullptr);
    loader->remove(path);
    EXPECT_EQ(loader->getItem(path), nullptr);
    EXPECT_TRUE(loader->isAllFinished());
    loader->remove("never added");
    LoadItem* again = loader->add(path.c_str(), true);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(execUntilFinished(path));
    expectData(path);
    loader->remove(path.c_str());
    EXPECT_FALSE(loader->isFinished(path));
    EXPECT_EQ(loader->getItem(path), nullptr);
}

TEST_F(LoaderTest, NamesDifferingInCaseAreSeparateLoads) {
    std::string upper = dir.path() + "/COURT.bin";
    dir.write("COURT.bin", data);
    const char* names[] = {path.c_str(), upper.c_str()};
    loader->add(names, 2, true);
    EXPECT_NE(loader->getItem(path), loader->getItem(upper));
    ASSERT_TRUE(execUntilFinished(path));
    ASSERT_TRUE(execUntilFinished(upper));
    expectData(path);
    expectData(upper);
    loader->remove(names, 2);
    EXPECT_EQ(loader->getItem(path), nullptr);
    EXPECT_EQ(loader->getItem(upper), nullptr);
}

// Neither a file that cannot be opened nor a read that fails leaves a loader
// waiting for ever: both end finished with no bytes. A failed read names its
// file on standard error, once for the program's life; a missing file is
// left to the screens that wait for it.
TEST_F(LoaderTest, FailedLoadsFinishWithNoBytes) {
    struct Case {
        const char* name;
        std::string file;
        bool async;
        int failedReads;
        std::string said;
    };
    const std::string failed = "test_sceneframe_loader: cannot load \"" + path + "\": the read failed\n";
    const Case cases[] = {
        {"missing, background", dir.path() + "/missing.bin", true, 0, ""},
        {"missing, blocking", dir.path() + "/missing.bin", false, 0, ""},
        {"read failed", path, true, 1, failed},
        {"read failed again", path, true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::kit::failReads(c.failedReads);
        testing::internal::CaptureStderr();
        loader->add(c.file.c_str(), c.async);
        const bool finished = execUntilFinished(c.file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        ASSERT_TRUE(finished);
        EXPECT_EQ(loader->getData(c.file), nullptr);
        EXPECT_EQ(loader->getSize(c.file), 0u);
        EXPECT_TRUE(loader->isAllFinished());
        loader->remove(c.file);
        emu::kit::reset();
    }
}

// Every file a load item is made for is told once, with whether it opened;
// a second add of a kept file makes no item and tells nothing.
std::vector<std::pair<std::string, bool>> g_asked;
void recordAsk(const char* name, bool found) { g_asked.emplace_back(name, found); }

TEST_F(LoaderTest, EveryFileAskedForIsToldWithWhetherItOpened) {
    g_asked.clear();
    Loader::setAskObserver(&recordAsk);
    const std::string missing = dir.path() + "/missing.bin";
    loader->add(path.c_str(), true);
    loader->add(path.c_str(), true);
    loader->add(missing.c_str(), false);
    delete new LoadItem(missing.c_str(), true);
    Loader::setAskObserver(nullptr);
    loader->add((dir.path() + "/other.bin").c_str(), true);
    const std::vector<std::pair<std::string, bool>> expected = {{path, true}, {missing, false}, {missing, false}};
    EXPECT_EQ(g_asked, expected);
    ASSERT_TRUE(execUntilFinished(path));
}

TEST(LoaderLife, TerminateWithoutLoaderDoesNothing) {
    Loader::terminate();
    EXPECT_EQ(Loader::instance_, nullptr);
}

}  // namespace
