/*
 * Plays sound cues from a fixed set of cue sheets and brings those sheets in from disk. The
 * soundload task queues the files, hands each finished block to the root sound object and polls
 * until every sheet reports loaded. CriAu owns the kit's sheet and player handles; play starts a
 * cue on a numbered player, and exec, run once per frame, ages, fades and frees the caller's
 * slots. Slot i always belongs to player i, so slot arrays must hold kCUE_PLAYERS entries. The
 * sheet number ties everything together: it indexes the file names, the cue names, the cue counts,
 * the handles and the load bits.
 */
#include "game/sound/CriAu.h"

#include <cmath>

#include "game/core/Tennis.h"
#include "game/sound/Sound.h"
#include "sceneframe/AdxSetup.h"
#include "sceneframe/Loader.h"

// Joins adjacent string literals at compile time, so the argument must itself be a literal.
#define SHEET_PATH(name) "./resource/sound/SE/CriAu/" name ".csb"

// The position is the sheet number that callers pass to play, so new sheets belong at the end, and
// the name and count tables below must follow the same order.
const char* const g_filename[kCUE_SHEETS] = {
    SHEET_PATH("SyStem"),      SHEET_PATH("Shot"),        SHEET_PATH("Voice"),          SHEET_PATH("kansei"),
    SHEET_PATH("Foot"),        SHEET_PATH("Voice_Score"), SHEET_PATH("Voice_challenge"), SHEET_PATH("SYSTEM_02"),
    SHEET_PATH("Shot_02"),     SHEET_PATH("SYSTEM_03"),   SHEET_PATH("Shot_Voice2"),    SHEET_PATH("Shot_test01"),
    SHEET_PATH("kansei_02"),   SHEET_PATH("playDemo"),
};

#undef SHEET_PATH

namespace {

// Sheet 0, "SyStem".
const char* const g_strSe_name_SYSTEM[21] = {
    "Sel_01", "Sel_02", "Sel_03", "Sel_04", "Sel_05", "Sel_052", "Sel_06", "Sel_062", "Sel_07", "Sel_072",
    "Sel_08", "Sel_082", "Sel_09", "Sel_092", "Sel_n01", "Sel_n02", "Sel_n03", "Sel_n04", "Sel_n05",
    "Sel_n06", "SE_regi_start01",
};

// Sheet 1, "Shot".
const char* const g_strSe_name_Shot[31] = {
    "Shot_01", "Shot_02", "Shot_03", "Shot_04", "Shot_05", "Shot_06", "Shot_07", "Shot_08", "Shot_09",
    "Shot_10", "shot11", "Bounce_01", "Bounce_02", "Bounce_03", "SND_SHOT_TOPSPIN_M", "SND_SHOT_TOPSPIN_L",
    "SND_SHOT_TOPSPIN_S", "SND_SHOT_FLAT_L", "SND_SHOT_FLAT_S", "SND_SHOT_SLICE_L", "SND_SHOT_SLICE_S",
    "net_01", "net_02", "net_03", "fens_01", "Bounce_04", "SND_SHOT_DROP", "SND_SHOT_TOPSPIN_L_02",
    "SND_SHOT_VOLLEY_L", "SND_SHOT_VOLLEY_S", "fens_02",
};

// Sheet 2, "Voice".
const char* const g_strSe_name_Voice[48] = {
    "03_line_fault", "04_line_out", "05_line_let", "06_first_service", "07_l_first_service",
    "08_second_service", "09_l_second_service", "010_name01", "011_name02", "012_name03", "013_name04",
    "014_name05", "015_name06", "016_name07", "017_name08", "018_name09", "019_name10", "020_name11",
    "021_name12", "022_name13", "023_name14", "024_name15", "025_name16", "026_name17", "027_name18",
    "028_name19", "029_name20", "030_name21", "031_name22", "032_name23", "033_name24", "plus_name25",
    "034_score_0-15", "035_score_0-30", "036_score_0-40", "037_score_15-0", "038_score_15-30",
    "039_score_15-40", "040_score_15-all", "041_score_30-0", "042_score_30-15", "043_score_30-40",
    "044_score_30-all", "045_score_40-0", "046_score_40-15", "047_score_40-30", "048_score_40-all",
    "049_score_deuce",
};

// Sheet 3, "kansei".
const char* const g_strSe_name_kansei[21] = {
    "kansei_01", "kansei_02", "kansei_03", "kansei_04", "kansei_05", "kansei_06", "kansei_07", "kansei_08",
    "kansei_09", "kansei_10", "kansei_11", "kansei_12", "kansei_S01", "kansei_S02", "kansei_S03",
    "kansei_S04", "kansei_S05", "zawazawa_01", "zawazawa_02", "kansei_13", "kansei_14",
};

// Sheet 4, "Foot".
const char* const g_strSe_name_Foot[22] = {
    "Stop_hard_m01", "Foot_h01", "Foot_h02", "Foot_h03", "Foot_h04", "Foot_h05", "Foot01", "Foot02", "Foot03",
    "Foot04", "Foot05", "Foot06", "Foot07", "Foot08", "Foot09", "Foot10", "Foot11aif", "Foot12", "foot_AS01",
    "Foot_AS02", "Foot_AS03", "Foot_AS04",
};

// Sheet 5, "Voice_Score".
const char* const g_strSe_name_Voice_Score[141] = {
    "050_advantage01", "051_advantage02", "052_advantage03", "053_advantage04", "054_advantage05",
    "055_advantage06", "056_advantage07", "057_advantage08", "058_advantage09", "059_advantage10",
    "060_advantage11", "061_advantage12", "062_advantage13", "063_advantage14", "064_advantage15",
    "065_advantage16", "066_advantage17", "067_advantage18", "068_advantage19", "069_advantage20",
    "070_advantage21", "071_advantage22", "072_advantage23", "073_advantage24", "074_advantage25",
    "075_advantage26", "076_advantage27", "077_game01", "078_game02", "079_game03", "080_game04",
    "081_game05", "082_game06", "083_game07", "084_game08", "085_game09", "086_game10", "087_game11",
    "088_game12", "089_game13", "090_game14", "091_game15", "092_game16", "093_game17", "094_game18",
    "095_game19", "096_game20", "097_game21", "098_game22", "099_game23", "100_game24", "101_game25",
    "102_gameset01", "103_gameset02", "104_gameset03", "105_gameset04", "106_gameset05", "107_gameset06",
    "108_gameset07", "109_gameset08", "110_gameset09", "111_gameset10", "112_gameset11", "113_gameset12",
    "114_gameset13", "115_gameset14", "116_gameset15", "117_gameset16", "118_gameset17", "119_gameset18",
    "120_gameset19", "121_gameset20", "122_gameset21", "123_gameset22", "124_gameset23", "125_gameset24",
    "126_gameset25", "127_toserve01", "128_toserve02", "129_toserve03", "130_toserve04", "131_toserve05",
    "132_toserve06", "133_toserve07", "134_toserve08", "135_toserve09", "136_toserve10", "137_toserve11",
    "138_toserve12", "139_toserve13", "140_toserve14", "141_toserve15", "142_toserve16", "143_toserve17",
    "144_toserve18", "145_toserve19", "146_toserve20", "147_toserve21", "148_toserve22", "149_toserve23",
    "150_toserve24", "151_toserve25", "152_gamesto", "153_tiebreak", "154_time", "155_game", "156_to",
    "157_score_00a", "158_score_01a", "159_score_02a", "160_score_03a", "161_score_04a", "162_score_05a",
    "163_score_06a", "164_score_07a", "165_score_08a", "166_score_09a", "167_score_10a", "168_score_11a",
    "169_score_12a", "170_score_00b", "171_score_01b", "172_score_02b", "173_score_03b", "174_score_04b",
    "175_score_05b", "176_score_06b", "177_score_07b", "178_score_08b", "179_score_09b", "180_score_10b",
    "181_score_11b", "182_score_12b", "03_line_fault_02", "04_line_out_02", "05_line_let_02", "05_line_net",
    "DUKE_01", "DUKE_02", "DUKE_03", "Duke_04",
};

// Sheet 6, "Voice_challenge".
const char* const g_strSe_name_Voice_challenge[29] = {
    "183_cl_start", "184_cs_select", "185_cl_good", "186_cl_cool", "187_cl_great", "188_cl_excellent",
    "189_cl_perfect", "190_cl_too_bad", "191_cl_congratulation", "192_cl_success", "193_cl_hurry_up",
    "194_cl_failed", "195_cl_time_up", "196_cl_ok", "197_cl_no", "198_cl_e_class", "199_cl_d_class",
    "200_cl_c_class", "201_cl_b_class", "202_cl_a_class", "203_cl_s_class", "204_cl_ss_class",
    "205_cl_sss_class", "206_cl_1st", "207_cl_2nd", "208_cl_3rd", "209_cl_4th", "210_cl_5th", "211_cl_final",
};

// Sheet 7, "SYSTEM_02".
const char* const g_strSe_name_SYSTEM_02[31] = {
    "btncancel_01", "btnno_01", "btnok_01", "btnok_02", "btnon_01", "btnon_02", "btnon_03", "cardok_01",
    "cardok_02", "cntdown_01", "coin_01", "coin_02", "credit_01", "credit_02", "credit_02b", "cursormove_01",
    "cursormove_02aif", "cursormove_03", "error_01", "itemget_01", "itemget_02", "windowpop_01",
    "windowpop_02", "sys_05", "sys_08", "sys_22", "sys_25", "sys_26", "sys_28", "fanfare_01m", "fanfare_01",
};

// Sheet 8, "Shot_02".
const char* const g_strSe_name_Shot_02[35] = {
    "Bounce_01", "Bounce02", "Bounce03", "Bounce04", "Bounce05", "Shot01", "Shot_02", "shot02", "shot03",
    "shot04", "shot06", "shot07", "shot08", "shot09", "shot10", "shot12", "shot20", "shot21", "shot11",
    "shot13", "shot22", "sensor03", "sensor_Net", "EX_Bounce_01", "EX_Bounce_02", "EX_Bounce_03",
    "EX_Bounce_04", "Ex_Shot_01", "Ex_Shot_02", "Ex_Shot_03", "Ex_Shot_04", "", "Ex_Shot_06", "Ex_Shot_07",
    "Ex_Shot_08",
};

// Sheet 9, "SYSTEM_03".
const char* const g_strSe_name_SYSTEM_03[35] = {
    "SE_CoinIn00", "SE_CoinIn01", "SE_Start_01", "SE_Sel_Open01", "SE_Sel_pl_01", "SE_Sel_Kettei01",
    "SE_Sel_Window01", "SE_Sel_btnon_01", "SE_Sel_Moji01", "SE_btn_mjok02", "SE_Sel_Moji02", "SE_Sel_Cos_01",
    "SE_Kettei01", "SE_Congrat_01", "SE_stile_Sel01", "SE_Sel_Tournament01", "SE_Sel08", "SE_Mode_Sel01",
    "SE_Sel_Cointos01", "SE_Kettei_serve01", "SE_Kettei_Place01", "SE_pl_set_01", "C_01", "C_02", "C_03",
    "C_04", "C_05", "C_06", "C_07", "clear01", "CHALLENGE_NG01", "SPT_MODE_SEL_01", "Score_01", "Score_02",
    "SE_card_in_01",
};

// Sheet 10, "Shot_Voice2".
const char* const g_strSe_name_Shot_Voice2[36] = {
    "OBL_Shot01", "OBL_Shot02", "OBL_Shot03", "STL_Shot01", "STL_Shot02", "STL_Shot03", "WSK_Shot01",
    "WSK_Shot02", "WSK_Shot03", "VNL_Shot01", "VNL_Shot02", "VNL_Shot03", "CLV_Shot01", "CLV_Shot02",
    "CLV_Shot03", "BRM_Shot01", "BRM_Shot02", "BRM_Shot03", "PRK_Shot01", "PRK_Shot02", "PRK_Shot03",
    "GLF_Shot01", "GLF_Shot02", "GLF_Shot03", "JVN_Shot01", "JVN_Shot02", "JVN_Shot03", "MRV_Shot01",
    "MRV_Shot02", "MRV_Shot03", "TSK_Shot01", "TSK_Shot02", "TSK_Shot03", "KBK_Shot01", "KBK_Shot02",
    "KBK_Shot03",
};

// Sheet 11, "Shot_test01".
const char* const g_strSe_name_Shot_test01[10] = {
    "SND_SHOT_DROP", "SND_SHOT_FLAT_L", "SND_SHOT_FLAT_S", "SND_SHOT_SLICE_L", "SND_SHOT_SLICE_S",
    "SND_SHOT_TOPSPIN_L", "SND_SHOT_TOPSPIN_M", "SND_SHOT_TOPSPIN_S", "SND_SHOT_VOLLEY_L",
    "SND_SHOT_VOLLEY_S",
};

// Sheet 12, "kansei_02".
const char* const g_strSe_name_kansei_02[12] = {
    "kansei_N01", "kansei_N02", "kansei_N03", "kansei_N04", "kansei_N05", "kansei_N06", "kansei_N07",
    "kansei_S01", "kansei_S02", "kansei_S03", "kansei_S04", "hakushu_01",
};

// Sheet 13, "playDemo".
const char* const g_strSe_name_playDemo[9] = {
    "Window_On", "Window_Off", "Button_on", "Button_off", "Spot_on", "Spot_off", "stick_on", "stick_off",
    "VORN_rogo",
};

}  // namespace

// Going through pointers loses the length of each table, so check an index with isCueInSheet
// before using it here.
const char* const* const g_strSe_name[kCUE_SHEETS] = {
    g_strSe_name_SYSTEM,    g_strSe_name_Shot,      g_strSe_name_Voice,           g_strSe_name_kansei,
    g_strSe_name_Foot,      g_strSe_name_Voice_Score, g_strSe_name_Voice_challenge, g_strSe_name_SYSTEM_02,
    g_strSe_name_Shot_02,   g_strSe_name_SYSTEM_03, g_strSe_name_Shot_Voice2,     g_strSe_name_Shot_test01,
    g_strSe_name_kansei_02, g_strSe_name_playDemo,
};

// Works only on the arrays themselves; applied to an entry of g_strSe_name it would measure a
// pointer.
#define COUNT(table) static_cast<int32_t>(sizeof(table) / sizeof(table[0]))
// Holds the limit for each sheet's cue numbers: sheet 13 has 9 names, so its cues run from 0 to 8.
const int32_t g_seNameCount[kCUE_SHEETS] = {
    COUNT(g_strSe_name_SYSTEM),    COUNT(g_strSe_name_Shot),        COUNT(g_strSe_name_Voice),
    COUNT(g_strSe_name_kansei),    COUNT(g_strSe_name_Foot),        COUNT(g_strSe_name_Voice_Score),
    COUNT(g_strSe_name_Voice_challenge), COUNT(g_strSe_name_SYSTEM_02), COUNT(g_strSe_name_Shot_02),
    COUNT(g_strSe_name_SYSTEM_03), COUNT(g_strSe_name_Shot_Voice2), COUNT(g_strSe_name_Shot_test01),
    COUNT(g_strSe_name_kansei_02), COUNT(g_strSe_name_playDemo),
};
#undef COUNT

// Names the coin, credit and start cues that stopAll leaves playing: SE_CoinIn00, SE_CoinIn01 and
// SE_Start_01 on sheet 9, and coin_01 to credit_02b on sheet 7. The numbers are positions in the
// name tables, so inserting a name before them shifts the meaning.
bool isAlwaysAudibleCue(long sheet, long cue) {
    return (sheet == 9 && cue >= 0 && cue <= 2) || (sheet == 7 && cue >= 10 && cue <= 14);
}

// The sheet is checked first, so the count table is never read out of range. The value -1 that
// marks a free slot fails for sheet and cue alike.
bool isCueInSheet(long sheet, long cue) {
    return sheet >= 0 && sheet < kCUE_SHEETS && cue >= 0 && cue < g_seNameCount[sheet];
}

namespace {

// Either a cue of -1 or a negative age makes exec skip the slot; both are set, and the fade is
// cleared so that it cannot carry over. The volume is left as it was.
void freeSlot(SeBuf& slot) {
    slot.sheet = -1;
    slot.cue = -1;
    slot.age = -1;
    slot.fading = 0;
    slot.fadeCounter = -1;
}

}  // namespace

// ---- CriAu ----

CriAu::CriAu() : sheets_(new CriAuCueSheet[kCUE_SHEETS]()), players_(new CriAuPlayer[kCUE_PLAYERS]()) {}

// The handles live in the two arrays, so the kit objects must be destroyed before the arrays are
// deleted.
CriAu::~CriAu() {
    finish();
    delete[] sheets_;
    delete[] players_;
}

// Messages from the kit are dropped. A sheet that fails to load is noticed through its load status
// instead, which soundload polls.
void CriAu::errorCallback(void*, const char*) {}
void CriAu::warningCallback(void*, const char*) {}

// Creates only the handles that are still null, so a repeated call keeps the existing ones and
// fills the gaps. A handle may stay null if creation fails, which is why the other methods check
// before use.
void CriAu::init() {
    criAu_SetErrorCallback(&CriAu::errorCallback, nullptr);
    criAu_SetWarningCallback(&CriAu::warningCallback, nullptr);
    for (int i = 0; i < kCUE_SHEETS; ++i)
        if (sheets_[i] == nullptr) sheets_[i] = criAuCueSheet_Create(nullptr, 0);
    for (int i = 0; i < kCUE_PLAYERS; ++i)
        if (players_[i] == nullptr) players_[i] = criAuPlayer_Create(nullptr, 0);
}

// Players are destroyed before the sheets they may still be playing from. Each entry is nulled, so
// the destructor can call this again after an explicit finish, and init can build everything anew.
void CriAu::finish() {
    for (int i = 0; i < kCUE_PLAYERS; ++i) {
        if (players_[i] != nullptr) criAuPlayer_Destroy(players_[i]);
        players_[i] = nullptr;
    }
    for (int i = 0; i < kCUE_SHEETS; ++i) {
        if (sheets_[i] != nullptr) criAuCueSheet_Destroy(sheets_[i]);
        sheets_[i] = nullptr;
    }
}

// Turns a number out of range into null, so play needs one test for both a bad number and a player
// that was not created.
CriAuPlayer CriAu::playerAt(long player) const {
    return player >= 0 && player < kCUE_PLAYERS ? players_[player] : nullptr;
}

// Takes a sheet already read into memory. The caller keeps the block: soundload lets go of it only
// after the sheet reports that it is loaded.
void CriAu::setCueSheet(long sheet, void* data, unsigned long size) {
    if (sheet < 0 || sheet >= kCUE_SHEETS || sheets_[sheet] == nullptr) return;
    // The kit takes a 32-bit size; a larger block cannot be a sheet.
    if (size > 0xFFFFFFFFul) return;
    criAuCueSheet_LoadFromMemory(sheets_[sheet], data, static_cast<uint32_t>(size));
}

long CriAu::getCueSheetLoadStatus(long sheet) {
    // An unknown or uncreated sheet counts as empty and not as an error, so soundload does not
    // blame the file for it.
    if (sheet < 0 || sheet >= kCUE_SHEETS || sheets_[sheet] == nullptr) return CRIAU_CUESHEET_STATUS_EMPTY;
    return criAuCueSheet_GetLoadStatus(sheets_[sheet]);
}

void CriAu::play(long player, CriAuPlyOutputParameter_Obj& levels, float volume, unsigned long sheet,
                 unsigned long cue) {
    CriAuPlayer p = playerAt(player);
    // The casts to signed turn a negative number passed as unsigned back into a negative one,
    // which the range check then refuses. Nothing changes on the player in that case, and a cue
    // already playing goes on.
    if (p == nullptr || !isCueInSheet(static_cast<long>(sheet), static_cast<long>(cue))) return;
    // Levels and volume are set before the start, so the new cue does not begin with those of the
    // player's previous one.
    criAuPlayer_SetOutputParameter(p, &levels);
    criAuPlayer_SetVolume(p, volume);
    const int32_t status = criAuPlayer_GetStatus(p);
    // A player handles one cue at a time here: whatever is still active on it is cut off and
    // replaced.
    if (status != CRIAU_PLAYER_STATUS_STOP && status != CRIAU_PLAYER_STATUS_PLAYEND) criAuPlayer_Stop(p);
    criAuPlayer_Play(p, sheets_[sheet], static_cast<uint32_t>(cue));
}

// Runs in two passes. The first frees the slots whose player has finished and ages the rest; the
// second moves the fades on, and so does not touch a slot just freed.
void CriAu::exec(SeBuf* slots) {
    if (slots == nullptr) return;
    for (int i = 0; i < kCUE_PLAYERS; ++i) {
        SeBuf& slot = slots[i];
        if (slot.cue == -1 || slot.age < 0) continue;
        // A missing player counts as stopped, so its slot is freed instead of staying taken for
        // good.
        const int32_t status = players_[i] != nullptr ? criAuPlayer_GetStatus(players_[i]) : CRIAU_PLAYER_STATUS_STOP;
        if (status == CRIAU_PLAYER_STATUS_PLAYEND || status == CRIAU_PLAYER_STATUS_STOP) {
            freeSlot(slot);
            continue;
        }
        // The age stops at its maximum, so a long loop cannot overflow it into the negative values
        // that mean a free slot.
        if (++slot.age > kAGE_MAX) slot.age = kAGE_MAX;
    }
    for (int i = 0; i < kCUE_PLAYERS; ++i) {
        SeBuf& slot = slots[i];
        if (slot.cue == -1 || slot.age < 0 || slot.fading == 0) continue;
        // The volume is a percentage and the fade follows a quarter sine. With volume 80, a full
        // counter gives 0.8, half of it gives 0.8 * sin(45 degrees), about 0.57, and zero gives
        // silence; the level drops slowly at first and faster towards the end.
        const float level = static_cast<float>(slot.volume) / 100.0f *
                            std::sin(static_cast<float>(slot.fadeCounter) / static_cast<float>(kFADE_FRAMES) *
                                     static_cast<float>(M_PI / 2.0));
        if (players_[i] != nullptr) criAuPlayer_SetVolume(players_[i], level);
        // The level is set before the counter goes down. A counter of 1 therefore plays its quiet
        // level, becomes 0 and falls through to the stop in the same call; a counter already at 0
        // or below stops at once.
        if (slot.fadeCounter > 0 && --slot.fadeCounter > 0) continue;
        freeSlot(slot);
        if (players_[i] != nullptr) criAuPlayer_Stop(players_[i]);
    }
}

// Stops the players but leaves the slots alone; the next exec finds those players stopped and
// frees them. Slots are read only to spare the coin, credit and start cues, so a player whose slot
// is free is stopped as well.
void CriAu::stopAll(SeBuf* slots) {
    if (slots == nullptr) return;
    for (int i = 0; i < kCUE_PLAYERS; ++i)
        if (!isAlwaysAudibleCue(slots[i].sheet, slots[i].cue) && players_[i] != nullptr) criAuPlayer_Stop(players_[i]);
}

// Only marks the slots; exec lowers the volume over kFADE_FRAMES calls and then stops the player.
// The cues are hakushu_01 on sheet 12 and zawazawa_01 and zawazawa_02 on sheet 3. A call during a
// fade sets the counter back to its full value.
void CriAu::stopVoice_audience(SeBuf* slots) {
    if (slots == nullptr) return;
    for (int i = 0; i < kCUE_PLAYERS; ++i) {
        const SeBuf& s = slots[i];
        if ((s.sheet == 12 && s.cue == 11) || (s.sheet == 3 && (s.cue == 17 || s.cue == 18))) {
            slots[i].fading = 1;
            slots[i].fadeCounter = kFADE_FRAMES;
        }
    }
}

// Cue 20 of sheet 0 is SE_regi_start01. It is cut without a fade, and exec frees its slot
// afterwards.
void CriAu::stopSe_dollar(SeBuf* slots) {
    if (slots == nullptr) return;
    for (int i = 0; i < kCUE_PLAYERS; ++i)
        if (slots[i].sheet == 0 && slots[i].cue == 20 && players_[i] != nullptr) criAuPlayer_Stop(players_[i]);
}

KScene::AdxSetup CriAu::createAdxSetup() { return KScene::AdxSetup(0x3000000, true, 16, 0x80000); }

// ---- soundload ----

namespace {

// One bit for each sheet: 14 sheets give 0x3FFF. The masks are 32 bits wide, which limits how many
// sheets this scheme can follow.
constexpr uint32_t kALL_SHEETS = (1u << kCUE_SHEETS) - 1;

// Looked up again on each call and not stored, since the root or its sound object may not exist
// yet when loading starts.
sound* rootSound() { return g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr; }

}  // namespace

soundload::soundload() = default;

soundload::~soundload() { finish(); }

// Clears both masks before queueing, so a second run hands over every sheet again. The cast only
// fits the loader's parameter type; the name table is constant and must not be written through it.
void soundload::init() {
    handed_ = 0;
    loaded_ = 0;
    if (KScene::Loader::instance_ != nullptr)
        KScene::Loader::instance_->add(const_cast<const char**>(g_filename), kCUE_SHEETS, true);
}

// Called repeatedly until it returns true. Each sheet goes from waiting to handed over to loaded,
// by at most one stage per call, and sheets advance independently, so a slow file does not hold up
// the others.
bool soundload::exec() {
    KScene::Loader* loader = KScene::Loader::instance_;
    sound* s = rootSound();
    for (int i = 0; i < kCUE_SHEETS; ++i) {
        const uint32_t bit = 1u << i;
        if ((handed_ & bit) == 0) {
            KScene::LoadItem* item = loader != nullptr ? loader->getFinishedItem(g_filename[i]) : nullptr;
            // Without a finished file or a sound object the bit stays clear, and the sheet is
            // tried again on the next call.
            if (item == nullptr || s == nullptr) continue;
            s->setCueSheet(i, item->getData(), item->getSize());
            handed_ |= bit;
        } else if ((loaded_ & bit) == 0) {
            if (s == nullptr) continue;
            if (s->criAu != nullptr && s->criAu->getCueSheetLoadStatus(i) == CRIAU_CUESHEET_STATUS_ERROR) {
                // The task stays open; the file is named once.
                // Without bytes the file is missing or its read failed, said elsewhere.
                const KScene::LoadItem* item = loader != nullptr ? loader->getFinishedItem(g_filename[i]) : nullptr;
                // Only a file that did deliver bytes is reported as damaged.
                if (item != nullptr && item->getSize() > 0)
                    KScene::Loader::reportFailure(g_filename[i], "not a cue sheet (damaged or truncated)");
            }
            if (!s->isCueSheetLoaded(i)) continue;
            // The loader's block is given up only now, because the kit was handed a pointer to
            // those bytes and may read them until the load is complete.
            if (loader != nullptr) loader->remove(g_filename[i]);
            loaded_ |= bit;
        }
    }
    return loaded_ == kALL_SHEETS;
}

// Withdraws every sheet by name, whether it is still queued, already finished, or removed earlier
// by exec. The destructor calls it too, so abandoning the task halfway leaves no requests behind.
void soundload::finish() {
    if (KScene::Loader::instance_ != nullptr)
        KScene::Loader::instance_->remove(const_cast<const char**>(g_filename), kCUE_SHEETS);
}
