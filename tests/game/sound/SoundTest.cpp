// The sound object on the headless root: music selectors under the gates,
// volumes and fades on the streams, cue slots, panning and distance volume,
// the reserve queue, the fixed system sounds and the root's joins.
#include <string>
#include <utility>
#include <vector>

#include "game/core/MtrLoop.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "sceneframe/AdxSetup.h"
#include "tests/game/sound/SoundFixture.h"

namespace {

using soundtest::Call;
using soundtest::SoundOnRoot;
using _sSerial::_sVector3d;

// Drives the sound object and reads the outcome from the kit's record: cue starts and stops since
// the last mark(), and each stream's running list of calls. What a call does depends on state
// shared through the root, such as the loop mode, the camera's mode and eye, the court's stage and
// the game type, so a test sets that before it plays. Fades and reserved cues advance in the
// sound's exec, which frames() runs without stepping the rest of the root.
class Sound : public SoundOnRoot {
protected:
    // Frames of the root until the top loop manager is in attract mode.
    bool reachAttract() {
        for (int i = 0; i < 20 && !g_pTennis->pLoopManager_->checkMode(1); ++i) game_.frame();
        return g_pTennis->pLoopManager_->checkMode(1);
    }
    // mark() covers cue calls only, so a stream test takes these counts as its starting point for
    // streamCallsSince.
    std::vector<size_t> streamCallCounts() const {
        std::vector<size_t> n;
        for (int i = 0; i < sound::kSTREAMS; ++i) n.push_back(stream(i).calls.size());
        return n;
    }
    // The stream's calls after the given count.
    std::vector<std::string> streamCallsSince(int i, size_t from) const {
        const auto all = stream(i).calls;
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
    // Also puts the camera in the in-game mode, without which playSe_3D may play centred like a
    // menu cue.
    void setCamera(_sVector3d eye, _sVector3d target) {
        g_pTennis->pCamera_->vecPos = eye;
        g_pTennis->pCamera_->vecTar = target;
        g_pTennis->pCamera_->slMode = camera::kMODE_GAME;
    }
};

TEST_F(Sound, VolumeToKitLevel) {
    // Levels are tenths of a decibel, 200 * log10(volume / 100) cut towards zero: 40 gives -79.6
    // and so -79. Volume 0 has no logarithm and gets the floor of -960; from 100 up the level
    // stays 0.
    const std::pair<unsigned short, int32_t> cases[] = {{0, -960}, {1, -400}, {25, -120}, {35, -91}, {40, -79},
                                                        {70, -30}, {99, 0},   {100, 0},   {65535, 0}};
    for (const auto& [volume, level] : cases) EXPECT_EQ(sound::calcVol_to_db(volume), level) << volume;
}

TEST_F(Sound, DefaultsAfterInit) {
    EXPECT_EQ(s->bgmVolume, 25);
    EXPECT_EQ(s->gameBgmVolume, 25);
    EXPECT_EQ(s->seVolume, 100);
    EXPECT_FLOAT_EQ(s->seVolBuf, 1.0f);
    EXPECT_FALSE(s->heatupStarted || s->menuBgmLoaded || s->chMenuBgmLoaded || s->newChallenger);
    // Puts a slot and a reserve entry to use first, so that the values below come from resetSe and
    // not merely from init.
    s->playSe(1, 3);
    s->playSe_reserve(1, 4, 5, false, true);
    s->resetSe();
    for (const SeBuf& slot : s->seSlot) {
        EXPECT_EQ(slot.sheet, -1);
        EXPECT_EQ(slot.cue, -1);
        EXPECT_EQ(slot.volume, 100u);
        EXPECT_EQ(slot.age, -1);
        EXPECT_EQ(slot.fading, 0);
        EXPECT_EQ(slot.fadeCounter, -1);
    }
    for (const SeReserve& r : s->seReserve) {
        EXPECT_EQ(r.cue, -1);
        EXPECT_EQ(r.delay, -1);
        EXPECT_EQ(r.cameraMode, 18);
        EXPECT_TRUE(r.overlap);
        EXPECT_FALSE(r.voiceSlot);
    }
    for (int i = 0; i < sound::kSTREAMS; ++i) {
        EXPECT_EQ(s->fadeOut[i].count, 0);
        EXPECT_EQ(s->fadeIn[i].total, 60);
        EXPECT_EQ(s->fadeOut[i].startVolume, 25);
    }
}

TEST_F(Sound, TheRootMakesTheStreamsAndPlayersAndTakesThemDownAtTheEnd) {
    for (int i = 0; i < sound::kSTREAMS; ++i) {
        const auto record = stream(i);
        EXPECT_EQ(record.channels, 2);
        EXPECT_EQ(record.workSize, sound::kWORK_SIZE);
        EXPECT_EQ(record.level, -120);
    }
    // Players 0 to 15, one for each slot: 0 and 1 are kept for scores and voices, 2 to 15 for the
    // other effects.
    EXPECT_EQ(emu::kit::liveCuePlayerCount(), 16);
    EXPECT_EQ(emu::kit::liveCueSheetCount(), 14);
    const KScene::AdxSetup setup = sound::createAdxSetup();
    EXPECT_EQ(setup.heapSize(), 0x3000000);
    EXPECT_TRUE(setup.flag());
    EXPECT_EQ(setup.count(), 16);
    EXPECT_EQ(setup.size(), 0x80000);

    // Each frame's update steps both of the kit's main loops.
    const int64_t cueSteps = step(), kitSteps = emu::kit::mainStepCount();
    game_.frame();
    EXPECT_EQ(step(), cueSteps + 1);
    EXPECT_GE(emu::kit::mainStepCount(), kitSteps + 1);

    // The shutdown stops every sound.
    s->playSe(1, 3);
    g_pTennis->setPreTerminate();
    bool stopped = false;
    for (const Call& c : calls(Call::STOP)) stopped = stopped || c.player == 2;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(s->seSlot[2].cue, -1);
    for (int i = 0; i < sound::kSTREAMS; ++i) EXPECT_TRUE(stream(i).stopped);

    // TearDown calls stop() again, so a second call has to do no harm. After this only the kit's
    // counts are read.
    game_.stop();
    EXPECT_EQ(emu::kit::liveStreamPlayerCount(), 0);
    EXPECT_EQ(emu::kit::liveCuePlayerCount(), 0);
    EXPECT_EQ(emu::kit::liveCueSheetCount(), 0);
}

TEST_F(Sound, SilentAttractLetsCoinCuesThroughAndSilencesEverythingElse) {
    g_pTennis->pBackup_->setAdvertise_sound(false);
    // Silence needs both the setting and attract mode, so the root is run until the mode is
    // reached. The mark() that follows leaves out any cues played on the way.
    ASSERT_TRUE(reachAttract());
    ASSERT_TRUE(sound::isSilentAttract());
    mark();

    s->playSe(7, 10);
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].sheet, 7);
    EXPECT_TRUE(plays()[0].started);

    auto before = streamCallCounts();
    sound::playSe_cursor();
    EXPECT_EQ(plays().size(), 1u);
    for (int i = 0; i < sound::kSTREAMS; ++i) EXPECT_EQ(streamCallsSince(i, before[i]), std::vector<std::string>{"Stop()"});

    void (sound::*selectors[])() = {&sound::setBgm_game,       &sound::setBgm_match,        &sound::setBgm_heatup,
                                    &sound::playBgm_replay,    &sound::setBgm_menu,         &sound::setBgm_ch_menu,
                                    &sound::setBgm_loading,    &sound::setBgm_new_challenger, &sound::setBgm_gameover,
                                    &sound::setBgm_blonze_medal, &sound::setBgm_silver_medal, &sound::setBgm_gold_medal,
                                    &sound::setBgm_title};
    for (auto selector : selectors) {
        before = streamCallCounts();
        (s->*selector)();
        for (int i = 0; i < sound::kSTREAMS; ++i) {
            EXPECT_TRUE(stream(i).stopped);
            // Stop() and level changes are allowed. StartFname would load a track and Pause(0)
            // would let one run, and either would break the silence.
            for (const auto& call : streamCallsSince(i, before[i])) {
                EXPECT_EQ(call.find("StartFname"), std::string::npos) << call;
                EXPECT_NE(call, "Pause(0)");
            }
        }
    }
}

TEST_F(Sound, TheNewChallengerMusicMutesAllButTheStartCues) {
    s->setBgm_new_challenger();
    EXPECT_TRUE(s->isBgm_new_challenger());
    const auto record = stream(2);
    EXPECT_EQ(record.file, g_strBgm_name[65]);
    EXPECT_FALSE(record.paused);
    EXPECT_EQ(record.level, sound::calcVol_to_db(35));
    mark();
    // Both cues are from sheet 9, so the gate must look at the cue and not just the sheet: 5 is
    // dropped, 2 goes through.
    sound::playSe_ok();
    EXPECT_TRUE(plays().empty());
    sound::playSe_gamestart();
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].sheet, 9);
    EXPECT_EQ(plays()[0].cue, 2);
}

TEST_F(Sound, SlotsAreReusedWithoutOverlapAndTakenInTurnWithIt) {
    s->playSe(1, 3, false);
    s->playSe(1, 3, false);
    auto p = plays();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].player, 2);
    EXPECT_EQ(p[1].player, 2);
    // The second start stopped the first.
    ASSERT_EQ(calls(Call::STOP).size(), 1u);
    EXPECT_EQ(calls(Call::STOP)[0].player, 2);

    s->stopSeAll();
    mark();
    // No frame runs, so nothing ends between the starts: 14 of them fill slots 2 to 15, and the
    // fifteenth comes round to 2.
    for (int i = 0; i < 15; ++i) s->playSe(1, 5, true);
    p = plays();
    ASSERT_EQ(p.size(), 15u);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(p[i].player, 2 + i);
    EXPECT_EQ(p[14].player, 2);
}

TEST_F(Sound, ScoreSheetsGoToSlotZeroAndVoicesToSlotOne) {
    s->playSe(5, 10);
    s->playSe(5, 11);
    // Sheets 2, 5 and 6 share slot 0 even when overlap is asked for. The voice flag, the fourth
    // argument, outranks the sheet: with it sheets 5 and 1 both go to slot 1.
    s->playSe(2, 1, true);
    s->playSe(6, 3);
    s->playSe(5, 12, false, true);
    s->playSe(1, 3, false, true);
    const auto p = plays();
    ASSERT_EQ(p.size(), 6u);
    const int expected[] = {0, 0, 0, 0, 1, 1};
    for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].player, expected[i]) << i;
    EXPECT_EQ(s->seSlot[0].sheet, 6);
    EXPECT_EQ(s->seSlot[1].sheet, 1);
}

TEST_F(Sound, PositionalCuesArePannedAndAttenuatedAgainstTheCamera) {
    setCamera({0.0f, 60.0f, 300.0f}, {0.0f, 0.0f, 0.0f});
    // Distance counts from the baseline on the eye's side, here z = 118.85, and the factor falls
    // from 1.15 there to 0.85 a court's length of 237.7 away. At the centre it is 1.15 - 0.30 *
    // 118.85 / 237.7 = 1.00, so 60 plays at 0.60.
    struct Case {
        uint16_t seVolume;
        _sVector3d position;
        float volume;
    } cases[] = {
        {100, {0.0f, 0.0f, 118.85f}, 1.0f},   // 1.15 of 100, capped
        {60, {0.0f, 0.0f, 118.85f}, 0.69f},   // 1.15 of 60
        {60, {0.0f, 0.0f, 0.0f}, 0.60f},      // half a court
        {60, {0.0f, 0.0f, -118.85f}, 0.51f},  // a full court: 0.85
        {60, {0.0f, 0.0f, -500.0f}, 0.51f},   // beyond is as far
    };
    for (const auto& c : cases) {
        s->seVolume = c.seVolume;
        mark();
        s->playSe_3D(1, 3, c.position);
        ASSERT_EQ(plays().size(), 1u);
        EXPECT_NEAR(plays()[0].volume, c.volume, 1e-6f);
    }
    // Camera behind the other end: the reference point moves there.
    setCamera({0.0f, 60.0f, -300.0f}, {0.0f, 0.0f, 0.0f});
    s->seVolume = 60;
    mark();
    s->playSe_3D(1, 3, {0.0f, 0.0f, -118.85f});
    EXPECT_NEAR(plays().at(0).volume, 0.69f, 1e-6f);

    // Centre 63, the right side towards 0, the left towards 127.
    setCamera({0.0f, 60.0f, 300.0f}, {0.0f, 0.0f, 0.0f});
    const std::pair<float, int> pans[] = {{0.0f, 63}, {-10000.0f, 127}, {10000.0f, 0}};
    for (const auto& [x, pan] : pans) {
        mark();
        s->playSe_3D(1, 3, {x, 0.0f, 0.0f});
        const float t = static_cast<float>(pan) / 127.0f;
        // Outputs 0 and 2 carry the left share t, outputs 1 and 3 the right share 1 - t; the other
        // four do not depend on the pan. At x = 10000 the pan is 0, so 0 and 2 are silent.
        const float levels[8] = {t, 1.0f - t, t, 1.0f - t, 0.7f, 0.2f, 0.2f, 0.0f};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(plays().at(0).levels[i], levels[i]) << x << " " << i;
    }
    mark();
    s->playSe_3D(1, 3, {20.0f, 0.0f, 0.0f});
    EXPECT_LT(plays().at(0).levels[0], 63.0f / 127.0f);

    // Menu cues: centre and the effect volume as it is.
    mark();
    s->seVolume = 60;
    s->playSe(1, 3);
    // A plain cue sits at 64, one step from the 63 that a positional cue has at x = 0, and is not
    // given the distance factor.
    EXPECT_FLOAT_EQ(plays().at(0).levels[0], 64.0f / 127.0f);
    EXPECT_NEAR(plays().at(0).volume, 0.6f, 1e-6f);
}

// The listener is the director's view 1 as its own routine moves it: the
// in-play camera behind the south baseline hears +x on the right; eased
// round behind the north one, on the left, and the distance reference
// follows it.
TEST_F(Sound, PositionalCuesFollowTheInPlayCamera) {
    camera& director = *g_pTennis->pCamera_;
    director.slMode = camera::kMODE_GAME;
    director.reset();
    director.procMain();
    ASSERT_GT(director.vecPos.z, 0.0f);
    s->seVolume = 60;
    mark();
    s->playSe_3D(1, 3, {40.0f, 0.0f, 0.0f});
    s->playSe_3D(1, 3, {0.0f, 0.0f, -118.85f});
    ASSERT_EQ(plays().size(), 2u);
    // Below 63 / 127 is right of the positional centre; after the turn, above 64 / 127 is left of
    // the menu centre too, so neither check can pass on a centred cue.
    EXPECT_LT(plays()[0].levels[0], 63.0f / 127.0f);
    EXPECT_NEAR(plays()[1].volume, 0.51f, 1e-6f);

    director.ulPlayFlags = camera::kPLAY_REVERSED;
    for (int i = 0; i < 900; ++i) director.procMain();
    ASSERT_LT(director.vecPos.z, 0.0f);
    mark();
    s->playSe_3D(1, 3, {40.0f, 0.0f, 0.0f});
    s->playSe_3D(1, 3, {0.0f, 0.0f, -118.85f});
    ASSERT_EQ(plays().size(), 2u);
    EXPECT_GT(plays()[0].levels[0], 64.0f / 127.0f);
    EXPECT_NEAR(plays()[1].volume, 0.69f, 1e-6f);

    // In a menu mode the cue is centred whatever the eye.
    director.slMode = camera::kMODE_VK;
    mark();
    s->playSe_3D(1, 3, {40.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(plays().at(0).levels[0], 64.0f / 127.0f);
}

TEST_F(Sound, TheVolumeFactorWaitsForTheNextPositionalCue) {
    setCamera({0.0f, 60.0f, 300.0f}, {0.0f, 0.0f, 0.0f});
    s->setSe_vol_buf(0.5f);
    // A plain cue neither uses the factor nor resets it: full volume here, and 0.5 still waiting
    // for the positional cue after it.
    s->playSe(1, 3);
    EXPECT_FLOAT_EQ(s->seVolBuf, 0.5f);
    EXPECT_FLOAT_EQ(plays().at(0).volume, 1.0f);
    s->playSe_3D(1, 4, {0.0f, 0.0f, -118.85f});
    // 50 at a full court's length: 42.5, truncated.
    EXPECT_NEAR(plays().at(1).volume, 0.42f, 1e-6f);
    EXPECT_FLOAT_EQ(s->seVolBuf, 1.0f);
}

TEST_F(Sound, ReservedCuesPlayOnceTheGivenNumberOfFramesLater) {
    s->playSe_reserve(1, 3, 1);
    EXPECT_TRUE(plays().empty());
    frames(1);
    ASSERT_EQ(plays().size(), 1u);

    mark();
    // A delay of 0 does not mean at once: cue 4 stays silent through the eight frames run below.
    s->playSe_reserve(1, 4, 0);
    s->playSe_reserve(1, 5, 3);
    frames(2);
    EXPECT_TRUE(plays().empty());
    frames(1);
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].cue, 5);
    frames(5);
    EXPECT_EQ(plays().size(), 1u);
}

TEST_F(Sound, AFiredReserveFreesItsEntryAndLeavesTheEffectSlotsAlone) {
    s->playSe(1, 6);  // slot 2
    ASSERT_EQ(s->seSlot[2].cue, 6);
    // Three entries, so that entry 2 and slot 2 are in use together. Both have index 2, and
    // freeing the fired entry must not clear the slot, nor may a reserved cue take the slot's
    // player.
    for (unsigned long cue = 7; cue < 10; ++cue) s->playSe_reserve(1, cue, 2);
    EXPECT_EQ(s->seReserve[2].cue, 9);
    mark();
    frames(2);
    ASSERT_EQ(plays().size(), 3u);
    for (const Call& c : plays()) EXPECT_NE(c.player, 2);
    EXPECT_EQ(s->seSlot[2].sheet, 1);
    EXPECT_EQ(s->seSlot[2].cue, 6);
    EXPECT_GE(s->seSlot[2].age, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s->seReserve[i].cue, -1);
    frames(10);
    EXPECT_EQ(plays().size(), 3u);
}

TEST_F(Sound, FadesRunOutsThenInsAndTheLongFadeStartsAt70) {
    // The fade starts at 70 although bgmVolume is 25 and takes 120 frames, 70 * (120 - n) / 120
    // cut to a whole number: 69 after frame 1 (69.4), 35 after 60, 0 after 120. The stream then
    // runs on in silence.
    s->setFade_out_long_bgm(0);
    frames(1);
    EXPECT_EQ(stream(0).level, sound::calcVol_to_db(69));
    frames(59);
    EXPECT_EQ(stream(0).level, sound::calcVol_to_db(35));
    frames(60);
    EXPECT_EQ(stream(0).level, -960);
    frames(5);
    EXPECT_EQ(stream(0).level, -960);
    EXPECT_FALSE(stream(0).stopped);

    // Both on one stream: the fade-in's level is the frame's last.
    const size_t from = stream(1).calls.size();
    // The fade-out's first step takes 25 to 24, then the fade-in writes its own start from 0,
    // which is -960. The order of the two strings is the order within the frame.
    s->setFade_out_bgm(1);
    s->setFade_in_bgm(1);
    frames(1);
    EXPECT_EQ(streamCallsSince(1, from),
              (std::vector<std::string>{"SetOutVol(" + std::to_string(sound::calcVol_to_db(24)) + ")", "SetOutVol(-960)"}));

    s->resetVol();
    const size_t after = stream(1).calls.size();
    frames(3);
    EXPECT_EQ(stream(1).calls.size(), after);
}

TEST_F(Sound, SelectorsLoadTracksPausedAndStartThem) {
    // No stage on the court: no track.
    g_pTennis->pField_->stage = -1;
    s->setBgm_game();
    EXPECT_TRUE(stream(0).file.empty());
    g_pTennis->pField_->stage = 3;
    s->setBgm_game();
    EXPECT_EQ(stream(0).file, g_strBgm_name[44]);
    EXPECT_TRUE(stream(0).paused);
    // setBgm_game only gets the track ready; startBgm is what lets it run. The heat-up music below
    // needs no such call.
    s->startBgm(0);
    EXPECT_FALSE(stream(0).paused);

    s->setBgm_heatup();
    EXPECT_EQ(stream(0).file, g_strBgm_name[40]);
    EXPECT_FALSE(stream(0).paused);
    // Another track is put on the stream so that a second load by setBgm_heatup would show.
    s->setBgm(0, 1);
    s->setBgm_heatup();  // only once until the flag is cleared
    EXPECT_EQ(stream(0).file, g_strBgm_name[1]);

    s->setBgm_title();
    EXPECT_EQ(stream(0).file, g_strBgm_name[tennis::getCountry() == 0 ? 67 : 70]);
    EXPECT_EQ(stream(0).level, sound::calcVol_to_db(40));

    g_pTennis->slGameType_ = 1;
    s->setBgm_loading();
    EXPECT_EQ(stream(0).file, g_strBgm_name[29]);
    g_pTennis->slGameType_ = 0;
    // With game type 0 this call starts a fade-out on stream 0; no frame has run, so the count is
    // still the full 60.
    s->setBgm_loading();
    EXPECT_EQ(s->fadeOut[0].count, 60);
}

TEST_F(Sound, FixedSystemSounds) {
    const struct {
        void (*play)();
        int sheet;
        int cue;
    } cases[] = {{&sound::playSe_gamestart, 9, 2},     {&sound::playSe_ok, 9, 5},
                 {&sound::playSe_cursor, 9, 4},        {&sound::playSe_cursor2, 9, 14},
                 {&sound::playSe_cancel, 7, 0},        {&sound::playSe_window_slide, 9, 6},
                 {&sound::playSe_window_open, 9, 3},   {&sound::playSe_cursor_mode, 9, 16},
                 {&sound::playSe_cursor_select, 9, 14}, {&sound::playSe_prize_coin, 0, 19}};
    for (const auto& c : cases) {
        mark();
        c.play();
        ASSERT_EQ(plays().size(), 1u);
        EXPECT_EQ(plays()[0].sheet, c.sheet);
        EXPECT_EQ(plays()[0].cue, c.cue);
    }
}

TEST_F(Sound, StreamsSheetsCuesAndPlayersOutsideTheirRangesDoNothing) {
    const size_t before = stream(0).calls.size();
    s->setBgm(3, 1);
    s->setBgm(-1, 1);
    s->setBgm(0, 92);
    s->setBgm(0, -1);
    s->startBgm(7);
    s->stopBgm(3);
    s->setFade_out_bgm(3);
    EXPECT_EQ(stream(0).calls.size(), before);

    s->playSe(14, 0);
    // One past the last cue: sheet 2 has 48 names and sheet 0 has 21. ~0ul would become -1 if
    // narrowed to a signed index.
    s->playSe(2, 48);
    s->playSe(0, 21);
    s->playSe(~0ul, 0);
    s->playSe_reserve(99, 0, 1);
    s->playSe_reserve(1, 31, 1);
    // Both reserves have a delay of 1, so two frames give them time to play had they been taken
    // in.
    frames(2);
    CriAuPlyOutputParameter_Obj levels{};
    // Goes past the slot logic to the player layer, whose own range is 0 to 15.
    s->criAu->play(16, levels, 1.0f, 1, 3);
    s->criAu->play(-1, levels, 1.0f, 1, 3);
    EXPECT_TRUE(plays().empty());
}

}  // namespace
