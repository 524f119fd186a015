// The notice overlay's collection and the render configuration's defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sceneframe/Fix.h"
#include "sceneframe/RenderConfig.h"
#include "src/system/System.h"

namespace {

using KScene::Fix;

// Checks that Fix::put formats and stores lines with a cell and a colour, and that the draw phase
// empties the list. The fixture turns the overlay's flag on and creates the overlay object before
// each test, since put keeps nothing without both, and afterwards restores the system flags, which
// are shared by the whole process. A last test pins the defaults of RenderConfig.
class Notice : public ::testing::Test {
protected:
    void SetUp() override {
        flags_ = _sSystem::ulFlags.load();
        _sSystem::ulFlags |= _sSystem::FLAG_FIX_ACTIVE;
        Fix::initialize();
    }
    void TearDown() override {
        Fix::terminate();
        _sSystem::ulFlags = flags_;
    }
    static std::vector<Fix::FixEntry> lines() {
        std::vector<Fix::FixEntry> out;
        // Copies the entries, so a test can still read them after the overlay's list changes.
        for (const Fix::FixEntry* e : Fix::instance_->entries()) out.push_back(*e);
        return out;
    }

private:
    uint32_t flags_ = 0;
};

TEST_F(Notice, PercentSignThroughStringFormatStaysAsItIs) {
    // The text is formatted once: percent signs inside an argument are not read as a format again.
    // No colour is given, so the line gets colour 7.
    Fix::put(3, 4, "%s", "100% sure %d");
    auto l = lines();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].text, "100% sure %d");
    EXPECT_EQ(l[0].x, 3);
    EXPECT_EQ(l[0].y, 4);
    EXPECT_EQ(l[0].colour, 7);
}

TEST_F(Notice, TwoLinesOnOneCellKeepPutOrderAndShowOneFrame) {
    // A number before the format string selects the colour, here 2.
    Fix::put(1, 1, 2, "first %d", 1);
    Fix::put(1, 1, "second");
    auto l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].text, "first 1");
    EXPECT_EQ(l[0].colour, 2);
    EXPECT_EQ(l[1].text, "second");
    EXPECT_EQ(l[1].colour, 7);
    Fix::executeInDrawPhase();
    EXPECT_TRUE(Fix::instance_->entries().empty());
}

TEST_F(Notice, NothingIsKeptWhileTheOverlayIsOff) {
    // Cleared after the overlay object was created, so it is the flag alone that makes put drop
    // the line.
    _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_FIX_ACTIVE);
    Fix::put(0, 0, "hidden");
    EXPECT_TRUE(Fix::instance_->entries().empty());
}

TEST_F(Notice, LongOutputIsCutAt999Characters) {
    std::string text(1200, 'a');
    // Index 998 is the 999th character, the last one kept. Finding the b at the end shows that the
    // cut falls exactly there.
    text[998] = 'b';
    Fix::put(0, 0, "%s", text.c_str());
    auto l = lines();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].text.size(), 999u);
    EXPECT_EQ(l[0].text.back(), 'b');
}

// Uses no fixture, so Fix::initialize has not run for this test and the instance is null
// throughout.
TEST(NoticeAbsent, PutAndHandOverWithoutTheOverlayObjectDoNothing) {
    Fix::put(0, 0, "no list");
    Fix::executeInDrawPhase();
    Fix::terminate();
    EXPECT_EQ(Fix::instance_, nullptr);
}

TEST(RenderConfig, Defaults) {
    KScene::RenderConfig c;
    EXPECT_FALSE(c.firstFlag);
    EXPECT_EQ(c.selfShadowResolution, 512);
    EXPECT_EQ(c.selfShadowSampleNumber, 1);
    EXPECT_EQ(c.secondSize, 1024);
    // Colour conversion and the noise shader off, every other feature on.
    EXPECT_EQ(c.option, 0x18000u);
    EXPECT_EQ(c.fsaaSample, 0);
    EXPECT_EQ(c.clearColor, 0xBB7777u);
    EXPECT_EQ(c.fresnelOrder, 4);
    EXPECT_EQ(c.planarShadowValue, 2);
    EXPECT_EQ(c.noiseTextureSize, 64);
}

}  // namespace
