// What a player's shots sound like: the racket's impact cue by the swing's
// cue group and the shot's power, the player's shot voice, the crowd's
// reactions, the serve's cue and voice; and the revenge test of the lever
// and buttons.
#include <algorithm>
#include <cmath>

#include "game/player/PlayerStrokes.h"
#include "game/sound/Sound.h"
#include "src/scene/Random.h"

namespace {

// Racket cue groups of a swing record.
constexpr uint32_t kSW_SE_SMASH = 0x1000000;
constexpr uint32_t kSW_SE_400000 = 0x400000;
constexpr uint32_t kSW_SE_200000 = 0x200000;
constexpr uint32_t kSW_SE_100000 = 0x100000;
// Crowd reaction 0 of a swing record.
constexpr uint32_t kSW_RUNNING = 0x4000000;
constexpr uint32_t kSW_REVENGE = 0x8000000;
// The record's sound flags.
constexpr uint32_t kSND_VOICE12 = 0x2;
constexpr uint32_t kSND_VOICE3 = 0x4;
constexpr uint32_t kSND_OH = 0x8;

constexpr unsigned long kSHEET_RACKET = 11;
constexpr unsigned long kSHEET_SHOT = 8;

sound* theSound() { return g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr; }

// The integer part of k * power, at most top.
long powerClass(float k, float power, long top) {
    const float v = std::trunc(k * power);
    return v < 0.0f ? 0 : std::min(static_cast<long>(v), top);
}

}  // namespace

void player::playSe_racket(const tnsSwingData* swing) {
    sound* s = theSound();
    if (swing == nullptr || s == nullptr) return;
    const uint32_t f = swing->ulFlag;
    unsigned long sheet = kSHEET_RACKET, cue;
    if (f & kSW_SE_SMASH) {
        cue = powerClass(2.0f, fPower, 1) == 0 ? 2 : 1;
    } else if (ulFlag & kFLAG_DROP) {
        cue = 0;
    } else if (f & kSW_SE_400000) {
        cue = powerClass(2.0f, fPower, 1) == 0 ? 9 : 8;
    } else if (f & kSW_SE_200000) {
        cue = powerClass(2.0f, fPower, 1) == 0 ? 4 : 3;
    } else if (f & kSW_SE_100000) {
        cue = 7 - static_cast<unsigned long>(powerClass(3.0f, fPower, 2));
    } else {
        // The extended list has no 31; the normal one falls back after 14.
        static constexpr unsigned long kEX[8] = {27, 28, 29, 30, 30, 32, 33, 34};
        static constexpr unsigned long kNORMAL[16] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 15, 19, 16, 17, 20};
        sheet = kSHEET_SHOT;
        cue = tennis::bSe_ex_ ? kEX[powerClass(7.0f, fPower, 7)] : kNORMAL[powerClass(15.0f, fPower, 15)];
    }
    s->playSe_3D(sheet, cue, vPos, true, false);
    if ((swing->ulSoundFlag & kSND_VOICE12) && fPower >= swing->fVoice_power)
        s->playVoice_player_shot(slPlno, (_sRandom::getRandMT_U32() & 1u) != 0 ? 2 : 1);
    else if ((swing->ulSoundFlag & kSND_VOICE3) && fPower >= swing->fVoice_power)
        s->playVoice_player_shot(slPlno, 3);
    playSe_oh(swing);
}

void player::playSe_oh(const tnsSwingData* swing) {
    sound* s = theSound();
    if (swing == nullptr || s == nullptr) return;
    if ((swing->ulSoundFlag & kSND_OH) || (swing->ulFlag & (kSW_RUNNING | kSW_REVENGE)) || (ulFlag & kFLAG_DROP))
        s->playVoice_audience(0);
}

void player::playSe_ah(const tnsSwingData* swing) {
    sound* s = theSound();
    if (swing == nullptr || s == nullptr) return;
    bool sigh = (swing->ulFlag & kSW_SE_SMASH) != 0;
    if (!sigh) {
        const _sSerial::_sVector3d d = swingSearch.vBall - swingSearch.vImpact;
        const ball* b = strokes::ball0();
        sigh = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < strokes::tuning().fReplay_swing_dist && b != nullptr &&
               std::fabs(b->vPos_.z) < std::fabs(swingSearch.vImpact.z);
    }
    if (sigh) s->playVoice_audience(1);
}

void player::playSe_racket_serve() {
    sound* s = theSound();
    if (s == nullptr) return;
    s->playSe_3D(kSHEET_RACKET, powerClass(0.25f, fServe_speed, 1) == 0 ? 2 : 1, vPos, true, false);
    if (fServe_power > 0.8f) s->playVoice_player_shot(slPlno, 1);
}

bool player::isRevenge() const {
    const _sSerial::_sVector3d& d = key.vDir;
    const _sSerial::_sVector3d& p = keyPrev.vDir;
    if ((d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) && (d.x != p.x || d.y != p.y || d.z != p.z)) return true;
    const uint8_t now[4] = {key.cButton_a, key.cButton_b, key.cButton_c, key.cButton_d};
    const uint8_t before[4] = {keyPrev.cButton_a, keyPrev.cButton_b, keyPrev.cButton_c, keyPrev.cButton_d};
    const bool held = now[0] == 1 || now[1] == 1 || now[2] == 1 || now[3] == 1;
    return held && !std::equal(now, now + 4, before);
}
