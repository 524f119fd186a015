// CriAu: the thin layer over the audio kit's cue player: the 14 cue sheets
// and 16 players, a cue played on a numbered player with its send levels
// and volume, and the per-frame upkeep of the slot records that sound hands
// it (ended cues free their slot, fading slots ramp down). soundload loads
// the 14 sheet files through the file loader at start-up.
#pragma once

#include <cstdint>

#include "device/kit/Cue.h"

namespace KScene {
class AdxSetup;
}

// One record per cue player.
struct SeBuf {
    int32_t sheet = -1;    // -1 free
    int32_t cue = -1;      // -1 free
    uint32_t volume = 100; // the level the cue was started with, 0..100
    int32_t age = -1;      // -1 idle, 0 when started, held at 120
    uint8_t fading = 0;
    int32_t fadeCounter = -1;
};

constexpr int kCUE_SHEETS = 14;
constexpr int kCUE_PLAYERS = 16;

// The sheets' file paths and their cues' names, by sheet number.
extern const char* const g_filename[kCUE_SHEETS];
extern const char* const* const g_strSe_name[kCUE_SHEETS];
extern const int32_t g_seNameCount[kCUE_SHEETS];

// The cues every gate lets through: coin-in, credit and start.
bool isAlwaysAudibleCue(long sheet, long cue);
// True for a sheet 0..13 and a cue inside it.
bool isCueInSheet(long sheet, long cue);

class CriAu {
public:
    static constexpr int32_t kAGE_MAX = 120;
    static constexpr int32_t kFADE_FRAMES = 60;

    CriAu();
    ~CriAu();
    CriAu(const CriAu&) = delete;
    CriAu& operator=(const CriAu&) = delete;

    void init();
    void finish();
    void setCueSheet(long sheet, void* data, unsigned long size);
    long getCueSheetLoadStatus(long sheet);
    void play(long player, CriAuPlyOutputParameter_Obj& levels, float volume, unsigned long sheet, unsigned long cue);
    void exec(SeBuf* slots);
    void stopAll(SeBuf* slots);
    void stopVoice_audience(SeBuf* slots);
    void stopSe_dollar(SeBuf* slots);
    static KScene::AdxSetup createAdxSetup();

    static void errorCallback(void* user, const char* text);
    static void warningCallback(void* user, const char* text);

private:
    CriAuPlayer playerAt(long player) const;

    CriAuCueSheet* sheets_ = nullptr;
    CriAuPlayer* players_ = nullptr;
};

class soundload {
public:
    soundload();
    ~soundload();
    soundload(const soundload&) = delete;
    soundload& operator=(const soundload&) = delete;

    void init();
    // True once every sheet is confirmed loaded by the kit.
    bool exec();
    void finish();

    uint32_t handedOver() const { return handed_; }
    uint32_t loaded() const { return loaded_; }

private:
    uint32_t handed_ = 0;
    uint32_t loaded_ = 0;
};
