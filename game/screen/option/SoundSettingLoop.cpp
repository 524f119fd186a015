/*
 * Runs a sound test page with one cursor over seven lines. exec() takes a single input per frame,
 * which moves the cursor, goes to change() for left and right, or else goes to act() for playing,
 * stopping and leaving. Track, sheet and cue numbers are static and outlive the page, while
 * volumes are edited directly in the game's sound object. After decide() input is ignored until
 * isLeaving() allows the return to page 0.
 */
#include "game/screen/option/SoundSettingLoop.h"

#include "game/core/Tennis.h"
#include "game/sound/CriAu.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"

namespace {

// Started on entry whatever track the BGM line shows; slBgm_no_ is not changed by it.
constexpr int32_t kTEST_TRACK = 29;
// The extra button: stops what the line plays.
constexpr uint32_t kSTOP = 0x800;

// May be null, in which case the page still draws, with volumes as 0, and can be left.
sound* rootSound() { return g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr; }

// One step within 0..100 without wrap; false at the limit.
bool stepVolume(uint16_t& volume, int32_t step) {
    // Added as a signed 32-bit value, so 0 - 1 gives -1 and is refused; in uint16_t it would wrap
    // to 65535.
    const int32_t v = volume + step;
    if (v < 0 || v > usrSoundSettingLoop::kVOLUME_MAX) return false;
    volume = static_cast<uint16_t>(v);
    return true;
}

// Falls back to entry 0, so the result can index a table of count entries.
int32_t inRange(int32_t value, int32_t count) { return value >= 0 && value < count ? value : 0; }

}  // namespace

int32_t usrSoundSettingLoop::slBgm_no_ = 0;
int32_t usrSoundSettingLoop::slCues_no_ = 0;
int32_t usrSoundSettingLoop::slSe_no_ = 0;

// The position here is also the sheet number given to playSe() and the index into g_seNameCount
// and g_strSe_name, so the order has to match theirs.
const char* const usrSoundSettingLoop::astrCues_[kSHEETS] = {
    "SYSTEM",    "SHOT",        "Voice",       "kansei",    "Foot",      "Voice_Score", "Voice_challenge",
    "SYSTEM_02", "Shot_02",     "SYSTEM_03",   "Shot_Voice2", "Shot_test01", "kansei_02", "playDemo",
};

// A listed sheet with no cues counts as 1 too.
int32_t usrSoundSettingLoop::cueCount(int32_t sheet) {
    if (sheet < 0 || sheet >= kSHEETS || g_seNameCount[sheet] <= 0) return 1;
    return g_seNameCount[sheet];
}

void usrSoundSettingLoop::init() {
    resetMenu();
    if (sound* s = rootSound()) {
        s->setBgm(0, kTEST_TRACK);
        s->startBgm(0);
    }
}

void usrSoundSettingLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    if (bDecided_ != 0) {
        if (isLeaving()) requestPage(0);
    } else {
        const int32_t input = firstInput();
        switch (input) {
        case kINPUT_UP:
        case kINPUT_DOWN:
            slCursor_ = wrapStep(slCursor_, input == kINPUT_UP ? -1 : 1, kLINES);
            slBlink_ = 0;
            sound::playSe_cursor();
            break;
        case kINPUT_LEFT:
        case kINPUT_RIGHT:
            change(input == kINPUT_LEFT ? -1 : 1);
            slBlink_ = 0;
            break;
        default:
            // Reached in frames without a direction, pushed or not, so that the stop button works
            // on its own.
            act(masterTrigger(), input == kINPUT_PUSH);
            break;
        }
    }
    draw();
    countFrame();
}

// Moves the current line's value by one step. The cursor sound is played just when something
// changed: volume 100 stepped up stays at 100 in silence.
void usrSoundSettingLoop::change(int32_t step) {
    sound* s = rootSound();
    bool changed = true;
    switch (slCursor_) {
    case kLINE_BGM: slBgm_no_ = wrapStep(slBgm_no_, step, sound::kTRACKS); break;
    case kLINE_CUES:
        slCues_no_ = wrapStep(slCues_no_, step, kSHEETS);
        // The new sheet may have fewer cues than the old number.
        slSe_no_ = 0;
        break;
    case kLINE_SE: slSe_no_ = wrapStep(slSe_no_, step, cueCount(slCues_no_)); break;
    case kLINE_BGM_VOL:
    case kLINE_GAME_VOL:
    case kLINE_SE_VOL: {
        if (s == nullptr) return;
        // Refers to the live volume, so stepVolume() writes into the sound object itself;
        // resetVol() follows to put the new value into effect.
        uint16_t& volume = slCursor_ == kLINE_BGM_VOL    ? s->bgmVolume
                           : slCursor_ == kLINE_GAME_VOL ? s->gameBgmVolume
                                                         : s->seVolume;
        changed = stepVolume(volume, step);
        if (changed) s->resetVol();
        break;
    }
    default: changed = false; break;
    }
    if (changed) sound::playSe_cursor2();
}

void usrSoundSettingLoop::act(uint32_t trigger, bool push) {
    sound* s = rootSound();
    // Handled before the null test below, so the page can be left without a sound object.
    if (push && slCursor_ == kLINE_EXIT) {
        decide();
        return;
    }
    if (s == nullptr) return;
    // Choosing a track with left and right does not start it; that takes a push.
    if (push && slCursor_ == kLINE_BGM) {
        s->setBgm(0, inRange(slBgm_no_, sound::kTRACKS));
        s->startBgm(0);
    }
    if (push && slCursor_ == kLINE_SE) {
        const int32_t sheet = inRange(slCues_no_, kSHEETS);
        s->playSe(static_cast<unsigned long>(sheet), static_cast<unsigned long>(inRange(slSe_no_, cueCount(sheet))),
                  false, false);
    }
    if ((trigger & kSTOP) != 0) {
        if (slCursor_ == kLINE_BGM) s->stopBgm(0);
        if (slCursor_ == kLINE_SE) s->stopSeAll();
    }
}

void usrSoundSettingLoop::draw() {
    const sound* s = rootSound();
    const int32_t sheet = inRange(slCues_no_, kSHEETS);
    KScene::Fix::put(20, 5, "[SOUND SETTING]");
    KScene::Fix::put(25, 10, "BGM NO :%s", g_strBgm_name[inRange(slBgm_no_, sound::kTRACKS)]);
    KScene::Fix::put(25, 11, "CUES NO:%s", astrCues_[sheet]);
    KScene::Fix::put(25, 12, "SE NO  :%s", g_strSe_name[sheet][inRange(slSe_no_, cueCount(sheet))]);
    KScene::Fix::put(25, 13, "BGM VOL     :%3d", s != nullptr ? s->bgmVolume : 0);
    KScene::Fix::put(25, 14, "BGM GAME VOL:%3d", s != nullptr ? s->gameBgmVolume : 0);
    KScene::Fix::put(25, 15, "SE VOL      :%3d", s != nullptr ? s->seVolume : 0);
    KScene::Fix::put(25, 16, "EXIT");
    drawCursor(23, 10 + slCursor_);
}
