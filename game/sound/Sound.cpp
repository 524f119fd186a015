/*
 * Plays the music on its streams and the effects on 16 cue players, with volumes, fades,
 * positioning and delayed cues. Effect calls end in playSe_3D_cam, which decides whether the cue
 * may sound, picks a slot, works out pan and level, and writes the slot record that the cue layer
 * then maintains. Music is loaded paused and released in a separate step. init has to run before
 * music can play, and exec once a frame, since it counts down reservations and fades and drives
 * both kits. The silent attract test gates music and effects alike.
 */
#include "game/sound/Sound.h"

#include <cmath>
#include <cstdio>

#include "device/kit/AdxFile.h"
#include "game/core/MtrLoop.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "sceneframe/AdxSetup.h"
#include "src/scene/Camera.h"

using _sSerial::_sVector3d;

namespace {

// Builds the paths once in fixed buffers: track 7 becomes a name ending in BGM_07.adx, 31
// characters plus the terminator, which fits the 40.
struct BgmNames {
    char path[sound::kTRACKS][40];
    BgmNames() {
        for (int i = 0; i < sound::kTRACKS; ++i) std::snprintf(path[i], sizeof(path[i]), "./resource/sound/BGM/BGM_%02d.adx", i);
    }
};

// Built on first use, so the table below can take pointers into it during static initialization.
// The object lives until the program exits, which keeps those pointers valid.
const BgmNames& bgmNames() {
    static const BgmNames names;
    return names;
}

// The listener of positioned sounds: the director's view 1.
camera* theDirector() { return g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr; }

bool validStream(long stream) { return stream >= 0 && stream < sound::kSTREAMS; }

// Stage 0..8 to its match music.
constexpr long kSTAGE_TRACK[9] = {50, 50, 50, 44, 38, 49, 39, 40, 40};

}  // namespace

// Filled at run time before main, not at compile time, so another file's static initializer must
// not rely on it.
const char* const g_strBgm_name[sound::kTRACKS] = {
#define T(n) bgmNames().path[n]
    T(0),  T(1),  T(2),  T(3),  T(4),  T(5),  T(6),  T(7),  T(8),  T(9),  T(10), T(11), T(12), T(13), T(14),
    T(15), T(16), T(17), T(18), T(19), T(20), T(21), T(22), T(23), T(24), T(25), T(26), T(27), T(28), T(29),
    T(30), T(31), T(32), T(33), T(34), T(35), T(36), T(37), T(38), T(39), T(40), T(41), T(42), T(43), T(44),
    T(45), T(46), T(47), T(48), T(49), T(50), T(51), T(52), T(53), T(54), T(55), T(56), T(57), T(58), T(59),
    T(60), T(61), T(62), T(63), T(64), T(65), T(66), T(67), T(68), T(69), T(70), T(71), T(72), T(73), T(74),
    T(75), T(76), T(77), T(78), T(79), T(80), T(81), T(82), T(83), T(84), T(85), T(86), T(87), T(88), T(89),
    T(90), T(91),
#undef T
};

// Only the records are set here. Streams have no handle until init, and the music methods skip a
// stream without one.
sound::sound() : criAu(new CriAu()) {
    resetFade();
    resetSe();
}

sound::~sound() { finish(); }

KScene::AdxSetup sound::createAdxSetup() { return CriAu::createAdxSetup(); }

// May be called again, also after finish: existing buffers and handles are kept and absent ones
// made. The work buffers come before the handles that are built on them, and the handles before
// resetVol, which passes over null ones.
void sound::init() {
    for (int i = 0; i < kSTREAMS; ++i)
        if (bgmWork[i] == nullptr) bgmWork[i] = new uint8_t[kWORK_SIZE];
    if (criAu == nullptr) criAu = new CriAu();
    criAu->init();
    for (int i = 0; i < kSTREAMS; ++i)
        if (bgmHandle[i] == nullptr) bgmHandle[i] = ADXT_Create(2, bgmWork[i], kWORK_SIZE);
    bgmVolume = 25;
    gameBgmVolume = 25;
    initSe();
    resetVol();
    heatupStarted = menuBgmLoaded = chMenuBgmLoaded = newChallenger = false;
    resetFade();
}

// Reservations run first, so a cue falling due this frame has its slot record before execSe looks
// at the slots. Fades set their levels before the kits' own steps run.
void sound::exec() {
    execSe_reserve();
    execSe();
    execFade();
    criAu_ExecuteMain();
    ADXM_ExecMain();
}

// The handles go before the work buffers they were created on. Each pointer is nulled, so a second
// call, such as the destructor's, finds nothing left to free.
void sound::finish() {
    for (int i = 0; i < kSTREAMS; ++i) {
        if (bgmHandle[i] != nullptr) ADXT_Destroy(bgmHandle[i]);
        bgmHandle[i] = nullptr;
    }
    delete criAu;
    criAu = nullptr;
    for (int i = 0; i < kSTREAMS; ++i) {
        delete[] bgmWork[i];
        bgmWork[i] = nullptr;
    }
}

// Any part of the root that does not exist yet gives false, so sound is let through rather than
// muted.
bool sound::isSilentAttract() {
    const tennis* root = g_pTennis;
    return root != nullptr && root->pBackup_ != nullptr && !root->pBackup_->isAdvertise_sound() &&
           root->pLoopManager_ != nullptr && root->pLoopManager_->checkMode(1);
}

// ---- cue sheets ----

void sound::setCueSheet(long sheet, void* data, unsigned long size) {
    if (criAu != nullptr) criAu->setCueSheet(sheet, data, size);
}

bool sound::isCueSheetLoaded(long sheet) {
    return criAu != nullptr && criAu->getCueSheetLoadStatus(sheet) == CRIAU_CUESHEET_STATUS_LOADED;
}

// ---- music ----

void sound::loadBgm(long stream, long track) {
    // A load refused here also stops what is already playing and clears the music flags.
    if (isSilentAttract()) {
        stopBgmAll();
        return;
    }
    if (!validStream(stream) || track < 0 || track >= kTRACKS || bgmHandle[stream] == nullptr) return;
    // Paused before the start, so the track can get ready without sounding until startOrSilence
    // lifts the pause.
    ADXT_Pause(bgmHandle[stream], 1);
    ADXT_StartFname(bgmHandle[stream], g_strBgm_name[track]);
}

void sound::startOrSilence(long stream) {
    if (isSilentAttract()) {
        stopBgmAll();
        return;
    }
    if (validStream(stream) && bgmHandle[stream] != nullptr) ADXT_Pause(bgmHandle[stream], 0);
}

void sound::setBgm(long stream, long track) { loadBgm(stream, track); }

void sound::startBgm(long stream) { startOrSilence(stream); }

void sound::stopBgm(long stream) {
    if (validStream(stream) && bgmHandle[stream] != nullptr) ADXT_Stop(bgmHandle[stream]);
}

void sound::stopBgmAll() {
    for (int i = 0; i < kSTREAMS; ++i) stopBgm(i);
    // With the flags cleared, the next menu or heat-up request loads its track again. Clearing
    // newChallenger also reopens the effects that playSe_3D_cam holds back.
    heatupStarted = menuBgmLoaded = chMenuBgmLoaded = newChallenger = false;
}

void sound::stopSoundAll() {
    stopSeAll();
    stopBgmAll();
    resetVol();
}

void sound::setBgm_game() {
    // No court: no stage, no track.
    const field* court = g_pTennis != nullptr ? g_pTennis->pField_ : nullptr;
    const long stage = court != nullptr ? court->stage : -1;
    // Stage 3, for example, gets track 44. The track stays paused on stream 0 until startBgm(0).
    if (stage >= 0 && stage < 9) loadBgm(0, kSTAGE_TRACK[stage]);
    heatupStarted = menuBgmLoaded = chMenuBgmLoaded = newChallenger = false;
}

void sound::setBgm_match() { loadBgm(2, 33); }

void sound::setBgm_heatup() {
    // Repeated requests must not restart the track; setBgm_game and stopBgmAll make it available
    // again.
    if (heatupStarted) return;
    loadBgm(0, 40);
    startOrSilence(0);
    heatupStarted = true;
}

// Crosses from stream 0 to stream 2. All streams are first put at the game level, because the fade
// of stream 0 starts from that level and would otherwise jump.
void sound::playBgm_replay() {
    setVol_game_all();
    loadBgm(2, 59);
    startOrSilence(2);
    setFade_out_bgm(0);
}

// Stream 0 was only faded to silence, never stopped, so raising its volume is enough to bring it
// back.
void sound::fadeoutBgm_replay() {
    setFade_in_bgm(0);
    setFade_out_bgm(2);
}

void sound::setBgm_menu() {
    if (!menuBgmLoaded) {
        loadBgm(0, 28);
        menuBgmLoaded = true;
    }
    // The challenger's music on stream 2 is faded away rather than cut; anything else there stops
    // at once.
    if (newChallenger)
        setFade_out_bgm(2);
    else
        stopBgm(2);
    newChallenger = false;
}

void sound::setBgm_ch_menu() {
    if (newChallenger || chMenuBgmLoaded) return;
    loadBgm(0, 68);
    chMenuBgmLoaded = true;
}

void sound::setBgm_loading() {
    const tennis* root = g_pTennis;
    // In challenge mode the music is left as it is and only the flags are cleared. Otherwise game
    // types 1 to 3 get track 29, and the rest, or no root at all, fade stream 0 out.
    const bool challenge = root != nullptr && root->isChallenge();
    if (!challenge) {
        const long type = root != nullptr ? root->getGameType() : 0;
        if (type >= 1 && type <= 3) {
            loadBgm(0, 29);
            startOrSilence(0);
        } else {
            setFade_out_bgm(0);
        }
    }
    menuBgmLoaded = chMenuBgmLoaded = newChallenger = false;
}

void sound::setBgm_new_challenger() {
    stopSeAll();
    stopBgmAll();
    resetVol();
    resetVol();
    loadBgm(2, 65);
    setStreamVolume(2, 35);
    startOrSilence(2);
    // Set last, because stopBgmAll above clears it. From here on playSe_3D_cam lets only the
    // always audible cues through.
    newChallenger = true;
}

void sound::setBgm_gameover() {
    loadBgm(0, 60);
    setStreamVolume(0, 35);
    startOrSilence(0);
}

void sound::setBgm_blonze_medal() {
    // Drops a fade still running on stream 2, which would otherwise pull the new track's volume
    // down. The other medals do the same.
    resetVol();
    loadBgm(2, 46);
    startOrSilence(2);
}

void sound::setBgm_silver_medal() {
    resetVol();
    loadBgm(2, 47);
    startOrSilence(2);
}

void sound::setBgm_gold_medal() {
    resetVol();
    loadBgm(2, 48);
    startOrSilence(2);
}

void sound::setBgm_title() {
    resetVol();
    // Has to follow resetVol, which would put the stream back to bgmVolume.
    setStreamVolume(0, 40);
    loadBgm(0, tennis::getCountry() == 0 ? 67 : 70);
    startOrSilence(0);
}

// ---- volumes and fades ----

int32_t sound::calcVol_to_db(unsigned short volume) {
    // The result is in tenths of a decibel, and zero is handled apart because its logarithm does
    // not exist. Volume 50 gives -60 (-6.0 dB), 25 gives -120 and 1 gives -400; the fraction is
    // cut towards zero.
    if (volume == 0) return -960;
    if (volume >= 100) return 0;
    return static_cast<int32_t>(200.0f * std::log10(static_cast<float>(volume) / 100.0f));
}

void sound::setStreamVolume(long stream, uint16_t volume) {
    if (validStream(stream) && bgmHandle[stream] != nullptr) ADXT_SetOutVol(bgmHandle[stream], calcVol_to_db(volume));
}

void sound::resetVol() {
    for (int i = 0; i < kSTREAMS; ++i) setStreamVolume(i, bgmVolume);
    // Without this a running fade would overwrite the restored levels at the next execFade.
    resetFade();
}

void sound::setVol_game(long stream) { setStreamVolume(stream, gameBgmVolume); }

void sound::setVol_game_all() {
    for (int i = 0; i < kSTREAMS; ++i) setStreamVolume(i, gameBgmVolume);
}

void sound::setVol_entrance() {
    setVol_game_all();
    setStreamVolume(2, 70);
}

// A fade is a record of frames left, frames in total and level; execFade does the work. It assumes
// the stream is at gameBgmVolume, since the current volume is not read.
void sound::setFade_out_bgm(long stream) {
    if (validStream(stream)) fadeOut[stream] = {60, 60, gameBgmVolume};
}

void sound::setFade_in_bgm(long stream) {
    if (validStream(stream)) fadeIn[stream] = {60, 60, gameBgmVolume};
}

void sound::setFade_out_long_bgm(long stream) {
    // Starts from 70, the level setVol_entrance gives stream 2, and takes 120 frames.
    if (validStream(stream)) fadeOut[stream] = {120, 120, 70};
}

void sound::setFade_out_ending_bgm(long stream) {
    if (validStream(stream)) fadeOut[stream] = {300, 300, gameBgmVolume};
}

// A count of 0 means idle. The total stays at 60 so that it is never a zero divisor.
void sound::resetFade() {
    for (int i = 0; i < kSTREAMS; ++i) {
        fadeOut[i] = {0, 60, gameBgmVolume};
        fadeIn[i] = {0, 60, gameBgmVolume};
    }
}

// Fades only change the volume; a stream faded to 0 goes on playing. Where both directions run on
// one stream, the fade in is applied last and wins.
void sound::execFade() {
    for (int i = 0; i < kSTREAMS; ++i) {
        SeFade& f = fadeOut[i];
        if (f.count <= 0) continue;
        --f.count;
        // From level 25 over 60 frames the first step gives 24 (25 * 59 / 60, cut), the middle 12
        // and the last 0.
        const float level = static_cast<float>(f.startVolume) * static_cast<float>(f.count) / static_cast<float>(f.total);
        setStreamVolume(i, static_cast<uint16_t>(level));
    }
    for (int i = 0; i < kSTREAMS; ++i) {
        SeFade& f = fadeIn[i];
        if (f.count <= 0) continue;
        --f.count;
        const float level =
            static_cast<float>(f.startVolume) * (1.0f - static_cast<float>(f.count) / static_cast<float>(f.total));
        setStreamVolume(i, static_cast<uint16_t>(level));
    }
}

// ---- sound effects ----

void sound::playSe(unsigned long sheet, unsigned long cue, bool overlap, bool voiceSlot) {
    // The menu camera mode skips the positioning, so these vectors are never read and the cue
    // plays centred at seVolume.
    const _sVector3d zero{0.0f, 0.0f, 0.0f};
    playSe_3D_cam(sheet, cue, zero, zero, zero, kCAMERA_MENU, overlap, voiceSlot);
}

void sound::playSe_3D(unsigned long sheet, unsigned long cue, _sVector3d position, bool overlap, bool voiceSlot) {
    const camera* d = theDirector();
    if (d == nullptr) return playSe(sheet, cue, overlap, voiceSlot);
    playSe_3D_cam(sheet, cue, position, d->vecTar, d->vecPos, d->slMode, overlap, voiceSlot);
}

void sound::playSe_3D_cam(unsigned long sheet, unsigned long cue, _sVector3d position, _sVector3d target,
                          _sVector3d eye, long cameraMode, bool overlap, bool voiceSlot) {
    const long sh = static_cast<long>(sheet), cu = static_cast<long>(cue);
    // The sheet is unsigned, so a negative number passed in wraps to a huge one and is refused
    // here too.
    if (criAu == nullptr || sheet > 13 || !isCueInSheet(sh, cu)) return;

    if (!isAlwaysAudibleCue(sh, cu)) {
        if (isSilentAttract()) {
            stopBgmAll();
            return;
        }
        if (newChallenger) return;
    }

    long slot = -1;
    if (voiceSlot) {
        // Slot 1 is kept for voiceSlot cues and slot 0 for sheets 2, 5 and 6, so a new one takes
        // over from the last. Other effects share slots 2 to 15 and cannot cut either off.
        slot = 1;
    } else if (sh == 2 || sh == 5 || sh == 6) {
        slot = 0;
    } else {
        // Takes the first slot that is empty or, with overlap off, already holds this cue,
        // whichever comes first.
        for (long i = 2; i < kCUE_PLAYERS && slot < 0; ++i)
            if ((!overlap && seSlot[i].sheet == sh && seSlot[i].cue == cu) || seSlot[i].cue == -1) slot = i;
        for (long i = 2; i < kCUE_PLAYERS && slot < 0; ++i)
            if (seSlot[i].age < 0) slot = i;
        // With every slot busy, slot 2 is given up to the new cue.
        if (slot < 0) slot = 2;
    }

    long pan = 64;
    uint32_t volume = seVolume;
    if (cameraMode != kCAMERA_MENU) {
        // Panned through the director's projection; centred without one.
        if (camera* director = theDirector()) {
            // Projects with the eye and target handed in, which for a reserved cue are those from
            // when it was queued.
            _sCamera view;
            view.vEye = eye;
            view.vTarget = target;
            view.vUp = camera::vecGameUpVec;
            director->setupCamera(&view);
            float x = 0.0f, y = 0.0f;
            mtrMath::vecToScr_check(position, &x, &y, &view);
            // Maps screen x, measured from the centre, to 127..0: -320 gives 127, 0 gives 63.5 and
            // 320 gives 0.
            float p = (-x * 127.0f / 320.0f + 127.0f) * 0.5f;
            // Limited before the conversion, so a point far off screen (or on
            // the eye's plane) cannot overflow it.
            if (!(p >= 0.0f)) p = 0.0f;
            if (p >= 128.0f) p = 127.0f;
            pan = static_cast<long>(p);
            if (pan > 127) pan = 127;
        }

        // Distance is measured from a point on the eye's side of z = 0. The divisor is twice
        // 118.85, so the matching point on the far side is at distance 1.
        const float refZ = eye.z >= 0.0f ? 118.85f : -118.85f;
        const float dx = position.x, dy = position.y, dz = position.z - refZ;
        float d = std::sqrt(dx * dx + dy * dy + dz * dz) / 237.7f;
        if (!(d >= 0.0f)) d = 0.0f;
        if (d > 1.0f) d = 1.0f;
        const float v = static_cast<float>(seVolume) * seVolBuf;
        // Distance shifts the level by 15% either way: from 100, d = 0 gives 115 (limited to 100
        // below), 0.5 gives 100 and 1 gives 85.
        float level = v - v * 0.15f * (2.0f * d - 1.0f);
        if (!(level >= 0.0f)) level = 0.0f;
        if (level > 100.0f) level = 100.0f;
        volume = static_cast<uint32_t>(level);
        // The extra factor counts for one positioned cue only; menu cues neither use nor reset it.
        seVolBuf = 1.0f;
    }

    // Points with negative x raise the first and third levels, positive x the second and fourth.
    // The centre value 64 gives about 0.504 and 0.496.
    const float t = static_cast<float>(pan) / 127.0f;
    CriAuPlyOutputParameter_Obj levels{{t, 1.0f - t, t, 1.0f - t, 0.7f, 0.2f, 0.2f, 0.0f}};
    criAu->play(slot, levels, static_cast<float>(volume) / 100.0f, sheet, cue);
    // The whole record is replaced, so a fade left from the slot's previous cue does not carry
    // over to this one.
    seSlot[slot] = {static_cast<int32_t>(sh), static_cast<int32_t>(cu), volume, 0, 0, -1};
}

void sound::playSe_reserve(unsigned long sheet, unsigned long cue, long delay, bool overlap, bool voiceSlot) {
    const _sVector3d zero{0.0f, 0.0f, 0.0f};
    playSe_reserve_3D_cam(sheet, cue, zero, zero, zero, kCAMERA_MENU, delay, overlap, voiceSlot);
}

void sound::playSe_reserve_3D(unsigned long sheet, unsigned long cue, _sVector3d position, long delay, bool overlap,
                              bool voiceSlot) {
    const camera* d = theDirector();
    if (d == nullptr) return playSe_reserve(sheet, cue, delay, overlap, voiceSlot);
    playSe_reserve_3D_cam(sheet, cue, position, d->vecTar, d->vecPos, d->slMode, delay, overlap, voiceSlot);
}

// Only the cue numbers are checked here. The attract and challenger gates are applied when the cue
// falls due, as they stand then.
void sound::playSe_reserve_3D_cam(unsigned long sheet, unsigned long cue, _sVector3d position, _sVector3d target,
                                  _sVector3d eye, long cameraMode, long delay, bool overlap, bool voiceSlot) {
    const long sh = static_cast<long>(sheet), cu = static_cast<long>(cue);
    if (sheet > 13 || !isCueInSheet(sh, cu)) return;
    long entry = -1;
    // With overlap off, queuing a cue again can overwrite its waiting entry, delay included,
    // instead of adding a second.
    for (long i = 0; i < kCUE_PLAYERS && entry < 0; ++i)
        if ((!overlap && seReserve[i].sheet == sh && seReserve[i].cue == cu) || seReserve[i].cue == -1) entry = i;
    for (long i = 0; i < kCUE_PLAYERS && entry < 0; ++i)
        if (seSlot[i].age < 0) entry = i;
    if (entry < 0) entry = 0;
    SeReserve& r = seReserve[entry];
    r.sheet = static_cast<int32_t>(sh);
    r.cue = static_cast<int32_t>(cu);
    r.delay = delay < -1 ? -1 : delay > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(delay);
    r.position = position;
    r.target = target;
    r.eye = eye;
    r.cameraMode = static_cast<int32_t>(cameraMode);
    r.overlap = overlap;
    r.voiceSlot = voiceSlot;
}

void sound::execSe_reserve() {
    for (SeReserve& r : seReserve) {
        if (r.cue == -1 || r.delay < 0) continue;
        // A delay of 1 plays in the next call and 30 in the thirtieth.
        --r.delay;
        if (r.delay > 0) continue;
        // Each queued cue plays once; the entry frees itself and touches no
        // effect slot. One queued with no delay is dropped.
        const SeReserve fired = r;
        r.sheet = -1;
        r.cue = -1;
        r.delay = -1;
        if (fired.delay == 0)
            playSe_3D_cam(static_cast<unsigned long>(fired.sheet), static_cast<unsigned long>(fired.cue), fired.position,
                          fired.target, fired.eye, fired.cameraMode, fired.overlap, fired.voiceSlot);
    }
}

void sound::stopSeAll() {
    // The cue layer needs the records to stop the players, so they are cleared afterwards. That
    // also drops queued cues, so none sounds after the stop.
    if (criAu != nullptr) criAu->stopAll(seSlot);
    resetSe();
}

void sound::initSe() {
    resetSe();
    seVolume = 100;
    seVolBuf = 1.0f;
}

void sound::finishSe() { stopSeAll(); }

// Clears records only and silences nothing; a cue still playing would lose its slot record.
void sound::resetSe() {
    for (SeBuf& s : seSlot) s = SeBuf{};
    for (SeReserve& r : seReserve) r = SeReserve{};
}

void sound::execSe() {
    if (criAu != nullptr) criAu->exec(seSlot);
}

void sound::stopVoice_audience() {
    if (criAu != nullptr) criAu->stopVoice_audience(seSlot);
}

void sound::stopSe_dollar() {
    if (criAu != nullptr) criAu->stopSe_dollar(seSlot);
}

// ---- fixed system sounds ----

namespace {

// Goes through the global root, not the calling object, and stays silent until both the root and
// its sound exist.
void rootSe(unsigned long sheet, unsigned long cue) {
    if (g_pTennis != nullptr && g_pTennis->pSound_ != nullptr) g_pTennis->pSound_->playSe(sheet, cue, false, false);
}

}  // namespace

// These fixed sounds use sheets 0, 7 and 9, so they take slots from 2 up and leave the umpire's
// player alone.
void sound::playSe_gamestart() { rootSe(9, 2); }
void sound::playSe_ok() { rootSe(9, 5); }
void sound::playSe_cursor() { rootSe(9, 4); }
void sound::playSe_cursor2() { rootSe(9, 14); }
void sound::playSe_cancel() { rootSe(7, 0); }
void sound::playSe_window_slide() { rootSe(9, 6); }
void sound::playSe_window_open() { rootSe(9, 3); }
void sound::playSe_cursor_mode() { rootSe(9, 16); }
void sound::playSe_cursor_select() { rootSe(9, 14); }
void sound::playSe_prize_coin() { rootSe(0, 19); }
