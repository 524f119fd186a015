// The project's own resource tree: the same bytes on every run, and the
// start-up tree of the tests a subset of it made by the same code.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "font/Database.h"
#include "game/ball/BallLoad.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "tests/support/TempDir.h"
#include "tools/TypefaceFont.h"
#include "tools/writers/FullResourceTree.h"
#include "tools/writers/LanguageTree.h"
#include "tools/writers/ResourceTree.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file under root, relative.
std::set<std::string> filesUnder(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
    return out;
}

std::string rel(const std::string& path) { return path.rfind("./", 0) == 0 ? path.substr(2) : path; }

class MakeResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        first_ = testsupport::makeTempDir("full-tree");
        ok_ = resourcetree::writeFull(first_, &written_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(first_, ec);
    }
    static std::string first_;
    static bool ok_;
    static std::vector<std::string> written_;
};
std::string MakeResources::first_;
bool MakeResources::ok_ = false;
std::vector<std::string> MakeResources::written_;

TEST_F(MakeResources, TwoRunsWriteTheSameBytes) {
    ASSERT_TRUE(ok_);
    const std::string second = testsupport::makeTempDir("full-tree");
    std::vector<std::string> again;
    ASSERT_TRUE(resourcetree::writeFull(second, &again));
    EXPECT_EQ(again, written_);
    const std::set<std::string> a = filesUnder(first_), b = filesUnder(second);
    EXPECT_EQ(a, b);
    // What it says it wrote is what is there.
    const std::set<std::string> said(written_.begin(), written_.end());
    for (const std::string& f : said) EXPECT_TRUE(a.count(f)) << f << " is said written and is not there";
    for (const std::string& f : a) EXPECT_TRUE(said.count(f)) << f << " is there and is not said written";
    int differing = 0;
    for (const std::string& f : a)
        if (bytesOf(fs::path(first_) / f) != bytesOf(fs::path(second) / f)) {
            ADD_FAILURE() << f << " differs between two runs";
            if (++differing > 5) break;
        }
    std::error_code ec;
    fs::remove_all(second, ec);
}

TEST_F(MakeResources, StartUpTreeIsASubsetMadeByTheSameCode) {
    ASSERT_TRUE(ok_);
    const std::string small = testsupport::makeTempDir("small-tree");
    ASSERT_TRUE(testsupport::writeResourceTree(small));
    // The full tree replaces the start-up tree's stand-ins for what a match
    // shows: the ball and its motions, the players' figures and their
    // motions. The rest is
    // byte for byte the same.
    std::set<std::string> replaced = {rel(ballload::kFILE), rel(mt_player::l_strFileName), rel(mt_ball::l_strFileName)};
    for (long c = 0; c < playerload::kCHARAS; ++c) replaced.insert(rel(player_model::getName(c, 0, false)));
    const std::set<std::string> full = filesUnder(first_);
    // And the language tables, with their texts.
    for (unsigned long r = 0; r < languagetree::kROWS; ++r) replaced.insert(languagetree::path(r));
    for (const std::string& f : filesUnder(small)) {
        ASSERT_TRUE(full.count(f)) << f << " of the start-up tree is not in the full tree";
        const bool same = bytesOf(fs::path(small) / f) == bytesOf(fs::path(first_) / f);
        EXPECT_EQ(same, replaced.count(f) == 0) << f;
    }
    std::error_code ec;
    fs::remove_all(small, ec);
}

TEST_F(MakeResources, EveryStageHasItsFiles) {
    ASSERT_TRUE(ok_);
    const std::set<std::string> full = filesUnder(first_);
    for (int s = 0; s < field::kSTAGES; ++s)
        for (const char* f : field::file_set_[s]) {
            if (f == nullptr) continue;
            EXPECT_TRUE(full.count(std::string(fieldload::root_path_) + f)) << f;
        }
}

// The fonts the game loads, each rendered in the style of its name.
TEST_F(MakeResources, TheGameLoadsItsTenFontsFromTheTree) {
    ASSERT_TRUE(ok_);
    for (int i = 0; i < tennis::kFonts; ++i) {
        const std::string file = rel(tennis::astrFontFile_[i]);
        SCOPED_TRACE(file);
        EXPECT_EQ(fs::path(file).stem().string(), typeface::gameFonts()[size_t(i)].style.name);
        dalvent::Database* db = dalvent::Database::createFromFile((fs::path(first_) / file).c_str());
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->point, typeface::gameFonts()[size_t(i)].style.pixels);
        for (const char* c = "PRESS START 0123"; *c != 0; ++c) EXPECT_NE(db->getGlyphByUNICODE(uint8_t(*c)), nullptr);
        db->destroy();
    }
}

// Each swing's racket arm passes the body's side at the swing table's
// impact frame, at its fastest.
TEST_F(MakeResources, SwingsPassTheSideAtTheTablesImpactFrame) {
    int swings = 0;
    for (long i = 0; i < player::kSWING_RECORDS; ++i) {
        const tnsSwingData& r = player::aSwingData[i];
        if (r.slMotion < 0) break;
        if (r.slMotion >= mt_player::kCOUNT) continue;
        const animfixture::Database d = resourcetree::playerMotion(r.slMotion);
        ASSERT_GT(d.frameNumber, r.slImpactFrame) << r.slMotion;
        ASSERT_GE(d.frameNumber, r.slEndFrame) << r.slMotion;
        const animfixture::Node* arm = nullptr;
        for (const animfixture::Node& n : d.nodes)
            if (n.name == "Arm_R") arm = &n;
        ASSERT_NE(arm, nullptr);
        ASSERT_EQ(arm->curves[4].samples.size(), static_cast<size_t>(d.frameNumber));
        // The rotation about y (the sweep) as its quaternion's y over w.
        auto sweep = [&](int f) {
            const float y = arm->curves[4].samples[static_cast<size_t>(f)];
            const float w = arm->curves[6].samples[static_cast<size_t>(f)];
            return std::atan2(y, w);
        };
        const int impact = std::max(1, r.slImpactFrame);
        EXPECT_LT(std::fabs(sweep(impact)), 0.1f) << r.slMotion << " is not at the side at its impact frame";
        // Fastest into the hit, one way throughout.
        const float atHit = sweep(impact) - sweep(impact - 1);
        for (int f = 1; f < d.frameNumber; ++f) {
            const float step = sweep(f) - sweep(f - 1);
            EXPECT_GE(step * atHit, 0.0f) << r.slMotion << " frame " << f;
            EXPECT_LE(std::fabs(step), std::fabs(atHit) * 1.05f) << r.slMotion << " frame " << f;
        }
        ++swings;
    }
    EXPECT_GT(swings, 300);
}

// Each serve plays as long as the serve table's end frame, and its toss
// (the ball bound to the free hand) rises from the hand to above the head
// by the impact frame, where the ball is struck.
TEST_F(MakeResources, ServesLastTheirTableFramesAndTossTheBallAboveTheHead) {
    int serves = 0;
    for (long r = 0; r < player::kSERVE_ROWS; ++r) {
        const int32_t* row = player::aServeData[r];
        if (row[0] < 0) break;
        const animfixture::Database swing = resourcetree::playerMotion(row[3]);
        EXPECT_GT(swing.frameNumber, row[10]) << "serve " << row[3];
        const animfixture::Database ball = resourcetree::ballMotion(row[8]);
        ASSERT_GT(ball.frameNumber, row[9]) << "toss " << row[8];
        ASSERT_EQ(ball.nodes.size(), 2u);
        const animfixture::Curve& y = ball.nodes[1].curves[1];
        ASSERT_EQ(y.samples.size(), static_cast<size_t>(ball.frameNumber)) << "toss " << row[8];
        // In the hand at first; at the impact frame above the head (the
        // hand hangs at about 10.6, the head's top at about 20).
        EXPECT_EQ(y.samples[0], 0.0f) << "toss " << row[8];
        EXPECT_GT(y.samples[static_cast<size_t>(row[9])], 12.0f) << "toss " << row[8];
        EXPECT_LT(y.samples[static_cast<size_t>(row[9])], 20.0f) << "toss " << row[8];
        ++serves;
    }
    EXPECT_EQ(serves, 16);
}

}  // namespace
