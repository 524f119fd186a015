// The game's persistent data, shared by the game and the service menu: the
// operator settings in a 54-byte EEPROM user image, and the bookkeeping, the
// card store, the rankings and the challenge results in 226 regions of the
// base board's backup SRAM, all kept by the arcade backup store with a CRC
// and the unique id "WXRP100". Accessors change the RAM copies; the writers
// put them into the store. 32-bit numbers in the SRAM copies are big-endian.
//
// Both programs build this class and use one identifier, so that each opens
// the other's records; the service menu's build only keeps its run-time clock
// still (it reads no time source).
#pragma once

#include <cstdint>

// Holds a RAM image of everything the store keeps: aEeprom_ for the settings, sram_ for the rest.
// Beside them aPending_ gives each side one more image of the bookkeeping; it lies outside Sram,
// so it is not among the copies that are stored. These images alone take 54 + 74130 + 1962 = 76146
// bytes, so an object does not belong on a small stack.
class backup {
public:
    enum PROGRAM_KIND : int32_t {
        kPROGRAM_GAME = 0,
        kPROGRAM_SERVICE_MENU = 1,
    };

    static const char strGameID[5];
    static const char strReleaseID[4];
    static constexpr int32_t kCLOSE_TIME_NOTICE = 15;
    static constexpr int32_t kCLOSE_TIME_WARNING = 30;
    static constexpr uint32_t ulCountup_ = 1000000;

    static constexpr uint32_t kEEPROM_SIZE = 54;
    // Not a multiple of four, so code that walks the whole image must go by bytes. The last offset
    // at which a 32-bit counter still fits is 981 - 4 = 977.
    static constexpr uint32_t kBOOKKEEPING_SIZE = 981;
    static constexpr uint32_t kCARD_NUM = 20;
    static constexpr uint32_t kCARD_SIZE = 2048;
    static constexpr uint32_t kCARD_GROUP_NUM = 4;
    // Four groups of five slots make the 20 of kCARD_NUM. The three constants have to change
    // together, because cardType places the group bytes directly behind the slot bytes.
    static constexpr uint32_t kCARD_GROUP_SIZE = 5;
    static constexpr uint32_t kRANK_NUM = 100;
    // The size of a stored name and of the buffer a caller hands in to receive one; with the
    // terminating NUL that leaves 31 characters.
    static constexpr uint32_t kNAME_SIZE = 32;
    static constexpr uint32_t kDEFAULT_NAME_NUM = 12;
    static constexpr uint32_t kCHALLENGE_CATEGORY_NUM = 4;
    // CARD_DATA::aaucChallenge_result has the same 4 by 13 shape and fills the 52 bytes of card
    // tag 43, so a change here also touches the card format.
    static constexpr uint32_t kCHALLENGE_MISSION_NUM = 13;
    // Ring positions and counts are kept in single bytes (resultIndex, resultNum, totalIndex), so
    // this cannot grow past 255 without widening them.
    static constexpr uint32_t kRESULT_NUM = 100;
    // The sum agrees with Sram when the bookkeeping is 1 region, the cards 20, the types 1, the
    // serials and values 20 each, the rankings 6, the mission results, indexes and counts 52 each,
    // and the totals 2: 1 + 20 + 1 + 40 + 6 + 156 + 2 = 226. Changing the number of cards or
    // missions therefore changes this too.
    static constexpr uint32_t kSRAM_REGION_NUM = 226;
    static constexpr uint32_t kCOIN_CHUTE_NUM = 4;
    // Smaller than the range of CARD_DATA::chara(), which goes up to 14, so a character number
    // from a card is not by itself within the bounds of a table of this size.
    static constexpr uint32_t kCHARACTER_NUM = 12;
    static constexpr uint32_t kPLAY_TIME_ZONE_NUM = 18;
    // The current day and the 19 days before it, which the _old getters number 0 to 18.
    static constexpr uint32_t kDAY_NUM = 20;
    static constexpr uint32_t kKING_LEVEL_MAX = 99;

    // Last value given to the LED, and the graphics board kind.
    static uint8_t ucLed_;
    static int32_t slGraphic_board_;

    // Being explicit, it keeps a bare PROGRAM_KIND from silently turning into a whole object where
    // a backup is expected.
    explicit backup(PROGRAM_KIND program = kPROGRAM_GAME);
    ~backup();
    // Copying is barred because a copy would carry the same region handles and the same bStore_,
    // leaving two objects that both claim to have opened the one store.
    backup(const backup&) = delete;
    backup& operator=(const backup&) = delete;

    // ---- life cycle and records ----
    void init();
    void exec();
    void finish();
    void initializeArcadeBackup();
    void initializeArcadeBackup_eeprom();
    void initializeArcadeBackup_sram();
    int32_t clearEEPROM();
    int32_t clearSram();
    void setGameId_to_eeprom();
    bool isGameId_registered() const;
    // Writers: 0, or the first failure of their regions.
    int32_t updateBackup_eeprom_data();
    int32_t updateBackup_sram_data_all();
    int32_t updateBackup_sram_data_all_with_player();
    int32_t updateBackup_sram_data();
    int32_t updateBackup_sram_card_data();
    int32_t updateBackup_sram_card_data_type();
    int32_t updateBackup_sram_card_serial_id();
    int32_t updateBackup_sram_card_value_data();
    int32_t updateBackup_sram_tournament_singles();
    // Characters and names lie in regions apart from the scores. A changed ranking has to reach
    // all of them, or after a restart a score would stand beside another entry's name.
    int32_t updateBackup_sram_tournament_singles_player();
    int32_t updateBackup_sram_tournament_singles_name();
    int32_t updateBackup_sram_tournament_doubles();
    int32_t updateBackup_sram_tournament_doubles_player();
    int32_t updateBackup_sram_tournament_doubles_name();
    int32_t updateBackup_sram_challenge_mission_result();
    // The ring's position and count are stored apart from the results. A new result needs all
    // three written; with the results alone, the stored position and count would still describe
    // the ring as it was before.
    int32_t updateBackup_sram_challenge_mission_result_index();
    int32_t updateBackup_sram_challenge_mission_result_num();
    int32_t updateBackup_sram_challenge_total_result();
    int32_t updateBackup_sram_challenge_total_result_index();

    // ---- operator settings ----
    bool isAdvertise_sound() const;
    void setAdvertise_sound(bool on);
    bool isEvent() const;
    void setEvent(bool on);
    // 0 in use, -1 off, -2 out of service.
    int32_t getCard_rw_1p_use() const;
    void setCard_rw_1p_use(int32_t use);
    // Only 0 means in use. Both other codes are non-zero, so a plain truth test on the value picks
    // out the readers that are not in use.
    int32_t getCard_rw_2p_use() const;
    void setCard_rw_2p_use(int32_t use);
    bool isMph() const;
    void setMph(bool mph);
    bool isDoubles() const;
    void setDoubles(bool on);
    int32_t getDifficulty() const;
    void setDifficulty(int32_t difficulty);
    int32_t getMatch_cpu() const;
    void setMatch_cpu(int32_t games);
    int32_t getMatch_vs() const;
    void setMatch_vs(int32_t games);
    int32_t getMatch_doubles() const;
    void setMatch_doubles(int32_t games);
    int32_t getTiebreak() const;
    void setTiebreak(int32_t tiebreak);
    int32_t getServer() const;
    void setServer(int32_t server);
    int32_t getDeuce() const;
    void setDeuce(int32_t deuce);
    int32_t getClose_setting_everyday() const;
    void setClose_setting_everyday(int32_t kind);
    // The close-time code of a day (0 Sunday), -1 while closing is off.
    int32_t getClose_setting_time(int32_t day) const;
    // Returns the close setting kind.
    int32_t setClose_setting_time(int32_t code, int32_t day);
    // Hours 0 to 5 come as 24 to 29 of the day before.
    void getNowDate(int32_t& hour, int32_t& minute, int32_t& weekday) const;
    // Close times run past midnight on the same scale as getNowDate, so the two can be compared
    // directly. Tuesday 01:30 comes from getNowDate as 25:30 of Monday, and close code 26 is 19 +
    // 26 / 4 = 25 hours and 26 % 4 * 15 = 30 minutes, also 25:30.
    void getClose_time(int32_t& hour, int32_t& minute, int32_t weekday, int32_t lead) const;
    bool isClose_setting_time() const;
    bool isClose_setting_time_warning() const;

    // ---- bookkeeping ----
    uint32_t getCoin(int32_t chute) const;
    void addCoin(int32_t chute);
    void setCoin(int32_t chute, uint32_t value);
    uint32_t getTotal_coin() const;
    void addTotal_coin();
    void setTotal_coin(uint32_t value);
    uint32_t getCredit() const;
    void addCredit();
    void setCredit(uint32_t value);
    uint32_t getService_credit() const;
    void addService_credit();
    void setService_credit(uint32_t value);
    uint32_t getTotal_credit() const;
    void addTotal_credit();
    void setTotal_credit(uint32_t value);
    uint32_t getCoin_today(int32_t chute) const;
    uint32_t getTotal_coin_today() const;
    uint32_t getCredit_today() const;
    uint32_t getService_credit_today() const;
    uint32_t getTotal_credit_today() const;
    // Day d (0 the day before the current one, up to 18).
    uint32_t getCoin_old(int32_t chute, int32_t day) const;
    uint32_t getTotal_coin_old(int32_t day) const;
    uint32_t getCredit_old(int32_t day) const;
    uint32_t getService_credit_old(int32_t day) const;
    uint32_t getTotal_credit_old(int32_t day) const;
    void updateCredit();

    uint32_t getNum_of_play() const;
    void addNum_of_play();
    void addNum_of_play_buf(int32_t side);
    void updateNum_of_play_buf(int32_t side);
    uint32_t getCard_play(int32_t side) const;
    void addCard_play(int32_t side);
    void addCard_play_buf(int32_t side);
    void updateCard_play_buf(int32_t side);
    uint32_t getNew_card() const;
    void addNew_card();
    void addNew_card_buf(int32_t side);
    void updateNew_card_buf(int32_t side);
    uint32_t getPulling_card_out() const;
    void addPulling_card_out();
    void addPulling_card_out_buf(int32_t side);
    void updatePulling_card_out_buf(int32_t side);
    uint32_t getTotal_time() const;
    void addTotal_time();
    uint32_t getTotal_play_time() const;
    void addTotal_play_time();
    void addTotal_play_time_buf();
    void updateTotal_play_time_buf();
    uint32_t getTotal_play_time_player(int32_t side) const;
    void addTotal_play_time_player(int32_t side);
    uint32_t getAi_play_time() const;
    void addAi_play_time();
    void addAi_play_time_buf(int32_t side);
    // The one pending figure with a getter of its own; the others can be read through
    // readLong_sram_buf.
    uint32_t getAi_play_time_buf(int32_t side) const;
    void updateAi_play_time_buf(int32_t side);
    uint32_t getVs_play_time() const;
    void addVs_play_time();
    // Takes no side, unlike the pending AI play time: a versus match gives one figure for the
    // cabinet, so callers must not call it once for each player.
    void addVs_play_time_buf();
    void updateVs_play_time_buf();
    uint32_t getDoubles_play_time() const;
    void addDoubles_play_time();
    void addDoubles_play_time_buf();
    void updateDoubles_play_time_buf();
    uint32_t getLongest_play_time() const;
    void setLongest_play_time(uint32_t seconds);
    uint32_t getShortest_play_time() const;
    void setShortest_play_time(uint32_t seconds);
    uint32_t getPlay_time_zone(uint32_t zone) const;
    void addPlay_time_zone(uint32_t zone);
    uint32_t getTournament_mode_play_count() const;
    void addTournament_mode_play_count();
    void addTournament_mode_play_count_buf(int32_t side);
    void updateTournament_mode_play_count_buf(int32_t side);
    uint32_t getChallenge_mode_play_count() const;
    void addChallenge_mode_play_count();
    void addChallenge_mode_play_count_buf(int32_t side);
    void updateChallenge_mode_play_count_buf(int32_t side);
    uint32_t getVs_mode_play_count() const;
    void addVs_mode_play_count();
    void addVs_mode_play_count_buf();
    void updateVs_mode_play_count_buf();
    uint32_t getDoubles_mode_play_count() const;
    void addDoubles_mode_play_count();
    void addDoubles_mode_play_count_buf();
    void updateDoubles_mode_play_count_buf();
    uint32_t getSelect_player(int32_t character) const;
    void addSelect_player(int32_t character);
    // The character is named here but not in updateSelect_player_buf, which is given only the
    // side. Which character was counted therefore has to be held in the pending state until then.
    void addSelect_player_buf(int32_t side, int32_t character);
    void updateSelect_player_buf(int32_t side);
    uint32_t getVs_win_player(int32_t character) const;
    void addVs_win_player(int32_t character);
    void addVs_win_player_buf(int32_t side, int32_t character);
    void updateVs_win_player_buf(int32_t side);
    uint32_t getVs_lose_player(int32_t character) const;
    void addVs_lose_player(int32_t character);
    void addVs_lose_player_buf(int32_t side, int32_t character);
    void updateVs_lose_player_buf(int32_t side);
    uint32_t getKing_level() const;
    void addKing_level();

    // Raw access to the bookkeeping and to a side's pending counters; an
    // offset whose four bytes do not fit reads 0 and writes nothing.
    uint32_t readLong_sram(uint32_t offset) const;
    // With 981 bytes, offset 977 is the last one accepted and 978 is ignored. As a refused read
    // gives 0, a zero from the reader does not prove that the offset was good.
    void writeLong_sram(uint32_t offset, uint32_t value);
    uint32_t readLong_sram_buf(int32_t side, uint32_t offset) const;
    void writeLong_sram_buf(int32_t side, uint32_t offset, uint32_t value);
    void clearSram_buf(int32_t side);
    static int32_t getPlayer(int32_t side);

    int32_t updateBackup_player_buf(int32_t side);
    int32_t updateBackup_player_common_every_buf();
    void updateBackup_player_common_finish_buf();

    void startTotal_play_time();
    void startAi_play_time();
    void startVs_play_time();
    void startDoubles_play_time();
    void updateTotal_play_time();
    // There is one ai_ timer and startAi_play_time takes no side, so the side given here can only
    // select where the time is credited, not which clock is read.
    void updateAi_play_time(int32_t side);
    void updateVs_play_time();
    void updateDoubles_play_time();
    void startPlay_time(int32_t side);
    // Each side has its own start and time in aPlay_start_ and aPlay_time_, so one side can start
    // without disturbing the other. Both are zero until startPlay_time, which has to come first.
    void updatePlay_time(int32_t side);
    uint32_t getPlay_time(int32_t side) const;
    void setPlay_time(int32_t side);

    void initRun_time();
    void updateRun_time();
    uint32_t getRun_time() const;
    void setTime_stamp();

    // ---- rankings ----
    uint32_t getTournament_singles_rank(uint32_t score) const;
    // No place is passed in: it has to follow from the score, so callers cannot put an entry at a
    // place of their choice.
    void setTournament_singles(uint32_t score, uint8_t character, const char* name);
    // The place's score; character and a NUL-terminated 32-byte name when asked.
    uint32_t getTournament_singles(uint32_t place, uint8_t* character, char* name) const;
    void setTournament_singles_default();
    bool isTournament_singles_nodata() const;
    uint32_t getTournament_doubles_rank(uint32_t score) const;
    void setTournament_doubles(uint32_t score, uint8_t character1, uint8_t character2, const char* name1,
                               const char* name2);
    // Both names are full 32-byte outputs, so a caller asking for the two of them needs two
    // separate buffers.
    uint32_t getTournament_doubles(uint32_t place, uint8_t* character1, uint8_t* character2, char* name1,
                                   char* name2) const;
    void setTournament_doubles_default();
    bool isTournament_doubles_nodata() const;
    uint32_t readLong_sram_tournament_singles(uint32_t place) const;
    void writeLong_sram_tournament_singles(uint32_t place, uint32_t score);
    uint32_t readLong_sram_tournament_doubles(uint32_t place) const;
    void writeLong_sram_tournament_doubles(uint32_t place, uint32_t score);

    // ---- challenge results ----
    void setChallenge_mission_result(int32_t category, int32_t mission, uint32_t result);
    // A mission's count tells how many of its 100 entries are real. With none there is nothing to
    // divide by, which is why the caller supplies a fallback.
    uint32_t getChallenge_mission_result_average(int32_t category, int32_t mission, uint32_t fallback) const;
    // Records a total result; its place among the last 100 (0 best).
    uint32_t getChallenge_total_result_rank(uint32_t result);
    uint32_t readLong_sram_challenge_mission_result(int32_t category, int32_t mission, uint32_t index) const;
    void writeLong_sram_challenge_mission_result(int32_t category, int32_t mission, uint32_t index, uint32_t value);
    uint32_t readLong_sram_challenge_total_result(uint32_t index) const;
    void writeLong_sram_challenge_total_result(uint32_t index, uint32_t value);

    // ---- card store (slots clamped to 0-19, groups to 0-3) ----
    void getBackup_card_data(int32_t slot, uint8_t* buffer) const;
    // Clamping means a bad slot still hits a real card: slot 25 overwrites slot 19 and slot -1
    // overwrites slot 0. Check the number before calling. The buffer comes without a length, while
    // a slot is kCARD_SIZE bytes.
    void setBackup_card_data(int32_t slot, const uint8_t* buffer);
    uint8_t getBackup_card_data_type(int32_t slot) const;
    void setBackup_card_card_data_type(int32_t slot, uint8_t type);
    uint32_t getBackup_card_serial_id(int32_t slot) const;
    void setBackup_card_serial_id(int32_t slot, uint32_t serial);
    uint32_t getBackup_card_value_data(int32_t slot) const;
    void setBackup_card_value_data(int32_t slot, uint32_t value);
    int32_t getBackup_card_currentID(int32_t group) const;
    // Takes the group but no slot, so the new current slot is chosen inside and not by the caller.
    void setBackup_card_currentID(int32_t group);

    // ---- cabinet helpers ----
    static void setLed(uint8_t value);
    static uint8_t getDipsw();
    static const char* getMainBDSerialID();
    static const char* getBaseBDSerialID();
    static uint8_t getRegion();
    // 0 for the 6800 GT, 1 for the 7800, -1 for anything else or no answer.
    static int32_t grabGraphic_board();
    static int32_t getGraphic_board();

    // The RAM copies of the SRAM regions, in the order they are stored.
    struct Sram {
        // Like all members of Sram this is made of bytes, so the struct has no padding and its
        // size is exactly the sum of its parts, 74130. A uint32_t member would bring in alignment
        // and the host's byte order.
        uint8_t book[kBOOKKEEPING_SIZE];
        uint8_t card[kCARD_NUM][kCARD_SIZE];
        // Slot s has its type at byte s and group g its current slot at byte 20 + g, so group 3
        // uses byte 23, the last.
        uint8_t cardType[kCARD_NUM + kCARD_GROUP_NUM];   // types, then each group's current slot
        uint8_t cardSerial[kCARD_NUM][4];
        uint8_t cardValue[kCARD_NUM][4];
        // The three singles arrays run in parallel: one index names the same entry in each, so
        // entries must be moved in all three together. The doubles arrays work alike, with two
        // characters and two names for each score.
        uint8_t singlesScore[kRANK_NUM][4];
        uint8_t singlesCharacter[kRANK_NUM];
        uint8_t singlesName[kRANK_NUM][kNAME_SIZE];
        uint8_t doublesScore[kRANK_NUM][4];
        uint8_t doublesCharacter[kRANK_NUM][2];
        uint8_t doublesName[kRANK_NUM][2][kNAME_SIZE];
        uint8_t result[kCHALLENGE_CATEGORY_NUM][kCHALLENGE_MISSION_NUM][kRESULT_NUM][4];
        uint8_t resultIndex[kCHALLENGE_CATEGORY_NUM][kCHALLENGE_MISSION_NUM];
        uint8_t resultNum[kCHALLENGE_CATEGORY_NUM][kCHALLENGE_MISSION_NUM];
        uint8_t total[kRESULT_NUM][4];
        // This ring stores no count of its filled entries, whereas each mission ring has one in
        // resultNum.
        uint8_t totalIndex[1];
    };

private:
    struct Timer {
        uint32_t ulStart;
        uint32_t ulCounted;
    };

    uint32_t get(uint32_t offset) const;
    void add(uint32_t offset);
    void addBuf(int32_t side, uint32_t offset);
    void commit(int32_t side, uint32_t offset);
    // A kind stands for a group of regions. There are 16 of them by the arrays in DamagedRegions,
    // as many as Sram has members.
    int32_t writeKind(uint32_t kind);
    // Can be const although it changes the timer, since the timer comes in by reference and not
    // through this object.
    uint32_t updateTimer(Timer& timer) const;
    int32_t closeCode(int32_t weekday) const;
    bool isClosed(int32_t lead) const;
    uint32_t ringIndex(uint32_t category, uint32_t mission) const;
    uint32_t ringCount(uint32_t category, uint32_t mission) const;
    void resetSram();
    // Regions whose copies both failed their check at start-up, by kind.
    struct DamagedRegions {
        bool region[kSRAM_REGION_NUM] = {};
        uint32_t count[16] = {};
        int32_t result[16] = {};
        void add(uint32_t kind, uint32_t index, int32_t r);
    };
    // Takes the list of damaged regions so that the others can keep their contents; resetSram has
    // no such list to go by.
    void resetDamaged(const DamagedRegions& damaged);

    PROGRAM_KIND program_;
    bool bStore_ = false;   // this object opened the store
    bool bBlank_ = false;
    uint32_t ulEepromHandle_;
    uint32_t aSramHandle_[kSRAM_REGION_NUM];
    uint8_t aEeprom_[kEEPROM_SIZE] = {};
    Sram sram_ = {};
    // The same size as sram_.book, so one offset names the same counter in both. That is why
    // addBuf and commit need only a side beside the offset.
    uint8_t aPending_[2][kBOOKKEEPING_SIZE] = {};

    uint32_t ulRun_time_ = 0;
    // At 32 bits a microsecond count wraps after about 71 minutes, so readings must lie closer
    // together than that for their unsigned difference to hold.
    uint32_t ulLast_us_ = 0;
    uint32_t ulRemainder_us_ = 0;
    Timer total_ = {}, ai_ = {}, vs_ = {}, doubles_ = {};
    uint32_t aPlay_start_[2] = {};
    uint32_t aPlay_time_[2] = {};
};
