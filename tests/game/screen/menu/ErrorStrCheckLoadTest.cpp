// The banned-word list's loader: its steps, the bytes it keeps for the run,
// a missing file, its release; and the start-up load screen stepping it as
// its task 13 on the headless root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/StartupLoop.h"
#include "game/core/Tennis.h"
#include "game/screen/menu/ErrorStrCheckLoad.h"
#include "game/screen/menu/NameEntry.h"
#include "sceneframe/Loader.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/RootInFolder.h"
#include "tests/support/Wait.h"
#include "tools/writers/BannedWordWriter.h"

namespace {

using testsupport::BannedWordList;
using testsupport::sjis;

void putList(const std::string& bytes) {
    testsupport::putFile(errorStrCheckLoad::kPATH, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

class ListLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::FilesFolder::startFrames());
        ASSERT_TRUE(files_.enter("errorstr"));
    }
    void TearDown() override {
        errorStrCheckLoad::load_item_ = nullptr;
        files_.leave();
    }
    // exec's answers and the steps after each, up to and with the first 1.
    static bool run(errorStrCheckLoad& l, std::vector<long>& answers, std::vector<int32_t>& steps) {
        return testsupport::waitUntil([&] {
            scenetest::databaseFrame();
            answers.push_back(l.exec());
            steps.push_back(l.getStep());
            return answers.back() == 1;
        });
    }
    testsupport::FilesFolder files_;
};

TEST_F(ListLoad, StepsThroughItsFourStepsThenAnswersDoneAndKeepsTheBytes) {
    BannedWordList list;
    list.word(u"あいう").terminator();
    putList(list.bytes());
    errorStrCheckLoad l;
    l.init();
    EXPECT_EQ(l.getStep(), 0);
    EXPECT_EQ(errorStrCheckLoad::load_item_, nullptr);
    std::vector<long> answers;
    std::vector<int32_t> steps;
    ASSERT_TRUE(run(l, answers, steps));
    ASSERT_GE(answers.size(), 5u);
    const std::size_t n = answers.size();
    EXPECT_EQ(steps[0], 1);
    // The wait, then one frame each for steps 2 and 3.
    EXPECT_EQ(steps[n - 3], 3);
    EXPECT_EQ(steps[n - 2], 4);
    for (std::size_t i = 0; i + 1 < n; ++i) EXPECT_EQ(answers[i], 0) << i;
    EXPECT_EQ(l.exec(), 1);
    ASSERT_NE(errorStrCheckLoad::load_item_, nullptr);
    const KScene::LoadItem& item = *errorStrCheckLoad::load_item_;
    // Plain files come in whole sectors.
    ASSERT_GE(item.getSize(), list.bytes().size());
    EXPECT_EQ(std::string(static_cast<const char*>(item.getData()), list.bytes().size()), list.bytes());

    // The name entry reads it without the loader.
    nameEntry e;
    e.entry();
    ASSERT_EQ(e.errorStrList(1).size(), 2u);
    EXPECT_EQ(e.errorStrList(1)[0], sjis(u"あいう"));
    // finish and then the destructor give the item back once.
    l.finish();
    EXPECT_EQ(errorStrCheckLoad::load_item_, nullptr);
}

TEST_F(ListLoad, AMissingFileFinishesWithNoBytesAndEmptyLists) {
    errorStrCheckLoad l;
    l.init();
    std::vector<long> answers;
    std::vector<int32_t> steps;
    ASSERT_TRUE(run(l, answers, steps));
    ASSERT_NE(errorStrCheckLoad::load_item_, nullptr);
    EXPECT_EQ(errorStrCheckLoad::load_item_->getSize(), 0u);
    nameEntry e;
    e.entry();
    for (int list = 0; list < nameEntry::kLISTS; ++list) EXPECT_TRUE(e.errorStrList(list).empty());
}

TEST_F(ListLoad, ASecondInitGivesTheHeldItemBackAndLoadsAgain) {
    putList(BannedWordList().word(u"かき").bytes());
    auto* l = new errorStrCheckLoad();
    l->init();
    std::vector<long> answers;
    std::vector<int32_t> steps;
    ASSERT_TRUE(run(*l, answers, steps));
    l->init();
    EXPECT_EQ(errorStrCheckLoad::load_item_, nullptr);
    answers.clear();
    ASSERT_TRUE(run(*l, answers, steps));
    EXPECT_NE(errorStrCheckLoad::load_item_, nullptr);
    delete l;
    EXPECT_EQ(errorStrCheckLoad::load_item_, nullptr);
    // No name entry has lists before the list was loaded.
    nameEntry e;
    e.entry();
    EXPECT_TRUE(e.errorStrList(0).empty());
}

// The start-up load screen's task 13 on the root: done once the list file
// was read, with its bytes kept for the name entry.
class StartupList : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        ASSERT_TRUE(testsupport::FilesFolder::startFrames());
        ASSERT_TRUE(files_.enter("startuplist"));
    }
    void TearDown() override {
        game_.stop();
        files_.leave();
    }
    bool taskDone() const {
        const auto* loop = dynamic_cast<usrStartupLoop*>(g_pTennis->pLoop_[0]);
        const auto* load = loop != nullptr && loop->getManager() != nullptr
                               ? dynamic_cast<const usrStartupLoadLoop*>(loop->getManager()->active())
                               : nullptr;
        return load != nullptr && (load->getTask() >> 13 & 1) != 0;
    }
    testsupport::FilesFolder files_;
    testsupport::HeadlessTennis game_;
};

TEST_F(StartupList, TheLoadScreenStepsTheListLoaderAsItsTask13) {
    BannedWordList list;
    list.word(u"ＡＢ").terminator();
    putList(list.bytes());
    game_.runStartUp();
    ASSERT_TRUE(game_.start());
    ASSERT_NE(g_pTennis->pErrorStrCheckLoad_, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        game_.frame();
        return g_pTennis->pErrorStrCheckLoad_->getStep() == 4;
    }));
    game_.frame();
    EXPECT_TRUE(taskDone());
    ASSERT_NE(errorStrCheckLoad::load_item_, nullptr);
    ASSERT_GE(errorStrCheckLoad::load_item_->getSize(), list.bytes().size());
    EXPECT_EQ(std::string(static_cast<const char*>(errorStrCheckLoad::load_item_->getData()), list.bytes().size()),
              list.bytes());
}

}  // namespace
