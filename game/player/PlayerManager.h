// playerManager: the four players as a group. Sets them up for a game, a
// match and a point, runs them each frame after the learners and brains,
// draws them, switches who is on court and may act, answers the screens'
// skip buttons, switches cloth, hair and shadow detail per scene, and holds
// the tuning block the players, the computer and the ball read. Game thread
// only.
#pragma once

#include <cstdint>

#include "game/player/PlayerEmotion.h"
#include "game/player/PlayerTuning.h"
#include "src/serial/Math.h"

class player;

class playerManager {
public:
    static constexpr int32_t slShadowmap_miplevel_normal_ = 0;
    static constexpr int32_t slShadowmap_miplevel_up_ = 0;
    static constexpr long kSLOTS = 4;

    playerManager() = default;
    ~playerManager();
    playerManager(const playerManager&) = delete;
    playerManager& operator=(const playerManager&) = delete;

    // ---- life cycle and the frame ----
    void init();
    void finish();
    void release_for_next();
    void exec();
    void draw();
    void reset();
    void set_player(long slot);
    void setting();
    void set_port();
    void move_player_data(long from, long to);
    void ready();
    bool isDoubles() const;

    // ---- end of play ----
    void setPlay_end_continue();
    bool isPlay_end() const;
    void setGameover();

    // ---- input gates and visibility ----
    void setMove_stop();
    void setMove_ok();
    bool isMove_all() const { return bMove_all != 0; }
    void setPut_nobody();
    void setPut_all();
    bool isPut_all() const { return bPut_all != 0; }
    void setPut_on(long slot);
    void setPut_off(long slot);
    void setPut_on_only1(long slot);
    void setPut_on_only2(long slot);
    void setPut_for_camera();
    void setPut_for_heatup();

    // ---- skip buttons ----
    long getCnt_skip_max() const { return slCnt_skip_max; }
    long getCnt_skip_changeend_max() const { return slCnt_skip_changeend_max; }
    bool check_skip_button(long kind) const;
    bool check_skip_button_winner() const;
    long getCnt_skip_vsend_max(const long* counts, const bool* flags1, const bool* flags2) const;

    // ---- scene environment: cloth, hair, shadows ----
    void setGame_env();
    void setAll_env();
    bool isAudience_disp() const;
    void cloth_start_all();
    void cloth_stop_all();
    void cloth_start_server();
    void cloth_start_server_side() { cloth_start_server(); }
    void cloth_start(long slot);
    void cloth_start_singles();
    void cloth_for_camera();
    void hair_reset_all();
    void hair_start_all();
    void hair_stop_all();
    void hair_start_server();
    void hair_start_server_side() { hair_start_server(); }
    void hair_start(long slot);
    void hair_start_singles();
    void hair_for_camera();
    bool isNomove_cloth_player(long slot) const;
    static bool isNomove_hair_player(long character) { return character == 0; }
    void sm_reset_all();
    void sm_reset(long slot);
    void sm_down_all();
    void sm_down(long slot);
    void sm_down_receiver_side();

    // ---- reactions: the searches (PlayerEmotionSearch.cpp) and the scenes
    // that start them (PlayerEmotion.cpp) ----
    // A batch of searches: a motion taken by one slot weighs a hundredth
    // for the others until the next batch.
    void initSearchEmotion();
    void initSearchPointMotionConnect() { initSearchEmotion(); }
    bool isDesideConnectEmotion(long slot) const;
    // One record for p, or null when none qualifies; lowers the picked
    // motion's weight for p and marks it taken in the batch.
    const tnsEmotionData* searchEmotion(player* p, long category, long levelMin, long levelMax, bool pair,
                                        bool checkPosition);
    void searchPointMotion();
    void searchPointMotionConnect(long slot);
    void searchChangeendNonRestS();
    void searchChangeendNonRestD();
    void searchChangeendRestS();
    void searchChangeendRestD();
    // Scenes: the judge arms the dead-ball reactions (false) and the win or
    // lose scene searches the after-point ones (true); starting plays every
    // entered player's pending reaction.
    void setEmoMotion(bool afterPoint);
    void startEmoMotion();
    void resetEmotion_level();
    void calcEmotion_level();
    void setEntranceMotion(long kind);
    void setPositionChangeMotion();
    void setChangeendMotion();
    void setGamesetmatchMotion();
    void setContinueMotion(bool level1);
    void setHeatupMotion();
    void setEmoMotion_for_pass();
    void setResultMotion() {}
    void setEndingMotion();

    // ---- arcade scores and rounds (PlayerScore.cpp) ----
    void calcScore();
    void setScore_deuce();
    void calcScore_smash();
    void calcScore_max_serve();
    void writeScore();
    void setNext_round_for_cleared();
    void resetRound_cleared();
    void setNext_day_for_cleared();

    // ---- card statistics and ranking (PlayerStats.cpp) ----
    void addCard_update();
    void calcCard_data();
    void addVs_num();
    void addSingles_num();
    void addDoubles_num();
    void resetCard_write() { ucCard_write = 0; }
    void setCard_write() { ucCard_write = 1; }
    bool isCard_writing() const { return ucCard_write != 0; }
    bool isClose_setting_time_without_challenge() const;
    void resetUse_card();

    // ---- the record ----
    int32_t aUsedEmotion[kSLOTS] = {-1, -1, -1, -1};
    uint8_t abConnectDecided[kSLOTS] = {0, 0, 0, 0};
    uint8_t bMove_all = 0;
    uint8_t bPut_all = 1;
    int32_t slCnt_skip_max = 15;
    int32_t slCnt_skip_changeend_max = 60;
    int32_t slFrame = 0;
    uint8_t ucCard_write = 0;
    int32_t slShadowmap_miplevel_down = 2;
    int32_t slShadowmap_miplevel_far = 3;
    tnsPlayerTuning tuning;

private:
    bool wonPoint(const player& p) const;
    static void giveEmotion(player* p, const tnsEmotionData* r);
    void changeendTerms(const player& p, _sSerial::_sVector3d& goal, _sSerial::_sVector3d& pos) const;
    static void placePairAtRandom(player* p, player* q);
    void searchChangeendD(bool rest);
    template <class F>
    void eachSide(F f);
    static void giveSide(player* p, player* q, const tnsEmotionData* r);
    // The root's player in a slot masked to 0..3; null without a root.
    static player* at(long slot);
    static long count();
    void cloth(long slot, bool on) const;
    void hair(long slot, bool on) const;
    void shadow(long slot, int32_t level) const;
    bool onCameraSide(const player& p) const;
    bool skipper(const player& p, long kind) const;
    bool isTarget(long slot) const;
    void putOnly(long slot, long partner);
    template <class On>
    void switchEach(bool clothKind, On on);
};
