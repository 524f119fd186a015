// The option pages that load files, on the headless root over the scene
// framework's loading parts in a folder the test writes: the crowd viewer
// on stage 5's court (its crowd files absent, so the crowd loader ends at
// once with nothing to show).
#include <gtest/gtest.h>

#include <string>

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/screen/option/AudienceTestLoop.h"
#include "tests/game/court/StageFixture.h"
#include "tests/game/screen/option/OptionFixture.h"
#include "tests/support/RootInFolder.h"

namespace {

using optiontest::onPage;
using optiontest::page;

void putText(const std::string& path, const std::string& text) {
    testsupport::putFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class OptionFiles : public testsupport::RootInFolder {
protected:
    OptionFiles() : RootInFolder("option-files") {}
    void SetUp() override {
        RootInFolder::SetUp();
        if (HasFatalFailure()) return;
        optiontest::enterOptionMode(game_);
    }
    // The court of a stage: its models, collision models, camera and scene
    // texts.
    static void writeStage(int s) {
        const std::string root = fieldload::root_path_;
        const char* const* f = field::file_set_[s];
        testsupport::putFile(root + f[0], stagefixture::model({"stand", "A_GAME_NORTH"}));
        testsupport::putFile(root + f[1], stagefixture::model({"stand", "A_GAME_NORTH", "B_GAME_SOUTH"}));
        putText(root + f[2], "1,2,3\n4,5,6\n");
        putText(root + f[3], "GLARE_SCALE:3\nBLUR:1\n");
        testsupport::putFile(root + f[4], stagefixture::model({"wall"}, {}, "singles"));
        testsupport::putFile(root + f[5], stagefixture::model({"wall"}, {}, "doubles"));
    }
    optiontest::Panel panel_{game_, [] { scenetest::databaseFrame(); }};
};

// Loading the court, then the crowd; only then does a push leave.
TEST_F(OptionFiles, TheCrowdViewerLeavesOnceBothAreLoaded) {
    writeStage(5);
    panel_.open(3);
    usrAudienceTestLoop* viewer = page<usrAudienceTestLoop>(4);
    ASSERT_NE(viewer, nullptr);
    bool sawField = false, sawAudience = false;
    for (int f = 0; f < 600 && viewer->getLoadState() != usrAudienceTestLoop::kLOADED; ++f) {
        panel_.frame();
        sawField = sawField || game_.shows("35 25 7 (Loading... [Field])");
        sawAudience = sawAudience || game_.shows("35 25 7 (Loading... [Audience])");
    }
    ASSERT_EQ(viewer->getLoadState(), usrAudienceTestLoop::kLOADED);
    EXPECT_TRUE(sawField);
    EXPECT_TRUE(sawAudience);
    // The court of stage 5 is built.
    EXPECT_FALSE(g_pTennis->pField_->stageObjects_.empty());
    panel_.frame();
    EXPECT_FALSE(game_.shows("35 25 7 (Loading... [Field])"));
    EXPECT_FALSE(game_.shows("35 25 7 (Loading... [Audience])"));
    panel_.tap("PUSH1");
    EXPECT_TRUE(viewer->isDecided());
    EXPECT_TRUE(panel_.untilPage(0));
    // Its finish released the court and reset the camera's mode word.
    EXPECT_TRUE(g_pTennis->pField_->stageObjects_.empty());
    EXPECT_EQ(g_pTennis->pCamera_->slMode, camera::kMODE_NORMAL);
}

}  // namespace
