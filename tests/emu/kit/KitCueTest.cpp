// The kit stand-in's cue player: sheets from memory in its own format, cue
// players counting frames, callbacks, and the streams' output level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/kit/Cue.h"
#include "device/kit/Players.h"
#include "emu/kit/Kit.h"
#include "tools/writers/CueSheetWriter.h"

namespace {

// Collects the texts of one callback. take() is static because the kit wants a plain function; the
// object to fill comes back through the user pointer.
struct Texts {
    std::vector<std::string> seen;
    static void take(void* user, const char* text) { static_cast<Texts*>(user)->seen.emplace_back(text); }
};

class KitCue : public ::testing::Test {
protected:
    void SetUp() override {
        // The kit's state is global and outlives a test, so it is reset before as well as after.
        // The callbacks hold the addresses of this fixture's members.
        emu::kit::reset();
        criAu_SetErrorCallback(&Texts::take, &errors);
        criAu_SetWarningCallback(&Texts::take, &warnings);
    }
    void TearDown() override { emu::kit::reset(); }

    // The load is only carried out by the main step, which is why that runs here. Despite the
    // name, the sheet comes back in the error state when the bytes are bad, and the tests below
    // use it for that too.
    CriAuCueSheet loadedSheet(const std::vector<uint8_t>& bytes) {
        CriAuCueSheet sheet = criAuCueSheet_Create(nullptr, 0);
        criAuCueSheet_LoadFromMemory(sheet, bytes.data(), static_cast<uint32_t>(bytes.size()));
        criAu_ExecuteMain();
        return sheet;
    }

    Texts errors, warnings;
};

TEST_F(KitCue, ASheetLoadsAtTheNextMainStepAndItsCuesPlayForTheirFrames) {
    // Cue 0 lasts two frames and cue 1 five; a main step counts as one frame.
    const auto bytes = cuesheet::write({{"short", 2}, {"long", 5}});
    CriAuCueSheet sheet = criAuCueSheet_Create(nullptr, 0);
    EXPECT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_EMPTY);
    criAuCueSheet_LoadFromMemory(sheet, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_LOADING);
    criAu_ExecuteMain();
    EXPECT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_LOADED);

    CriAuPlayer player = criAuPlayer_Create(nullptr, 0);
    EXPECT_EQ(criAuPlayer_GetStatus(player), CRIAU_PLAYER_STATUS_STOP);
    // The last level, 2.0, and the volume of 1.5 are out of range on purpose, to be found cut to 1
    // in the record below.
    CriAuPlyOutputParameter_Obj levels{{0.5f, 0.5f, 0.5f, 0.5f, 0.7f, 0.2f, 0.2f, 2.0f}};
    criAuPlayer_SetOutputParameter(player, &levels);
    criAuPlayer_SetVolume(player, 1.5f);
    // The player is playing at once, before any main step. Cue 0 then takes two steps: still
    // playing after the first, ended after the second.
    criAuPlayer_Play(player, sheet, 0);
    EXPECT_EQ(criAuPlayer_GetStatus(player), CRIAU_PLAYER_STATUS_PLAYING);
    criAu_ExecuteMain();
    EXPECT_EQ(criAuPlayer_GetStatus(player), CRIAU_PLAYER_STATUS_PLAYING);
    criAu_ExecuteMain();
    EXPECT_EQ(criAuPlayer_GetStatus(player), CRIAU_PLAYER_STATUS_PLAYEND);

    criAuPlayer_Play(player, sheet, 1);
    // Stopping takes effect at once too, without a main step, though cue 1 has all its frames
    // left.
    criAuPlayer_Stop(player);
    EXPECT_EQ(criAuPlayer_GetStatus(player), CRIAU_PLAYER_STATUS_STOP);

    const auto calls = emu::kit::cueCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, emu::kit::CueCall::PLAY);
    // The step is the number of main steps run before the call. The load took one, so the first
    // play has 1; two more for cue 0 give 3 for the second.
    EXPECT_EQ(calls[0].step, 1);
    EXPECT_EQ(calls[0].player, 0);
    EXPECT_EQ(calls[0].sheet, 0);
    EXPECT_EQ(calls[0].cue, 0);
    EXPECT_TRUE(calls[0].started);
    // Levels and volume are kept within 0..1.
    EXPECT_FLOAT_EQ(calls[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(calls[0].levels[4], 0.7f);
    EXPECT_FLOAT_EQ(calls[0].levels[7], 1.0f);
    EXPECT_EQ(calls[1].cue, 1);
    EXPECT_EQ(calls[1].step, 3);
    EXPECT_EQ(calls[2].op, emu::kit::CueCall::STOP);
    EXPECT_TRUE(errors.seen.empty());
    EXPECT_TRUE(warnings.seen.empty());
}

TEST_F(KitCue, ACueTheSheetDoesNotHoldLeavesThePlayerStoppedWithAWarning) {
    const auto bytes = cuesheet::uniform(3, 10);
    CriAuCueSheet sheet = criAuCueSheet_Create(nullptr, 0);
    CriAuPlayer player = criAuPlayer_Create(nullptr, 0);
    // Not loaded yet, then a cue past the end.
    criAuPlayer_Play(player, sheet, 0);
    criAuCueSheet_LoadFromMemory(sheet, bytes.data(), static_cast<uint32_t>(bytes.size()));
    criAu_ExecuteMain();
    // A sheet of three cues holds 0 to 2, so 3 is the first index past the end.
    criAuPlayer_Play(player, sheet, 3);
    EXPECT_EQ(criAuPlayer_GetStatus(player), CRIAU_PLAYER_STATUS_STOP);
    EXPECT_EQ(warnings.seen.size(), 2u);
    // Refused plays are recorded as well, marked as not started.
    for (const auto& call : emu::kit::cueCalls()) EXPECT_FALSE(call.started);
}

TEST_F(KitCue, BytesThatAreNoSheetEndInErrorThroughTheErrorCallback) {
    auto good = cuesheet::write({{"a", 1}, {"bc", 2}});
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});                                              // empty
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));  // the last cue cut short
    bad.push_back(good);
    bad.back()[0] = 'X';                                            // magic
    bad.push_back(good);
    bad.back().push_back(7);                                        // a byte after the last cue
    bad.push_back(cuesheet::write({}));
    // The count is stored low byte first: 0x01 + 0x10 * 256 = 4097. The sheet holds no cues at all
    // behind it.
    bad.back()[4] = 0x01;
    bad.back()[5] = 0x10;                                           // 4097 cues
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 10));  // a cue's header cut short
    for (size_t i = 0; i < bad.size(); ++i) {
        CriAuCueSheet sheet = loadedSheet(bad[i]);
        EXPECT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_ERROR) << "case " << i;
    }
    // One error for each bad sheet, no more and no fewer.
    EXPECT_EQ(errors.seen.size(), bad.size());

    // Sector padding after the last cue is no fault.
    good.resize(2048, 0);
    std::vector<emu::kit::Cue> cues;
    ASSERT_TRUE(emu::kit::parseCueSheet(good.data(), good.size(), cues));
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[1].name, "bc");
    EXPECT_EQ(cues[1].frames, 2u);
    EXPECT_EQ(criAuCueSheet_GetLoadStatus(loadedSheet(good)), CRIAU_CUESHEET_STATUS_LOADED);
}

TEST_F(KitCue, DestroyedHandlesAndCallbacksAreLeftAlone) {
    const auto bytes = cuesheet::uniform(1, 10);
    CriAuCueSheet sheet = loadedSheet(bytes);
    CriAuPlayer player = criAuPlayer_Create(nullptr, 0);
    criAuPlayer_Play(player, sheet, 0);
    EXPECT_EQ(emu::kit::liveCuePlayerCount(), 1);
    criAuPlayer_Destroy(player);
    criAuCueSheet_Destroy(sheet);
    EXPECT_EQ(emu::kit::liveCuePlayerCount(), 0);
    EXPECT_EQ(emu::kit::liveCueSheetCount(), 0);
    // Both handles are dead by now. The call changes no status and adds no record, so the count
    // below stays at the one play made while they were alive.
    criAuPlayer_Play(player, sheet, 0);
    EXPECT_EQ(criAuPlayer_GetStatus(player), CRIAU_PLAYER_STATUS_STOP);
    EXPECT_EQ(emu::kit::cueCalls().size(), 1u);

    // The result tells whether a callback was there to take the text.
    EXPECT_TRUE(emu::kit::raiseCueError("boom"));
    EXPECT_EQ(errors.seen.back(), "boom");
    criAu_SetErrorCallback(nullptr, nullptr);
    EXPECT_FALSE(emu::kit::raiseCueError("lost"));
}

TEST_F(KitCue, StreamOutputLevelIsRecordedWithinItsRange) {
    std::vector<uint8_t> work(4096);
    ADXT stream = ADXT_Create(2, work.data(), static_cast<int32_t>(work.size()));
    ASSERT_NE(stream, nullptr);
    emu::kit::StreamPlayer record;
    // Levels are kept within -960 to 0: 5 becomes 0 and -2000 becomes -960, while -120 passes
    // unchanged.
    for (const auto& [given, kept] : std::vector<std::pair<int32_t, int32_t>>{{-120, -120}, {5, 0}, {-2000, -960}}) {
        ADXT_SetOutVol(stream, given);
        ASSERT_TRUE(emu::kit::streamPlayer(stream, record));
        EXPECT_EQ(record.level, kept);
        // The call is recorded with the level that was kept, not the one given.
        EXPECT_EQ(record.calls.back(), "SetOutVol(" + std::to_string(kept) + ")");
    }
    // The stream was given the work buffer, so it is destroyed before the buffer goes out of
    // scope.
    ADXT_Destroy(stream);
}

}  // namespace
