// match: the state and the rules of the one match being played: the score,
// the deuce and tie-break rules the operator chose, the status of the point,
// the judgement of ball 0's events, the match events, the heat-up state, the
// court dimensions, and who serves, receives and stands where (formations),
// the first server and the tournament draw. The root owns one for the whole
// run. Every side index is taken & 1 and every slot & 3 before it indexes.
#pragma once

#include <cstdint>

#include "game/sound/MatchVoice.h"
#include "src/serial/Math.h"

// Only pointers to these are used here, so declarations are enough. Deleting the generator needs
// its full type and is done in Match.cpp.
class RandGen;
class player;

class match {
public:
    // Status of the point.
    enum STATUS : uint8_t {
        kSTATUS_READY = 0,
        kSTATUS_SERVE = 1,
        kSTATUS_RALLY = 2,
        // The point is over or is to be replayed. No scoring happens until ready starts the next
        // one.
        kSTATUS_JUDGE = 3,
        // Hits and ball events are not judged, and the hitter is not even recorded.
        kSTATUS_DEMO = 4,
    };
    // Point flags.
    static constexpr uint32_t kFLAG_DEUCE = 0x1;
    // A tie-break is being played now. Whether the rules allow one is the separate bit
    // kSET_TIEBREAK.
    static constexpr uint32_t kFLAG_TIEBREAK = 0x2;
    // Survives ready, which is how the second serve is known.
    static constexpr uint32_t kFLAG_FAULT = 0x4;
    static constexpr uint32_t kFLAG_DOUBLE_FAULT = 0x8;
    static constexpr uint32_t kFLAG_LET = 0x10;
    // Raised when a set ends and used up by the next ready.
    static constexpr uint32_t kFLAG_CHANGE_END = 0x20;
    static constexpr uint32_t kFLAG_OUT = 0x40;
    // Set once the receiver has hit the ball; from then on the hitting slot is no longer checked.
    static constexpr uint32_t kFLAG_RECEIVED = 0x80;
    static constexpr uint32_t kFLAG_HIT_AFTER_POINT = 0x100;
    // Settings word.
    static constexpr uint32_t kSET_DEUCE = 0x1;
    static constexpr uint32_t kSET_TIEBREAK = 0x2;
    static constexpr uint32_t kSET_SINGLES = 0x4;
    static constexpr uint32_t kSET_DOUBLES = 0x8;
    // Flipped rather than set, so two changes of end bring the players back to where they began.
    static constexpr uint32_t kSET_END_SWAP = 0x10;
    static constexpr uint32_t kSET_SERVER_SWAP = 0x20;
    static constexpr uint32_t kSET_CAM_REVERSE = 0x40;
    // Match events.
    enum EVENT : long {
        // These are bit positions in ulEvent_, not masks. Their order matters: resetOnceEvent
        // clears the run from kEVENT_FAULT to kEVENT_ILLEGAL_HIT, and setEvent rejects numbers
        // above kEVENT_TIEBREAK.
        kEVENT_SERVER = 0,
        kEVENT_FAULT = 1,
        kEVENT_DOUBLE_FAULT = 2,
        kEVENT_LET = 3,
        kEVENT_NOT_CROSSED = 4,
        kEVENT_OUT = 5,
        kEVENT_NOT_RETURNED = 6,
        kEVENT_ILLEGAL_HIT = 7,
        kEVENT_DEUCE = 8,
        kEVENT_POINT = 9,
        kEVENT_GAME = 10,
        kEVENT_SET = 11,
        kEVENT_MATCH = 12,
        kEVENT_TIEBREAK = 13,
    };
    // Ball event bits judged by checkBallEvent.
    static constexpr unsigned long kBALL_BOUND = 0x1;
    // Unlike the events above these are masks, and several can be joined in one call.
    static constexpr unsigned long kBALL_FAULT = 0x2;
    static constexpr unsigned long kBALL_DOUBLE_FAULT = 0x4;
    static constexpr unsigned long kBALL_LET = 0x8;
    static constexpr unsigned long kBALL_OUT = 0x20;
    static constexpr unsigned long kBALL_SECOND_BOUND = 0x40;
    static constexpr unsigned long kBALL_OWN_SIDE = 0x80;
    static constexpr unsigned long kBALL_SERVE_IN = 0x100;

    // Counted down by one for each execCountTimer call, so it takes 60 calls to reach zero.
    static constexpr long kJUDGE_TIME = 60;
    // Sizes the tournament draw: three lists of seven rounds make 21 entries.
    static constexpr long kROUND_NUM = 7;

    // A formation row: server and receiver slots, then the position index of
    // each slot into avPlayerPosition.
    struct FormationRow {
        uint8_t server;
        uint8_t receiver;
        uint8_t position[4];
    };
    struct FormationEntry {
        const FormationRow* rows;
        const int8_t* order;
        uint8_t start;
    };
    static const FormationEntry aaaaFormationList[16];
    static const _sSerial::_sVector3d avPlayerPosition[24];

    match();
    ~match();
    // The match owns its generator through a raw pointer, so a copy would delete it twice.
    match(const match&) = delete;
    match& operator=(const match&) = delete;

    void init();
    void finish() {}

    // ---- settings ----
    void setGames(long players, long games);
    // The games needed now. This can be one above getSetting_games_org after a late tie, or when a
    // one-game set is played with tie-breaks.
    long getSetting_games() const { return ucGames_set_; }
    long getSetting_games_org() const { return ucGames_set_org_; }
    bool isDeuce_on() const { return (ulSetting_ & kSET_DEUCE) != 0; }
    // The rule bit is tested as well, because the limit keeps an old value when deuce is switched
    // off.
    bool isDeuce_limit_on() const { return isDeuce_on() && slDeuce_limit_ != -1; }
    // Stays true at advantage too, since the flag is cleared only when the game ends.
    bool isDeuce() const { return (ulFlag_ & kFLAG_DEUCE) != 0 && isDeuce_on(); }
    bool isDeuce_limit() const { return (ulFlag_ & kFLAG_DEUCE) != 0 && slDeuce_num_ >= slDeuce_limit_; }
    bool isTiebreak() const { return (ulFlag_ & kFLAG_TIEBREAK) != 0; }
    bool isTiebreak_on() const { return (ulSetting_ & kSET_TIEBREAK) != 0; }
    bool isTiebreak_changeend() const;
    bool isSingles() const { return (ulSetting_ & kSET_SINGLES) != 0; }
    long getDifficulty() const { return slDifficulty_; }
    void setDifficulty();
    uint32_t getSetting() const { return ulSetting_; }
    uint32_t getFlag() const { return ulFlag_; }
    long getDeuce_num() const { return slDeuce_num_; }

    // ---- score ----
    long getSets(long side) const { return aucSets_[side & 1]; }
    // The buffered count, which still shows the finished set after getGames_now has gone back to
    // zero.
    long getGames(long side) const { return aucGames_buf_[side & 1]; }
    long getGames_now(long side) const { return aucGames_[side & 1]; }
    long getPoints(long side) const { return aucPoints_[side & 1]; }
    // True after an odd number of games in the set, such as 1-0 or 2-1.
    bool isCourt_change() const { return ((aucGames_[0] + aucGames_[1]) & 1) != 0; }
    // Looks at the event without taking it, so it stays true until checkEvent takes it or init
    // clears it.
    bool isGame() const { return (ulEvent_ & (1u << kEVENT_GAME)) != 0; }
    bool isMatch() const { return ucMatch_decided_ != 0; }
    // Needs more than half the sets, and takes a slot as well as a side, since only the lowest bit
    // counts.
    bool isWinner(long side) const;
    long getWinner() const;
    long getLoser() const;
    long getPoint_player() const { return scPoint_player_; }
    // The slot that won the point before the one being readied; -1 before any.
    long getLast_point_player() const { return scLast_point_player_; }
    long getMiss_player() const { return scMiss_player_; }
    // The server of the last scored point; getServer already names the one for the next.
    long getPoint_server() const { return ucPoint_server_; }
    long getPoint_receiver() const { return ucPoint_receiver_; }
    long getFault_num() const { return ucFault_num_; }
    // Returns the type worked out by the last calcHeatup and writes the point difference to
    // margin.
    long checkHeatup(long& margin) const;
    bool isHeatup(long type) const;
    bool isHeatuped_server() const { return ucHeatup_server_ != 0; }
    bool isHeatuped_receiver() const { return ucHeatup_receiver_ != 0; }

    // ---- point cycle ----
    void ready();
    void serve();
    void judgeShot(long slot);
    void checkBallEvent(unsigned long bits);
    // decidePoint normally calls this. A direct call needs both the point and the miss player set
    // first.
    void calcPoint();
    void calcGame();
    void calcSet();
    void calcHeatup();
    void initPoint();
    void initGame();
    void initSet();
    void copyGames_to_buf();
    long getStatus() const { return ucStatus_; }
    // These setters write only the status: no score, event or timer changes with them.
    void setStatus_ready() { ucStatus_ = kSTATUS_READY; }
    void setStatus_judge() { ucStatus_ = kSTATUS_JUDGE; }
    void setStatus_judge_forced();
    void setStatus_demo() { ucStatus_ = kSTATUS_DEMO; }
    bool isStatus_demo() const { return ucStatus_ == kSTATUS_DEMO; }
    bool isStatus_judge() const { return ucStatus_ == kSTATUS_JUDGE; }
    bool isFault() const { return (ulFlag_ & (kFLAG_FAULT | kFLAG_DOUBLE_FAULT)) != 0; }
    bool isDouble_fault() const { return (ulFlag_ & kFLAG_DOUBLE_FAULT) != 0; }
    // Outlives the let flag, which ready clears; it stays true until a point is scored.
    bool isLet() const { return ucLet_ != 0; }
    bool isReceiver_received() const { return (ulFlag_ & kFLAG_RECEIVED) != 0; }
    bool isHit_after_point() const;
    long getPrev_hitter() const { return ucPrev_hitter_; }

    // ---- events ----
    void setEvent(long n);
    bool checkEvent(long n);
    // The range test also keeps the shift below the width of the word.
    bool isEvent(long n) const { return n >= 0 && n < 32 && (ulEvent_ & (1u << n)) != 0; }
    void resetOnceEvent();
    void execCountTimer();
    long getJudge_timer() const { return slJudge_timer_; }
    // The umpire's calls: queue a call for the event; play the pending one
    // through the root's sound.
    void setVoice(long event) { voice_.setVoice(event); }
    void playVoice();
    matchVoice& umpire() { return voice_; }

    // ---- time ----
    void addGame_time();
    uint32_t getGame_time() const { return ulGame_time_; }

    // ---- court ----
    float getCourt_singles_x() const { return fCourt_singles_x_; }
    float getCourt_doubles_x() const { return fCourt_doubles_x_; }
    float getCourt_z() const { return fCourt_z_; }
    float getCourt_service_line() const { return fCourt_service_line_; }
    float getCourt_line_half_size() const { return fCourt_line_half_size_; }
    float getCourt_net_side_x() const { return fCourt_net_side_x_; }
    float getCourt_net_height_side() const { return fCourt_net_height_side_; }
    float getCourt_net_height_center() const { return fCourt_net_height_center_; }
    float getCourt_net_belt_size() const { return fCourt_net_belt_size_; }
    // Half the width, measured from the centre line, as getCourt_net_height compares it with the
    // absolute x.
    float getCourtWidth() const { return isSingles() ? fCourt_singles_x_ : fCourt_doubles_x_; }
    float getCourt_net_height(float x) const;
    float getCourt_net_width() const;
    bool isExist_fault_sensor() const { return true; }

    // ---- randomness ----
    void initRandgen();
    long getRandgen();
    void finishRandgen();

    // ---- formations ----
    void setFormation();
    void changeFormation();
    // Read from the current formation row, so the answer can change as soon as changeFormation
    // runs.
    long getServer() const { return row().server & 3; }
    long getReceiver() const { return row().receiver & 3; }
    _sSerial::_sVector3d getPlayerPosition(long slot) const;
    long getFormation_index() const;
    long getFormation_position() const { return ucPosition_; }
    long getFormation_row() const;

    // ---- first server ----
    void decideFirstServer();
    void resetFirstServer() { ucFirst_server_decided_ = 0; }
    long getFirst_server() const { return slFirst_server_; }
    bool isOverside_serve() const { return ucOverside_serve_ != 0; }
    bool isCam_first_reverse() const { return (ulSetting_ & kSET_CAM_REVERSE) != 0; }

    // ---- tournament ----
    void setTournament(long slot);
    void getTournament() const {}
    void setRound(long n) { slRound_ = n; }
    long getRound() const { return slRound_; }
    void setNext_round();
    void setMatching();
    // The mission record: word 9 the stage, word 10 the opponent group.
    void setChallenge_matching(const int32_t* mission);
    void setVs_stage();
    void setVs_matching();
    long getVs_stage() const { return slVs_stage_; }
    // Character 12 is played as character 4; other numbers pass through unchanged.
    static long checkPlayable_player(long character) { return character == 12 ? 4 : character; }
    static long checkPlayable_stage(long stage) { return stage; }
    bool isBoss() const;
    bool isFinal_round() const;
    long getKing_level() const;
    // List 0 and 1: opponents of the first and second computer player; 2:
    // stages; by round.
    long getTournament_list(long list, long round) const;

private:
    const FormationRow& row() const;
    // The scoring methods use the result without a null test, so slots 0 to 3 must give a usable
    // player.
    static player* playerAt(long slot);
    static long partnerOf(long slot);
    void decideSides();
    void clearScore();
    // The point is decided: players, event, judge timer, score, status 3.
    void decidePoint(long pointSlot, long missSlot, long event);
    void judgeIllegal(long slot);

    uint8_t aucSets_[2] = {};
    // Games of the current set, zeroed by initSet; the copy below is what getGames shows.
    uint8_t aucGames_[2] = {};
    uint8_t aucGames_buf_[2] = {};
    uint8_t aucPoints_[2] = {};
    // Deuces reached in this game, compared with slDeuce_limit_.
    int32_t slDeuce_num_ = 0;
    int32_t slRound_ = 0;
    uint32_t ulGame_time_ = 0;
    uint8_t ucStatus_ = kSTATUS_READY;
    uint32_t ulFlag_ = 0;
    uint32_t ulEvent_ = 0;
    // setGames always stores 1, so one set decides the match.
    uint8_t ucSets_ = 1;
    uint8_t ucGames_set_ = 2;
    // The number the operator chose. It stays fixed while ucGames_set_ may rise by one.
    uint8_t ucGames_set_org_ = 2;
    int32_t slDeuce_limit_ = -1;
    uint32_t ulSetting_ = 0;
    // The dimensions fit a regulation court in tenths of a metre, with widths and length halved: a
    // singles width of 8.23 m gives 41.15.
    float fCourt_singles_x_ = 41.15f;
    float fCourt_doubles_x_ = 54.85f;
    float fCourt_z_ = 118.85f;
    float fCourt_service_line_ = 64.0f;
    float fCourt_line_half_size_ = 0.5f;
    float fCourt_net_side_x_ = 9.14f;
    float fCourt_net_height_side_ = 10.7f;
    float fCourt_net_height_center_ = 9.7f;
    float fCourt_net_belt_size_ = 1.5f;
    const FormationRow* pFormation_ = nullptr;
    const int8_t* pOrder_ = nullptr;
    uint8_t ucGroup_len_ = 0;
    uint8_t ucGroup_start_ = 0;
    uint8_t ucPosition_ = 0;
    int32_t slJudge_timer_ = 0;
    // The slot that gains the point when the current hitter sends the ball out.
    uint8_t ucPrev_hitter_ = 0;
    // Signed so that -1 can mean nobody. Masking -1 with & 3 gives slot 3, so these must be set
    // before calcPoint uses them.
    int8_t scPoint_player_ = -1;
    int8_t scMiss_player_ = -1;
    int8_t scLast_point_player_ = -1;
    uint8_t ucFault_num_ = 0;
    int32_t slFirst_server_ = 0;
    uint8_t ucFirst_server_decided_ = 0;
    uint8_t ucOverside_serve_ = 0;
    int32_t slDifficulty_ = 1;
    int32_t aslTournament_[3 * kROUND_NUM] = {};
    int32_t slVs_stage_ = 0;
    int32_t slHeatup_type_ = 0;
    int32_t slHeatup_margin_ = 0;
    // Set once that role has had a match point in the current game; isHeatup is then false for it.
    uint8_t ucHeatup_server_ = 0;
    uint8_t ucHeatup_receiver_ = 0;
    // Latched by the match event, so isMatch stays true after the event has been taken; init
    // clears it.
    uint8_t ucMatch_decided_ = 0;
    uint8_t ucPoint_server_ = 0;
    uint8_t ucPoint_receiver_ = 1;
    uint8_t ucLet_ = 0;
    // Owned here: made by the constructor or initRandgen and deleted by finishRandgen.
    RandGen* pRandGen_ = nullptr;
    // The umpire: the pending call, the server-called marks, the point-call
    // flag and the tie-break-announced mark.
    matchVoice voice_;
};
