// Loading the 40 language tables through the file loader, one at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "emu/kit/Kit.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "sceneframe/Loader.h"
#include "tools/writers/LanguageTableWriter.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the frame-driven load of the language tables against real files in a temporary directory.
// The fixture makes that directory the working directory, because the paths in kFILES are opened
// relative to it, and starts the scene loader. Each test then writes the tables it needs and steps
// the loader and the load together until exec() returns true. The rows arrive in the
// CLanguageReplaceManager the test creates; without one the load holds at its first row. Teardown
// finishes the load before it terminates the loader.
class LanguageLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir("language");
        ASSERT_FALSE(dir_.empty());
        std::filesystem::create_directories(dir_ + "/resource/language");
        char cwd[4096];
        // Taken before chdir(), since TearDown() has to leave the temporary directory before
        // deleting it.
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        cwd_ = cwd;
        ASSERT_EQ(0, chdir(dir_.c_str()));
        emu::kit::reset();
        KScene::Loader::initialize();
    }
    void TearDown() override {
        load_.finish();
        KScene::Loader::terminate();
        emu::kit::reset();
        EXPECT_EQ(0, chdir(cwd_.c_str()));
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the loader opens the file.
    void write(unsigned long row, const std::string& bytes) {
        std::ofstream(CLanguageLoad::kFILES[row], std::ios::binary) << bytes;
    }
    // Frames (loader step, then the load) until the load reports done.
    int run(int limit) {
        load_.init();
        for (int n = 1; n <= limit; ++n) {
            KScene::Loader::instance_->exec();
            if (load_.exec()) return n;
        }
        // The limit ran out. Callers tell this from success by checking for a positive frame
        // count.
        return -1;
    }

    std::string dir_;
    std::string cwd_;
    CLanguageLoad load_;
};

TEST_F(LanguageLoadTest, LoadsEveryRowInOrder) {
    // Keyword and value both carry the row number, so a table that landed in another row would
    // show.
    for (unsigned long row = 0; row < CLanguageLoad::kROWS; ++row)
        write(row, testsupport::LanguageTable("ROW" + std::to_string(row)).integer(0, int32_t(row)).bytes());
    CLanguageReplaceManager manager;
    // Three idle frames, the loader's start and at least four of its steps a file.
    const int frames = run(200000);
    ASSERT_GT(frames, int(CLanguageLoad::kROWS) * 8);
    for (unsigned long row = 0; row < CLanguageLoad::kROWS; ++row) {
        EXPECT_EQ("ROW" + std::to_string(row), manager.getKeyWord(row));
        _sFontDef::Variant v;
        manager.getVariantData(row, 0, &v);
        EXPECT_EQ(int32_t(row), v.value.s);
    }
    EXPECT_EQ(nullptr, CLanguageDataLoad::load_item_);
    EXPECT_TRUE(load_.exec());
}

TEST_F(LanguageLoadTest, MissingFilesLeaveEmptyRowsAndTheLoadEnds) {
    // No other file exists, so rows 30 and 32 check the neighbours on both sides of the one that
    // loads.
    write(31, testsupport::LanguageTable("SLOT").text(0, "CARD").bytes());
    CLanguageReplaceManager manager;
    ASSERT_GT(run(200000), 0);
    EXPECT_STREQ("SLOT", manager.getKeyWord(31));
    EXPECT_EQ(1u, manager.getNbVariant(31));
    EXPECT_STREQ("", manager.getKeyWord(30));
    EXPECT_EQ(0u, manager.getNbVariant(32));
}

// A table that is no language table (zeros, random bytes, cut short) is
// named once on standard error; its row stays empty and the load goes on.
TEST_F(LanguageLoadTest, DamagedTablesAreNamedOnceAndTheLoadEnds) {
    const std::string good = testsupport::LanguageTable("SLOT").text(0, "CARD").bytes();
    const std::vector<uint8_t> noise = testsupport::randomBytes(good.size(), 9);
    const std::string random(noise.begin(), noise.end());
    write(30, std::string(good.size(), '\0'));
    write(31, random);
    write(32, good.substr(0, good.size() / 2));
    write(33, good);
    CLanguageReplaceManager manager;
    testing::internal::CaptureStderr();
    ASSERT_GT(run(200000), 0);
    // Comparing the whole output also shows that the 36 absent files print nothing.
    std::string expected;
    for (unsigned long row : {30, 31, 32})
        expected += std::string("test_language: cannot load \"") + CLanguageLoad::kFILES[row] +
                    "\": not a language table (damaged or truncated)\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_STREQ("", manager.getKeyWord(30));
    EXPECT_STREQ("SLOT", manager.getKeyWord(33));
}

TEST_F(LanguageLoadTest, WaitsForTheReplacementManager) {
    write(0, testsupport::LanguageTable("FIRST").bytes());
    load_.init();
    // State 5 is where the load stops while no manager exists; the limit of 2000 keeps a stuck
    // load from hanging the test.
    for (int n = 0; n < 2000 && load_.state() != 5; ++n) {
        KScene::Loader::instance_->exec();
        load_.exec();
    }
    ASSERT_EQ(5, load_.state());
    for (int n = 0; n < 10; ++n) EXPECT_FALSE(load_.exec());
    EXPECT_EQ(0u, load_.currentRow());
    CLanguageReplaceManager manager;
    // One step without the loader is enough, as the data of row 0 has already been read.
    load_.exec();
    EXPECT_EQ(1u, load_.currentRow());
    EXPECT_STREQ("FIRST", manager.getKeyWord(0));
}

}  // namespace
