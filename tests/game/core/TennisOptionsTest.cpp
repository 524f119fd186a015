// The game's start-up options: the command line's rules, the DIP switches'
// monitor, the region's country, the frame interval and the wide screen.
#include <gtest/gtest.h>

#include <string>

#include "game/core/Tennis.h"
#include "src/scene/Scene.h"
#include "src/system/System.h"

namespace {

// Feeds command lines, DIP bytes and region numbers to tennis::setOptions and reads the outcome
// back from static settings of tennis, _sSystem and _sScene. Those settings outlive a test, so the
// fixture saves the ones it lists, starts every test from the same window size, sample quality and
// frame-rate mode, and puts the saved values back afterwards. Settings it does not save, such as
// the country, are read only after a setOptions call in the same test. The last test does without
// the fixture and builds a bare root object.
class TennisOptions : public ::testing::Test {
protected:
    void SetUp() override {
        width_ = _sSystem::ulWindowSizeX;
        height_ = _sSystem::ulWindowSizeY;
        interval_ = _sSystem::ulIntervalCount;
        flags_ = _sSystem::ulFlags.load();
        fsaa_ = _sScene::ulFSAASample;
        quality_ = _sScene::ulFSAASampleQuality;
        framerate_ = tennis::slFramerate_mode_;
        foot_ = tennis::bFoot_sound_;
        hair_ = tennis::bDeformable_;
        ex_ = tennis::bSe_ex_;
        cc_ = tennis::bColor_conversion_;
        noise_ = tennis::bNoise_shader_;
        // A known start size: a line whose size is refused must leave exactly 640x480 behind.
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        _sScene::ulFSAASampleQuality = 0;
        tennis::slFramerate_mode_ = 0;
    }
    // GoogleTest runs this after a failed assertion too, so a failing test does not leak its
    // settings into the next one.
    void TearDown() override {
        _sSystem::ulWindowSizeX = width_;
        _sSystem::ulWindowSizeY = height_;
        _sSystem::ulIntervalCount = interval_;
        _sSystem::ulFlags = flags_;
        _sScene::ulFSAASample = fsaa_;
        _sScene::ulFSAASampleQuality = quality_;
        tennis::slFramerate_mode_ = framerate_;
        tennis::bFoot_sound_ = foot_;
        tennis::bDeformable_ = hair_;
        tennis::bSe_ex_ = ex_;
        tennis::bColor_conversion_ = cc_;
        tennis::bNoise_shader_ = noise_;
    }

    uint32_t width_, height_, interval_, flags_, fsaa_, quality_;
    long framerate_;
    bool foot_, hair_, ex_, cc_, noise_;
};

TEST_F(TennisOptions, TheEdgeCasesOfTheOptionTable) {
    tennis::setOptions("1280x720 a2 q3 g0 c3", 0, 0);
    EXPECT_EQ(_sSystem::ulWindowSizeX, 1280u);
    EXPECT_EQ(_sSystem::ulWindowSizeY, 720u);
    EXPECT_TRUE(tennis::bWide_);
    EXPECT_EQ(tennis::slFsaa_mode_, 2);
    EXPECT_EQ(_sScene::ulFSAASample, 2u);
    EXPECT_EQ(_sScene::ulFSAASampleQuality, 3u);
    EXPECT_FALSE(tennis::bGlare_);
    EXPECT_EQ(tennis::slCountry_, 3);

    // A row names the full expected state, so it also checks that options missing from the line
    // are back at their defaults: after "c9" gave country 6, the "se0" row expects 0 again.
    struct Case {
        const char* line;
        long framerate, fresnelOrder, country, resolution;
        bool selfShadow, specularEnvmap, fullscreen;
    };
    // Numbers out of range end at a limit: fn9 gives 5, fn0 gives 1 and c9 gives 6.
    const Case cases[] = {
        // Single characters are skipped.
        {"x a", 0, 4, 0, 1024, true, true, true},
        {"fn9", 0, 5, 0, 1024, true, true, true},
        {"fn0", 0, 1, 0, 1024, true, true, true},
        {"c9", 0, 4, 6, 1024, true, true, true},
        {"se0", 0, 4, 0, 1024, true, false, true},
        {"s0", 0, 4, 0, 1024, false, true, true},
        {"SR2048", 0, 4, 0, 2048, true, true, true},
        // No two-letter rule: the one-letter s, its digit r read as 0.
        {"Sr2048", 0, 4, 0, 1024, false, true, true},
        {"f0", 0, 4, 0, 1024, true, true, false},
        {"foot0 f1", 0, 4, 0, 1024, true, true, true},
        {"sy3", 3, 4, 0, 1024, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared for each row, so that a mode other than 0 can only come from that row's line.
        tennis::slFramerate_mode_ = 0;
        tennis::setOptions(c.line, 0, 0);
        EXPECT_EQ(tennis::slFramerate_mode_, c.framerate);
        EXPECT_EQ(tennis::slFresnel_order_, c.fresnelOrder);
        EXPECT_EQ(tennis::slCountry_, c.country);
        EXPECT_EQ(tennis::slSelf_shadow_resolution_, c.resolution);
        EXPECT_EQ(tennis::bSelf_shadow_, c.selfShadow);
        EXPECT_EQ(tennis::bSpecular_envmap_, c.specularEnvmap);
        EXPECT_EQ(tennis::bFullscreen_, c.fullscreen);
    }
}

TEST_F(TennisOptions, TheWindowSizeAndTheWideScreen) {
    struct Case {
        const char* line;
        uint8_t dip;
        uint32_t width, height;
        bool wide;
        long fsaa;
    };
    // Wide begins just above 4:3: 1024 * 3 equals 768 * 4, while 1025 * 3 = 3075 exceeds 3072. The
    // DIP byte needs all of its top three bits, 0xE0; 0x60 has two of them and changes nothing.
    const Case cases[] = {
        {"1024x768", 0, 1024, 768, false, 4},
        {"1025x768", 0, 1025, 768, true, 4},
        {"800X600w", 0, 800, 600, false, 4},
        // Sizes the server cannot take keep the size.
        {"0x600", 0, 640, 480, false, 4},
        {"800x0", 0, 640, 480, false, 4},
        {"32768x600", 0, 640, 480, false, 4},
        {"800", 0, 640, 480, false, 4},
        // The three switches closed: the wide monitor, unless told otherwise.
        {"", 0xE0, 1360, 768, true, 2},
        {"", 0x60, 640, 480, false, 4},
        {"1024x768 a3", 0xFF, 1024, 768, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + std::string(" dip ") + std::to_string(c.dip));
        // A refused size keeps the previous one, so without this reset the "0x600" row would find
        // 800x600 from the row before it.
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        tennis::setOptions(c.line, c.dip, 0);
        EXPECT_EQ(_sSystem::ulWindowSizeX, c.width);
        EXPECT_EQ(_sSystem::ulWindowSizeY, c.height);
        EXPECT_EQ(tennis::bWide_, c.wide);
        EXPECT_EQ(tennis::slFsaa_mode_, c.fsaa);
    }
}

TEST_F(TennisOptions, RegionGivesTheCountryAndACTokenOverridesIt) {
    // Pairs of region and expected country: 1 and 2 swap, and the values outside 0 to 2 tried
    // here, 3 and -1, give 0.
    const int32_t regions[][2] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {-1, 0}};
    for (const auto& r : regions) {
        tennis::setOptions("", 0, r[0]);
        EXPECT_EQ(tennis::slCountry_, r[1]) << "region " << r[0];
    }
    // Region 1 alone would give country 2, so the 4 must come from the token.
    tennis::setOptions("c4", 0, 1);
    EXPECT_EQ(tennis::slCountry_, 4);
}

TEST_F(TennisOptions, TheFrameIntervalAndTheFullScreenFlag) {
    // Cleared first, so that finding the flag set further down proves the f1 line set it.
    _sSystem::ulFlags &= ~_sSystem::FLAG_FULL_SCREEN;
    tennis::setOptions("f0", 0, 0);
    EXPECT_EQ(_sSystem::ulIntervalCount, 1u);
    EXPECT_EQ(_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN, 0u);
    // Anywhere in the line, even inside another token.
    tennis::setOptions("xbf1x", 0, 0);
    EXPECT_EQ(_sSystem::ulIntervalCount, 0u);
    EXPECT_NE(_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN, 0u);
    const long modes[][2] = {{0, 1}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& m : modes) {
        // 7 is not an expected result, so a call that left the interval alone would fail.
        _sSystem::ulIntervalCount = 7;
        tennis::slFramerate_mode_ = m[0];
        tennis::resetFramerate_mode();
        EXPECT_EQ(_sSystem::ulIntervalCount, static_cast<uint32_t>(m[1])) << "mode " << m[0];
    }
    // A mode past the table gives the same interval as mode 3.
    tennis::slFramerate_mode_ = 9;
    tennis::resetFramerate_mode();
    EXPECT_EQ(_sSystem::ulIntervalCount, 2u);
}

TEST_F(TennisOptions, TheLineIsReadFromABoundedCopyOfSixteenTokens) {
    // A 17th token is not read.
    std::string line;
    for (int i = 0; i < 16; ++i) line += "g1 ";
    tennis::setOptions((line + "c5").c_str(), 0, 0);
    EXPECT_EQ(tennis::slCountry_, 0);
    // Dropping the last three characters removes one "g1 ", which makes c5 the sixteenth token.
    tennis::setOptions((line.substr(0, line.size() - 3) + "c5").c_str(), 0, 0);
    EXPECT_EQ(tennis::slCountry_, 5);

    // Past 1023 characters nothing is read.
    std::string longLine(1022, ' ');
    // The c is character 1023 and the 5 is character 1024, so the copy ends in a lone c, which is
    // skipped as a single character. With 1020 spaces both fit.
    tennis::setOptions((longLine + "c5").c_str(), 0, 0);
    EXPECT_EQ(tennis::slCountry_, 0);
    tennis::setOptions((std::string(1020, ' ') + "c5").c_str(), 0, 0);
    EXPECT_EQ(tennis::slCountry_, 5);

    // A long token is cut to 15 characters: the size's height loses its end.
    tennis::setOptions("800x600000000000000", 0, 0);
    EXPECT_EQ(_sSystem::ulWindowSizeX, 640u);
    // The cut leaves sy and thirteen zeros; the closing 1 is lost, so the mode stays 0.
    tennis::setOptions("sy00000000000000000001", 0, 0);
    EXPECT_EQ(tennis::slFramerate_mode_, 0);
}

// Without the resource tree no font loads: every slot stays empty, and the
// root is made and deleted without touching one. Without graphics no frame
// pipeline starts.
TEST(TennisRoot, FontsThatDoNotLoadLeaveTheirSlotsEmpty) {
    // A precondition: with graphics already up, the constructor would not be tested under the
    // conditions described above.
    ASSERT_EQ(_sSystem::ulFlags.load() & _sSystem::FLAG_GRAPHICS_UP, 0u);
    auto* root = new tennis();
    // The array itself exists even when no font loads; the loop below indexes it, hence the fatal
    // check.
    ASSERT_NE(root->pFontDatabase_, nullptr);
    for (int i = 0; i < tennis::kFonts; ++i) EXPECT_EQ(root->pFontDatabase_[i], nullptr) << i;
    EXPECT_EQ(root->fSpeedScale_, 1.0f);
    EXPECT_EQ(root->slShadowMapId_[3], 3);
    EXPECT_EQ(root->getZrelk_collect(), 0);
    // Part of the test: the destructor has to cope with the empty slots.
    delete root;
}

}  // namespace
