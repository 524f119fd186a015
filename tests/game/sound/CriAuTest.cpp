// The cue-sheet layer: slot upkeep (ended cues, age, the sine fade), the
// stop families, the tables, and loading the 14 sheets through the file
// loader.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sceneframe/Loader.h"
#include "tests/game/sound/SoundFixture.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/support/RandomBytes.h"

namespace {

using soundtest::Call;
using soundtest::SoundOnRoot;

// Starts cues on the headless root's sound and checks them from two sides: the sound's own seSlot
// records and the kit's log of stops, plays and player states. Upkeep happens in the sound's exec,
// so a slot test plays, runs frames() and then looks at both. The loading tests turn the fixture's
// preloading off, move the process into a temporary folder and step the loader, soundload and
// sound in that order, reading progress from soundload's masks, one bit per sheet.
class CueSlots : public SoundOnRoot {};

TEST_F(CueSlots, AnEndedCueFreesItsSlotAtTheNextUpkeep) {
    s->playSe(1, 3);
    frames(1);
    EXPECT_EQ(s->seSlot[2].age, 1);
    emu::kit::endCue(2);
    frames(1);
    const SeBuf& slot = s->seSlot[2];
    EXPECT_EQ(slot.sheet, -1);
    EXPECT_EQ(slot.cue, -1);
    EXPECT_EQ(slot.age, -1);
    EXPECT_EQ(slot.fading, 0);
    EXPECT_EQ(slot.fadeCounter, -1);
}

TEST_F(CueSlots, APlayerIsStoppedBeforeANewCueOnlyWhileItStillPlays) {
    s->playSe(1, 3);
    emu::kit::endCue(2);
    // Slot 2 is used again, but its player has already run out, so no stop is sent. The third
    // start finds the second cue still sounding and must stop it first: three plays, one stop.
    s->playSe(1, 3);
    EXPECT_TRUE(calls(Call::STOP).empty());
    s->playSe(1, 3);
    EXPECT_EQ(calls(Call::STOP).size(), 1u);
    EXPECT_EQ(plays().size(), 3u);
}

TEST_F(CueSlots, AgeIsHeldAt120) {
    s->playSe(1, 3);
    // The fixture's cues last 600 frames, so after 200 the cue still plays and the slot is kept. A
    // shorter cue would free the slot and hide the cap.
    frames(200);
    EXPECT_EQ(s->seSlot[2].age, 120);
    EXPECT_EQ(s->seSlot[2].cue, 3);
}

TEST_F(CueSlots, TheApplauseFadesOnASineOverSixtyFramesAndThenStops) {
    s->seVolume = 80;
    // With overlap the three cues take slots 2, 3 and 4. stopVoice_audience fades the first two;
    // the third shows that other slots are left alone.
    s->playSe(12, 11, true);
    s->playSe(3, 17, true);
    s->playSe(1, 3, true);
    s->stopVoice_audience();
    EXPECT_EQ(s->seSlot[2].fading, 1);
    EXPECT_EQ(s->seSlot[3].fadeCounter, 60);
    EXPECT_EQ(s->seSlot[4].fading, 0);
    for (int frame = 1; frame <= 60; ++frame) {
        frames(1);
        emu::kit::CuePlayerState player;
        ASSERT_TRUE(emu::kit::cuePlayer(2, player));
        // The factor is the sine of the frames left over 60, scaled to a quarter turn, times 80 /
        // 100. Frame 1 gives sin(90°) and 0.8, frame 31 sin(45°) and 0.566, frame 60 sin(1.5°) and
        // 0.021. The slot is freed in frame 60 itself, hence the cue check ends at 59.
        const float expected = 0.8f * std::sin(static_cast<float>(61 - frame) / 60.0f * static_cast<float>(M_PI / 2));
        EXPECT_NEAR(player.volume, expected, 1e-5f) << frame;
        if (frame < 60) {
            EXPECT_EQ(s->seSlot[2].cue, 11) << frame;
        }
    }
    EXPECT_EQ(s->seSlot[2].cue, -1);
    EXPECT_EQ(s->seSlot[3].cue, -1);
    EXPECT_EQ(s->seSlot[4].cue, 3);
    emu::kit::CuePlayerState player;
    ASSERT_TRUE(emu::kit::cuePlayer(2, player));
    EXPECT_EQ(player.status, CRIAU_PLAYER_STATUS_STOP);
}

TEST_F(CueSlots, ACreditSoundSurvivesStopAll) {
    s->playSe(7, 12);  // "credit_01", slot 2
    s->playSe(1, 3);   // slot 3
    mark();
    // The credit's player goes on sounding, but its slot record is cleared with the others, so
    // afterwards seSlot no longer shows that player 2 is busy.
    s->stopSeAll();
    for (const Call& c : calls(Call::STOP)) EXPECT_NE(c.player, 2);
    emu::kit::CuePlayerState credit, shot;
    ASSERT_TRUE(emu::kit::cuePlayer(2, credit));
    ASSERT_TRUE(emu::kit::cuePlayer(3, shot));
    EXPECT_EQ(credit.status, CRIAU_PLAYER_STATUS_PLAYING);
    EXPECT_EQ(shot.status, CRIAU_PLAYER_STATUS_STOP);
    for (const SeBuf& slot : s->seSlot) EXPECT_EQ(slot.cue, -1);
}

TEST_F(CueSlots, TheRegisterCueStopsAlone) {
    s->playSe(0, 20);
    s->playSe(0, 19);
    mark();
    s->stopSe_dollar();
    const auto stops = calls(Call::STOP);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].player, 2);
}

TEST(CueTables, PathsNamesAndCounts) {
    EXPECT_STREQ(g_filename[0], "./resource/sound/SE/CriAu/SyStem.csb");
    EXPECT_STREQ(g_filename[13], "./resource/sound/SE/CriAu/playDemo.csb");
    // Counts, not last indexes: sheet 2 has 48 names, so cue 47 is its last.
    const int counts[kCUE_SHEETS] = {21, 31, 48, 21, 22, 141, 29, 31, 35, 35, 36, 10, 12, 9};
    for (int i = 0; i < kCUE_SHEETS; ++i) EXPECT_EQ(g_seNameCount[i], counts[i]) << i;
    const struct {
        int sheet, cue;
        const char* name;
    } names[] = {{0, 20, "SE_regi_start01"}, {2, 1, "04_line_out"},     {2, 47, "049_score_deuce"},
                 {5, 103, "153_tiebreak"},   {5, 134, "04_line_out_02"}, {5, 140, "Duke_04"},
                 {6, 22, "205_cl_sss_class"}, {7, 14, "credit_02b"},     {8, 31, ""},
                 {9, 2, "SE_Start_01"},      {12, 11, "hakushu_01"},    {13, 8, "VORN_rogo"}};
    for (const auto& n : names) EXPECT_STREQ(g_strSe_name[n.sheet][n.cue], n.name);
}

// The 14 sheet files in a folder of the test's, read relative to it.
class SheetLoading : public SoundOnRoot {
protected:
    // SetUp reads preload_, so it has to be cleared before then. With the sheets already handed
    // over from memory, isCueSheetLoaded would prove nothing about the files.
    SheetLoading() { preload_ = false; }
    void SetUp() override {
        SoundOnRoot::SetUp();
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        ASSERT_NE(getcwd(cwd_, sizeof(cwd_)), nullptr);
        const std::string folder = dir_.path() + "/resource/sound/SE/CriAu";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        KScene::Loader::initialize();
    }
    void TearDown() override {
        load_.reset();
        KScene::Loader::terminate();
        EXPECT_EQ(chdir(cwd_), 0);
        SoundOnRoot::TearDown();
    }
    void writeSheets(int missing) {
        for (int i = 0; i < kCUE_SHEETS; ++i) {
            if (i == missing) continue;
            std::ofstream out(g_filename[i], std::ios::binary);
            const auto bytes = cuesheet::uniform(static_cast<uint32_t>(g_seNameCount[i]), 10);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    // One frame: the loader's step, the sheet loading, the sound.
    bool frame() {
        KScene::Loader::instance_->exec();
        // Both masks are read before load_'s exec so the check below can tell sheets handed over
        // earlier from those handed over in this call.
        const uint32_t handedBefore = load_->handedOver();
        const uint32_t loadedBefore = load_->loaded();
        const bool done = load_->exec();
        // Nothing newly confirmed that was handed over in this frame.
        EXPECT_EQ((load_->loaded() & ~loadedBefore) & ~handedBefore, 0u);
        EXPECT_EQ(done, load_->loaded() == 0x3fffu);
        // Runs last: a sheet handed over above needs the sound's exec before it counts as loaded,
        // so its bit can come up in the next frame at the earliest.
        s->exec();
        return done;
    }

    filetest::TempDir dir_;
    char cwd_[4096] = {};
    std::unique_ptr<soundload> load_ = std::make_unique<soundload>();
};

TEST_F(SheetLoading, TrueFromTheFrameTheFourteenthSheetIsConfirmed) {
    writeSheets(-1);
    load_->init();
    ASSERT_TRUE(filetest::spinUntil([&] { return frame(); }, "the sheets to load"));
    for (int i = 0; i < kCUE_SHEETS; ++i) {
        EXPECT_TRUE(s->isCueSheetLoaded(i));
        EXPECT_EQ(KScene::Loader::instance_->getItem(g_filename[i]), nullptr);
    }
    EXPECT_TRUE(frame());
}

TEST_F(SheetLoading, AMissingSheetKeepsItFalse) {
    writeSheets(6);
    load_->init();
    ASSERT_TRUE(filetest::spinUntil(
        [&] {
            // The result of frame() is ignored, since it cannot turn true with a sheet missing.
            // The wait is for the mask without bit 6, 0x3fbf.
            frame();
            return load_->loaded() == (0x3fffu & ~(1u << 6));
        },
        "the other sheets to load"));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(frame());
    EXPECT_FALSE(s->isCueSheetLoaded(6));
}

// A sound bank that is no cue sheet (zeros, random bytes, cut short) keeps
// its task open like a missing one, and is named once on standard error.
TEST_F(SheetLoading, ADamagedSheetKeepsItFalseAndIsNamedOnce) {
    const auto good = cuesheet::uniform(static_cast<uint32_t>(g_seNameCount[6]), 10);
    const std::vector<uint8_t> random = testsupport::randomBytes(good.size(), 5);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"zeros", std::vector<uint8_t>(good.size(), 0)},
        {"random", random},
        {"cut", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSheets(-1);
        {
            std::ofstream out(g_filename[6], std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        // A fresh soundload per case, so that the wait below does not count sheets confirmed in
        // the previous one.
        load_ = std::make_unique<soundload>();
        load_->init();
        testing::internal::CaptureStderr();
        // The result is kept and asserted only after the capture has ended; an assertion returning
        // from here would leave standard error captured.
        const bool others = filetest::spinUntil(
            [&] {
                frame();
                return load_->loaded() == (0x3fffu & ~(1u << 6));
            },
            "the other sheets to load");
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(frame());
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(others);
        EXPECT_FALSE(s->isCueSheetLoaded(6));
        // Named once for the program's life: the first case says it.
        if (std::string(c.name) == "zeros")
            EXPECT_EQ(said, std::string("test_sound_cues: cannot load \"") + g_filename[6] +
                                "\": not a cue sheet (damaged or truncated)\n");
        else
            EXPECT_EQ(said, "");
        // Sheet 6's task is still open, so it is finished before the next case replaces load_.
        load_->finish();
    }
}

}  // namespace
