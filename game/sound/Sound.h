// sound: the game's one sound object. Music on three streams, cues of the 14
// cue sheets on 16 players with per-slot bookkeeping (CriAu), volumes, fades,
// the reserve queue of delayed cues, and the voice calls that pick cues for
// names, scores, shots, ranks and the crowd. Game thread only.
#pragma once

#include <cstdint>

#include "device/kit/Players.h"
#include "game/sound/CriAu.h"
#include "src/serial/Math.h"

namespace KScene {
class AdxSetup;
}

struct SeReserve {
    int32_t sheet = -1;
    int32_t cue = -1;
    int32_t delay = -1;
    _sSerial::_sVector3d position{0.0f, 0.0f, 0.0f};
    _sSerial::_sVector3d target{0.0f, 0.0f, 0.0f};
    _sSerial::_sVector3d eye{0.0f, 0.0f, 0.0f};
    int32_t cameraMode = 18;
    bool overlap = true;
    bool voiceSlot = false;
};

struct SeFade {
    int32_t count = 0;
    int32_t total = 60;
    uint16_t startVolume = 25;
};

class player;

class sound {
public:
    static constexpr int kSTREAMS = 3;
    static constexpr int kTRACKS = 92;
    static constexpr int32_t kWORK_SIZE = 580068;
    static constexpr long kCAMERA_MENU = 18;

    sound();
    ~sound();
    sound(const sound&) = delete;
    sound& operator=(const sound&) = delete;

    void init();
    void exec();
    void finish();
    static KScene::AdxSetup createAdxSetup();

    // ---- cue sheets ----
    void setCueSheet(long sheet, void* data, unsigned long size);
    bool isCueSheetLoaded(long sheet);

    // ---- music ----
    void setBgm(long stream, long track);
    void startBgm(long stream);
    void stopBgm(long stream);
    void stopBgmAll();
    void stopSoundAll();
    void setBgm_game();
    void setBgm_match();
    void setBgm_heatup();
    void playBgm_replay();
    void fadeoutBgm_replay();
    void setBgm_menu();
    void setBgm_ch_menu();
    void setBgm_loading();
    void setBgm_new_challenger();
    bool isBgm_new_challenger() const { return newChallenger; }
    void setBgm_gameover();
    void setBgm_blonze_medal();
    void setBgm_silver_medal();
    void setBgm_gold_medal();
    void setBgm_title();

    // ---- volumes and fades ----
    void resetVol();
    void setVol_game(long stream);
    void setVol_game_all();
    void setVol_entrance();
    static int32_t calcVol_to_db(unsigned short volume);
    void setFade_out_bgm(long stream);
    void setFade_in_bgm(long stream);
    void setFade_out_long_bgm(long stream);
    void setFade_out_ending_bgm(long stream);
    void resetFade();
    void execFade();

    // ---- sound effects ----
    void playSe(unsigned long sheet, unsigned long cue, bool overlap = false, bool voiceSlot = false);
    void playSe_3D(unsigned long sheet, unsigned long cue, _sSerial::_sVector3d position, bool overlap = false,
                   bool voiceSlot = false);
    void playSe_3D_cam(unsigned long sheet, unsigned long cue, _sSerial::_sVector3d position,
                       _sSerial::_sVector3d target, _sSerial::_sVector3d eye, long cameraMode, bool overlap,
                       bool voiceSlot);
    void setSe_vol_buf(float factor) { seVolBuf = factor; }
    void playSe_reserve(unsigned long sheet, unsigned long cue, long delay, bool overlap = false,
                        bool voiceSlot = false);
    void playSe_reserve_3D(unsigned long sheet, unsigned long cue, _sSerial::_sVector3d position, long delay,
                           bool overlap = false, bool voiceSlot = false);
    void playSe_reserve_3D_cam(unsigned long sheet, unsigned long cue, _sSerial::_sVector3d position,
                               _sSerial::_sVector3d target, _sSerial::_sVector3d eye, long cameraMode, long delay,
                               bool overlap, bool voiceSlot);
    void stopSeAll();
    void initSe();
    void finishSe();
    void resetSe();
    void execSe();
    void execSe_reserve();
    void stopVoice_audience();
    void stopSe_dollar();

    // ---- fixed system sounds (the game root's sound) ----
    static void playSe_gamestart();
    static void playSe_ok();
    static void playSe_cursor();
    static void playSe_cursor2();
    static void playSe_cancel();
    static void playSe_window_slide();
    static void playSe_window_open();
    static void playSe_cursor_mode();
    static void playSe_cursor_select();
    static void playSe_prize_coin();

    // ---- voices ----
    // The voice cues that name a player: the name (sheet 2) and the
    // advantage, game, game-set-and-match and to-serve calls (sheet 5),
    // indexed by the character (15 and 16 when the two players concerned
    // share one); the shot shouts of sheet 10 by character and shot kind.
    static const long alVoice_name_[17];
    static const long alVoice_advantage_[17];
    static const long alVoice_game_[17];
    static const long alVoice_gamesetmatch_[17];
    static const long alVoice_toserve_[17];
    static const long alVoice_shot_[15][3];
    void playVoice_player_name(long character);
    void playVoice_player_name_reserve(long character, long plno, long delay);
    void playVoice_player_advantage(long character, long plno, bool afterOut, long delay);
    void playVoice_player_game(long character, long plno, bool afterOut, long delay);
    void playVoice_player_gamesetmatch(long character, long plno, bool afterOut, long delay);
    void playVoice_player_server(long character, long plno, bool tieBreak, long delay);
    void playVoice_player_shot(long plno, long shotKind);
    void playVoice_rank(long rank);
    void playVoice_audience(long kind);

    // Silent attract: the advertise sound is off and the top loop manager
    // is in attract mode.
    static bool isSilentAttract();

    ADXT bgmHandle[kSTREAMS] = {nullptr, nullptr, nullptr};
    uint8_t* bgmWork[kSTREAMS] = {nullptr, nullptr, nullptr};
    uint16_t bgmVolume = 25;
    uint16_t gameBgmVolume = 25;
    bool heatupStarted = false;
    SeFade fadeOut[kSTREAMS];
    SeFade fadeIn[kSTREAMS];
    bool menuBgmLoaded = false;
    bool chMenuBgmLoaded = false;
    bool newChallenger = false;
    uint16_t seVolume = 100;
    SeBuf seSlot[kCUE_PLAYERS];
    SeReserve seReserve[kCUE_PLAYERS];
    float seVolBuf = 1.0f;
    CriAu* criAu = nullptr;

    // The character of the root's player in a slot (0 without one).
    long characterOf(long slot) const;

private:
    // Loads a track paused, or in silent attract stops all music.
    void loadBgm(long stream, long track);
    void startOrSilence(long stream);
    void setStreamVolume(long stream, uint16_t volume);
    // The character k of the score-call tables by the rule for names,
    // advantages and games.
    long ruleR1(long character, long plno) const;
    bool isDoubles() const;
    static const player* playerOf(long slot);
    // The opposing player's and the partner's slot of a slot's player.
    static long rivalOf(long slot);
    static long partnerOf(long slot);
    void playScoreCall(const long* table, long character, long plno, bool afterOut, long delay);
};

extern const char* const g_strBgm_name[sound::kTRACKS];
