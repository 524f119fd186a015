/*
 * Holds the officials' fixed data: default places, motion file layouts, motion records, motion
 * choices and model paths. A motion is known by one entry number, which indexes both the file
 * layout and the record table of its set, and the choice tables hold such numbers. Places are
 * found by stage, block and record. The lookups that depend on the running game read g_pTennis at
 * each call and fall back to fixed values without it.
 */
#include "game/court/OfficialTables.h"

#include "game/core/Tennis.h"
#include "game/court/Field.h"

namespace {
constexpr float kPI = 3.14159265f;
// Half of pi, not twice pi; the headings below are built from it and kPI4.
constexpr float kPI2 = kPI * 0.5f;
constexpr float kPI4 = kPI * 0.25f;
// Hiding is done by height alone: a y of -10 instead of the usual 0, with x and z still filled in.
constexpr float kHIDE = -10.0f;
// At this limit a half turn takes 36 frames.
constexpr float kAUTO_ROT = 0.08726646f;  // 5 degrees a frame
}  // namespace

// ---- default places ----

// Stage 0's blocks; SM and SP set the shadow of the end -1 (records 2-4, 12,
// 13) and end +1 (5-7, 14, 15) places.
#define OFFICIAL_POS_STAGE0_SINGLES(SM, SP)                                                               \
    {{{-79.0f, 20.0f, 0.0f}, kPI2, false},       {{52.5f, 0.0f, 3.0f}, -kPI2, false},                   \
     {{-41.2f, 0.0f, -185.0f}, 0.0f, SM},        {{0.0f, 0.0f, -185.0f}, 0.0f, SM},                     \
     {{41.2f, 0.0f, -185.0f}, 0.0f, SM},         {{-41.2f, 0.0f, 185.0f}, kPI, SP},                     \
     {{0.0f, 0.0f, 185.0f}, kPI, SP},            {{41.2f, 0.0f, 185.0f}, kPI, SP},                      \
     {{89.6f, 0.0f, -118.7f}, -1.2217305f, false}, {{89.0f, 0.0f, -65.0f}, -kPI2, false},               \
     {{89.6f, 0.0f, 118.7f}, -1.9198622f, false},  {{89.0f, 0.0f, 65.0f}, -kPI2, false},                \
     {{-100.0f, 0.0f, -175.0f}, kPI4, SM},       {{100.0f, 0.0f, -175.0f}, -kPI4, SM},                  \
     {{-100.0f, 0.0f, 175.0f}, -5.0f * kPI4, SP}, {{100.0f, 0.0f, 175.0f}, -3.0f * kPI4, SP},           \
     {{-67.5f, 0.0f, -12.5f}, kPI2, false},      {{67.5f, 0.0f, -12.5f}, -kPI2, false},                 \
     {{-67.5f, 0.0f, 12.5f}, kPI2, false},       {{67.5f, 0.0f, 12.5f}, -kPI2, false},                  \
     {{-41.2f, 0.0f, -10.0f}, -kPI2, false},     {{-41.2f, 0.0f, 10.0f}, -kPI2, false},                 \
     {{-75.0f, 0.0f, 25.0f}, kPI2, false},       {{-75.0f, 0.0f, -25.0f}, kPI2, false},                 \
     {{0.0f, 0.0f, 0.0f}, 0.0f, false},          {{0.0f, 0.0f, 0.0f}, 0.0f, false}}

// Keeps the record order of the singles block, because a record index must mean the same place in
// both. The outer side line places move from x 41.2 to 54.2, records 16 to 19 move from 67.5 to
// 75.5, and records 24 and 25, zero in singles, get places of their own.
#define OFFICIAL_POS_STAGE0_DOUBLES(SM, SP)                                                               \
    {{{-79.0f, 20.0f, 0.0f}, kPI2, false},       {{66.5f, 0.0f, 0.0f}, -kPI2, false},                   \
     {{-54.2f, 0.0f, -185.0f}, 0.0f, SM},        {{0.0f, 0.0f, -185.0f}, 0.0f, SM},                     \
     {{54.2f, 0.0f, -185.0f}, 0.0f, SM},         {{-54.2f, 0.0f, 185.0f}, kPI, SP},                     \
     {{0.0f, 0.0f, 185.0f}, kPI, SP},            {{54.2f, 0.0f, 185.0f}, kPI, SP},                      \
     {{89.6f, 0.0f, -118.7f}, -1.2217305f, false}, {{89.0f, 0.0f, -65.0f}, -kPI2, false},               \
     {{89.6f, 0.0f, 118.7f}, -1.9198622f, false},  {{89.0f, 0.0f, 65.0f}, -kPI2, false},                \
     {{-100.0f, 0.0f, -175.0f}, kPI4, SM},       {{100.0f, 0.0f, -175.0f}, -kPI4, SM},                  \
     {{-100.0f, 0.0f, 175.0f}, -5.0f * kPI4, SP}, {{100.0f, 0.0f, 175.0f}, -3.0f * kPI4, SP},           \
     {{-75.5f, 0.0f, -12.5f}, kPI2, false},      {{75.5f, 0.0f, -12.5f}, -kPI2, false},                 \
     {{-75.5f, 0.0f, 12.5f}, kPI2, false},       {{75.5f, 0.0f, 12.5f}, -kPI2, false},                  \
     {{-41.2f, 0.0f, -10.0f}, -kPI2, false},     {{-41.2f, 0.0f, 10.0f}, -kPI2, false},                 \
     {{-75.0f, 0.0f, 25.0f}, kPI2, false},       {{-75.0f, 0.0f, -25.0f}, kPI2, false},                 \
     {{-75.0f, 0.0f, 35.0f}, kPI2, false},       {{-75.0f, 0.0f, -35.0f}, kPI2, false}}

// The singles block must come first: the order here fixes what the block index means.
#define OFFICIAL_POS_STAGE0(SM, SP) {OFFICIAL_POS_STAGE0_SINGLES(SM, SP), OFFICIAL_POS_STAGE0_DOUBLES(SM, SP)}

namespace officialpos {

// Stages 0 to 7 expand the same macro, so a changed coordinate moves in all of them; just the two
// shadow flags differ. Headings turn from +z towards +x: record 12 at (-100, -175) with 45 degrees
// looks at the court's centre, and -5 * kPI4 for record 14 is the same as +135 degrees. In stage 8
// the shown row stands 6 apart, and records 20 to 25 keep y 0 in both blocks.
const OfficialPosData l_aaaDefaultPos[kSTAGES][kBLOCKS][kRECORDS] = {
    OFFICIAL_POS_STAGE0(true, false),
    // PLACEHOLDER rows, stages 1 to 7: stage 0's places with each stage's
    // shadow flags, until the stages' own places are measured; the stage
    // data replaces these rows as they stand.
    OFFICIAL_POS_STAGE0(true, false),   // 1
    OFFICIAL_POS_STAGE0(false, false),  // 2
    OFFICIAL_POS_STAGE0(true, false),   // 3
    OFFICIAL_POS_STAGE0(false, true),   // 4
    OFFICIAL_POS_STAGE0(false, false),  // 5
    OFFICIAL_POS_STAGE0(false, false),  // 6
    OFFICIAL_POS_STAGE0(false, false),  // 7
    // 8: the ending ceremony.
    {
        // Singles: one row along z -6 facing +z; the others hidden.
        {{{-36.0f, kHIDE, -6.0f}, 0.0f, false}, {{52.0f, kHIDE, 0.0f}, -kPI2, false},
         {{0.0f, 0.0f, -6.0f}, 0.0f, false},    {{6.0f, 0.0f, -6.0f}, 0.0f, false},
         {{12.0f, 0.0f, -6.0f}, 0.0f, false},   {{18.0f, 0.0f, -6.0f}, 0.0f, false},
         {{24.0f, 0.0f, -6.0f}, 0.0f, false},   {{30.0f, 0.0f, -6.0f}, 0.0f, false},
         {{36.0f, 0.0f, -6.0f}, 0.0f, false},   {{-36.0f, 0.0f, -6.0f}, 0.0f, false},
         {{36.0f, kHIDE, -6.0f}, 0.0f, false},  {{30.0f, kHIDE, -6.0f}, 0.0f, false},
         {{-6.0f, 0.0f, -6.0f}, 0.0f, false},   {{-12.0f, 0.0f, -6.0f}, 0.0f, false},
         {{-18.0f, 0.0f, -6.0f}, 0.0f, false},  {{-24.0f, 0.0f, -6.0f}, 0.0f, false},
         {{-6.0f, kHIDE, -6.0f}, 0.0f, false},  {{-18.0f, kHIDE, -6.0f}, 0.0f, false},
         {{-12.0f, kHIDE, -6.0f}, 0.0f, false}, {{-24.0f, kHIDE, -6.0f}, 0.0f, false},
         {{-41.2f, 0.0f, -10.0f}, -kPI2, false}, {{-41.2f, 0.0f, 10.0f}, -kPI2, false},
         {{-70.5f, 0.0f, 25.0f}, kPI2, false},  {{-70.5f, 0.0f, -25.0f}, kPI2, false},
         {{0.0f, 0.0f, 0.0f}, 0.0f, false},     {{0.0f, 0.0f, 0.0f}, 0.0f, false}},
        // Doubles: nobody shown.
        {{{-79.0f, kHIDE, 0.0f}, kPI2, false},      {{66.5f, kHIDE, 0.0f}, -kPI2, false},
         {{-54.2f, kHIDE, -185.0f}, 0.0f, false},   {{0.0f, kHIDE, -185.0f}, 0.0f, false},
         {{54.2f, kHIDE, -185.0f}, 0.0f, false},    {{-54.2f, kHIDE, 185.0f}, kPI, false},
         {{0.0f, kHIDE, 185.0f}, kPI, false},       {{54.2f, kHIDE, 185.0f}, kPI, false},
         {{89.6f, kHIDE, -118.7f}, -1.2217305f, false}, {{89.0f, kHIDE, -65.0f}, -kPI2, false},
         {{89.6f, kHIDE, 118.7f}, -1.9198622f, false},  {{89.0f, kHIDE, 65.0f}, -kPI2, false},
         {{-100.0f, kHIDE, -175.0f}, kPI4, false},  {{100.0f, kHIDE, -175.0f}, -kPI4, false},
         {{-100.0f, kHIDE, 175.0f}, -5.0f * kPI4, false}, {{100.0f, kHIDE, 175.0f}, -3.0f * kPI4, false},
         {{-75.5f, kHIDE, -12.5f}, kPI2, false},    {{75.5f, kHIDE, -12.5f}, -kPI2, false},
         {{-75.5f, kHIDE, 12.5f}, kPI2, false},     {{75.5f, kHIDE, 12.5f}, -kPI2, false},
         {{-41.2f, 0.0f, -10.0f}, -kPI2, false},    {{-41.2f, 0.0f, 10.0f}, -kPI2, false},
         {{-80.5f, 0.0f, 25.0f}, kPI2, false},      {{-80.5f, 0.0f, -25.0f}, kPI2, false},
         {{-80.5f, 0.0f, 49.0f}, kPI2, false},      {{-80.5f, 0.0f, -49.0f}, kPI2, false}},
    },
};

// Hands out a reference that stays valid for the whole run, also for the empty record, which is
// static for that reason.
const OfficialPosData& record(long stage, long block, long index) {
    static const OfficialPosData zero{};
    // An index out of range gives the empty record, not a neighbouring stage's or block's row;
    // this includes a stage of -1.
    if (stage < 0 || stage >= kSTAGES || block < 0 || block >= kBLOCKS || index < 0 || index >= kRECORDS) return zero;
    return l_aaaDefaultPos[stage][block][index];
}

}  // namespace officialpos

// ---- motion sets ----

const char* const umpire::l_strMotionFile = "./resource/motion/umpire/anim.bin";
// The second and third numbers in l_aMotionBinInfo locate each motion inside this one file.
const char* const ballperson::l_strMotionFile = "./resource/motion/ballperson/anim.bin";

// A row's position is its entry number, so rows may not be reordered without changing aMotData and
// the choice tables; netUmpire::kSEATED_LOOP, for one, is row 28. The rows lie end to end: 2048 +
// 17312 = 19360 is where the third begins, so resizing one motion shifts each later offset.
const motionLoadCommon::MotionBinInfo umpire::l_aMotionBinInfo[kCOUNT] = {
    {"WOB_MJ_DEF_LOOP_FOJ.vreel", 0, 2048},
    {"WOB_MJ_SCORE_FOJ.vreel", 2048, 17312},
    {"WOB_MJ_MIC_S_FOJ.vreel", 19360, 7136},
    {"WOB_MJ_MIC_E_FOJ.vreel", 26496, 5760},
    {"WOB_LP_ST_LOOP_FOJ.vreel", 32256, 2048},
    {"WOB_LP_RE_LOOP_FOJ.vreel", 34304, 2048},
    {"WOB_LP_WALK_LOOP_FOJ.vreel", 36352, 8960},
    {"WOB_LP_READY_S_FOJ.vreel", 45312, 10272},
    {"WOB_LP_READY_E_FOJ.vreel", 55584, 9760},
    {"WOB_LP_IN_S_FOJ.vreel", 65344, 6496},
    {"WOB_LP_IN_E_FOJ.vreel", 71840, 7296},
    {"WOB_LP_OUT_R_S_FOJ.vreel", 79136, 6912},
    {"WOB_LP_OUT_R_E_FOJ.vreel", 86048, 7392},
    {"WOB_LP_OUT_L_S_FOJ.vreel", 93440, 7040},
    {"WOB_LP_OUT_L_E_FOJ.vreel", 100480, 7168},
    {"WOB_LP_SMV_R_S_FOJ.vreel", 107648, 7584},
    {"WOB_LP_SMV_R_E_FOJ.vreel", 115232, 7424},
    {"WOB_LP_SMV_L_S_FOJ.vreel", 122656, 7520},
    {"WOB_LP_SMV_L_E_FOJ.vreel", 130176, 7904},
    {"WOB_LP_AVOID_R_S_FOJ.vreel", 138080, 6816},
    {"WOB_LP_AVOID_R_E_FOJ.vreel", 144896, 8224},
    {"WOB_LP_AVOID_L_S_FOJ.vreel", 153120, 6720},
    {"WOB_LP_AVOID_L_E_FOJ.vreel", 159840, 8320},
    {"WOB_LP_AVOID_LARGE_FOJ.vreel", 168160, 24864},
    {"WOB_LP_WALK_R_S_FOJ.vreel", 193024, 11936},
    {"WOB_LP_WALK_R_E_FOJ.vreel", 204960, 13920},
    {"WOB_LP_WALK_L_S_FOJ.vreel", 218880, 14624},
    {"WOB_LP_WALK_L_E_FOJ.vreel", 233504, 15616},
    {"WOB_NJ_DEF_LOOP_FOJ.vreel", 249120, 2048},
    {"WOB_NJ_READY_LOOP_FOJ.vreel", 251168, 2080},
    {"WOB_NJ_UP_FOJ.vreel", 253248, 7072},
    {"WOB_NJ_DOWN_FOJ.vreel", 260320, 6688},
    {"WOB_NJ_READY_S_FOJ.vreel", 267008, 7744},
    {"WOB_NJ_READY_E_FOJ.vreel", 274752, 7264},
    {"WOB_NJ_UP_SIDE_FOJ.vreel", 282016, 7136},
    {"WOB_NJ_DOWN_SIDE_FOJ.vreel", 289152, 6720},
    {"WOB_NJ_READY_SIDE_S_FOJ.vreel", 295872, 7744},
    {"WOB_NJ_READY_SIDE_E_FOJ.vreel", 303616, 7424},
    {"WOB_NJ_READY_SIDE_LOOP_FOJ.vreel", 311040, 2080},
};

// Umpires: only loop and the start rotation are read.
#define UMPIRE_MOT(E, LEN, LOOP, ROT) {E, LEN, LOOP, ROT, 0.0f, LEN, kAUTO_ROT, {}, {}}

// The first column repeats the row's position. The row with -1 closes the table at index kCOUNT
// and is not a motion. The quarter turns of 24 and 25 cancel, as do those of 26 and 27, so a walk
// that plays both ends with its old heading. The loop flag counts for startByRecord; netUmpire
// passes its own flag when it starts 29 or 38.
const OfficialMotData umpire::aMotData[kCOUNT + 1] = {
    UMPIRE_MOT(0, 30.0f, true, 0.0f),     UMPIRE_MOT(1, 294.0f, false, 0.0f),  UMPIRE_MOT(2, 80.0f, false, 0.0f),
    UMPIRE_MOT(3, 70.0f, false, 0.0f),    UMPIRE_MOT(4, 30.0f, true, 0.0f),    UMPIRE_MOT(5, 30.0f, true, 0.0f),
    UMPIRE_MOT(6, 112.0f, true, 0.0f),    UMPIRE_MOT(7, 125.0f, false, 0.0f),  UMPIRE_MOT(8, 128.0f, false, 0.0f),
    UMPIRE_MOT(9, 63.0f, false, 0.0f),    UMPIRE_MOT(10, 90.0f, false, 0.0f),  UMPIRE_MOT(11, 64.0f, false, 0.0f),
    UMPIRE_MOT(12, 95.0f, false, 0.0f),   UMPIRE_MOT(13, 44.0f, false, 0.0f),  UMPIRE_MOT(14, 93.0f, false, 0.0f),
    UMPIRE_MOT(15, 121.0f, false, 0.0f),  UMPIRE_MOT(16, 115.0f, false, 0.0f), UMPIRE_MOT(17, 98.0f, false, 0.0f),
    UMPIRE_MOT(18, 107.0f, false, 0.0f),  UMPIRE_MOT(19, 60.0f, false, 0.0f),  UMPIRE_MOT(20, 94.0f, false, 0.0f),
    UMPIRE_MOT(21, 48.0f, false, 0.0f),   UMPIRE_MOT(22, 93.0f, false, 0.0f),  UMPIRE_MOT(23, 259.0f, false, 0.0f),
    UMPIRE_MOT(24, 129.0f, false, -kPI2), UMPIRE_MOT(25, 158.0f, false, kPI2), UMPIRE_MOT(26, 149.0f, false, kPI2),
    UMPIRE_MOT(27, 169.0f, false, -kPI2), UMPIRE_MOT(28, 30.0f, true, 0.0f),   UMPIRE_MOT(29, 30.0f, true, 0.0f),
    UMPIRE_MOT(30, 44.0f, false, 0.0f),   UMPIRE_MOT(31, 52.0f, false, 0.0f),  UMPIRE_MOT(32, 80.0f, false, 0.0f),
    UMPIRE_MOT(33, 70.0f, false, 0.0f),   UMPIRE_MOT(34, 44.0f, false, 0.0f),  UMPIRE_MOT(35, 52.0f, false, 0.0f),
    UMPIRE_MOT(36, 80.0f, false, 0.0f),   UMPIRE_MOT(37, 70.0f, false, 0.0f),  UMPIRE_MOT(38, 30.0f, false, 0.0f),
    {-1, 0.0f, false, 0.0f, 0.0f, 0.0f, 0.0f, {}, {}},
};

// Laid out end to end like the umpires' set, with offsets that start again at 0 because this set
// has a file of its own.
const motionLoadCommon::MotionBinInfo ballperson::l_aMotionBinInfo[kCOUNT] = {
    {"WOB_BP_ST_LOOP_FOJ.vreel", 0, 2496},
    {"WOB_BP_SQ_LOOP_FOJ.vreel", 2496, 2496},
    {"WOB_BP_WALK_LOOP_FOJ.vreel", 4992, 11744},
    {"WOB_BP_RUN_LOOP_FOJ.vreel", 16736, 8160},
    {"WOB_BP_SLOWRUN_LOOP_FOJ.vreel", 24896, 9664},
    {"WOB_BP_PICK_FOJ.vreel", 34560, 12480},
    {"WOB_BP_PICK_TURN_FOJ.vreel", 47040, 13664},
    {"WOB_BP_PICK_ST_F_S_FOJ.vreel", 60704, 10336},
    {"WOB_BP_PICK_ST_F_E_FOJ.vreel", 71040, 14816},
    {"WOB_BP_PICK_SQ_F_S_FOJ.vreel", 85856, 9440},
    {"WOB_BP_PICK_SQ_F_E_FOJ.vreel", 95296, 17088},
    {"WOB_BP_BALL_ON_S_FOJ.vreel", 112384, 10112},
    {"WOB_BP_BALL_ON_E_FOJ.vreel", 122496, 10592},
    {"WOB_BP_BALL_OFF_S_FOJ.vreel", 133088, 10784},
    {"WOB_BP_BALL_OFF_E_FOJ.vreel", 143872, 12288},
};

// The travel and catch point columns feed the chase planning. Travel over length gives the speed:
// 27.1 / 28 = 0.97 a frame for row 3, 21.23 / 40 = 0.53 for row 4. Only rows 5 and 6 have a catch
// point, so only they can serve as catches. Rows 8 and 10 may turn from frame 40 on; row 8's
// window of 29 frames allows at most 145 degrees. The small travels of 11 and 12 cancel, as do
// those of 13 and 14.
const OfficialMotData ballperson::aMotData[kCOUNT + 1] = {
    {0, 30.0f, true, 0.0f, 0.0f, 30.0f, kAUTO_ROT, {0.0f, 0.0f, 0.0f}, {}},
    {1, 30.0f, true, 0.0f, 0.0f, 30.0f, kAUTO_ROT, {0.0f, 0.0f, 0.0f}, {}},
    {2, 57.0f, true, 0.0f, 0.0f, 57.0f, kAUTO_ROT, {0.0f, 0.0f, 13.95f}, {}},
    {3, 28.0f, true, 0.0f, 0.0f, 28.0f, kAUTO_ROT, {0.0f, 0.0f, 27.1f}, {}},
    {4, 40.0f, true, 0.0f, 0.0f, 40.0f, kAUTO_ROT, {0.0f, 0.0f, 21.23f}, {}},
    {5, 54.0f, false, 0.0f, 0.0f, 54.0f, kAUTO_ROT, {0.001911f, 0.0f, 34.5861f}, {-1.00953f, 1.75441f, 17.6266f}},
    {6, 64.0f, false, kPI, 0.0f, 64.0f, kAUTO_ROT, {-0.784262f, 0.0f, 2.93996f}, {0.501505f, 1.77722f, 16.6841f}},
    {7, 38.0f, false, 0.0f, 0.0f, 38.0f, kAUTO_ROT, {-0.135179f, 0.0f, 9.83631f}, {}},
    {8, 68.0f, false, kPI, 40.0f, 68.0f, kAUTO_ROT, {0.042081f, 0.0f, 23.7694f}, {}},
    {9, 33.0f, false, 0.0f, 0.0f, 33.0f, kAUTO_ROT, {0.261373f, 0.0f, 21.5583f}, {}},
    {10, 90.0f, false, kPI, 40.0f, 90.0f, kAUTO_ROT, {0.430618f, 0.0f, 20.5257f}, {}},
    {11, 54.0f, false, 0.0f, 0.0f, 54.0f, kAUTO_ROT, {-0.068456f, 0.0f, -0.212089f}, {}},
    {12, 67.0f, false, 0.0f, 0.0f, 67.0f, kAUTO_ROT, {0.068452f, 0.0f, 0.212098f}, {}},
    {13, 64.0f, false, 0.0f, 0.0f, 64.0f, kAUTO_ROT, {-0.048831f, 0.0f, -0.064903f}, {}},
    {14, 123.0f, false, 0.0f, 0.0f, 123.0f, kAUTO_ROT, {0.048833f, 0.0f, 0.064905f}, {}},
    {-1, 0.0f, false, 0.0f, 0.0f, 0.0f, 0.0f, {}, {}},
};

// ---- lookups ----

const long umpire::aaaslSignalMotion[2][2][2] = {{{11, 12}, {13, 14}}, {{9, 10}, {9, 10}}};
// Each row is a start, the shared walking loop 6 and a stop; the start and the stop turn by
// opposite quarter turns.
const long umpire::aaslMoveMotion[2][3] = {{24, 6, 25}, {26, 6, 27}};
// Each row pairs a move with its return; the longer motion 23 is not part of this choice.
const long umpire::aaslAvoidMotion[2][2] = {{19, 20}, {21, 22}};
const long umpire::aaslLookinMotion[2][2] = {{15, 16}, {17, 18}};
// The columns follow the phase order of the enum in NetUmpire.cpp: loop, start, end, up, down.
// Both rows have equal lengths column by column, for example 44 frames for 30 and 34, so the
// choice of row does not change the timing.
const long umpire::aaslNetUmpireMotion[2][5] = {{29, 32, 33, 30, 31}, {38, 36, 37, 34, 35}};
// Start motions of 38 and 33 frames; the chase planning adds this length to the time it needs.
const long ballperson::aslBallCatchStartMotion[2] = {7, 9};
// The straight catch first, then the turning one, in the same order as the catch frames 23 and 30.
const long ballperson::aslBallCatchMotion[2] = {5, 6};

// The side motions face the net umpire's singles places on the first three
// courts.
long umpire::netUmpireRow(long players, long stage) { return players != 4 && stage >= 0 && stage <= 2 ? 1 : 0; }

// n must be 0 to 4, as it is not checked. Without a game it assumes 2 players and stage -1, which
// selects row 0; 2 players on stage 1 select row 1, and 4 players select row 0 on any stage.
long umpire::getNetUmpireMotion(long n) {
    const tennis* t = g_pTennis;
    const long players = t != nullptr ? t->slPlayerNum_ : 2;
    const long stage = t != nullptr && t->pField_ != nullptr ? t->pField_->stage : -1;
    return aaslNetUmpireMotion[netUmpireRow(players, stage)][n];
}

long ballperson::getBallCatchFrame(bool turn) {
    // Must agree with kCATCH_FRAMES in OfficialLook.cpp, which the planning uses, or the planned
    // and the actual catch would drift apart.
    static const long aslCatchFrame[2] = {23, 30};
    return aslCatchFrame[turn];
}

// ---- model files ----

#define OFFICIAL_MODEL(name) "./resource/model/court_officials/" name
// The umpire, ball person and press lists share one order, so the same index gives matching
// models; a new entry belongs at the same place in all three. The paths are relative to the
// working directory.
const char* const umpire::l_astrModelFile[8] = {
    OFFICIAL_MODEL("U_UP_Ger3_RZ.qfo"), OFFICIAL_MODEL("U_UP_Spa3_RZ.qfo"), OFFICIAL_MODEL("U_UP_Ita3_RZ.qfo"),
    OFFICIAL_MODEL("U_UP_Aus1_RZ.qfo"), OFFICIAL_MODEL("U_UP_Fra1_RZ.qfo"), OFFICIAL_MODEL("U_UP_Usa1_RZ.qfo"),
    OFFICIAL_MODEL("U_UP_Eng1_RZ.qfo"), OFFICIAL_MODEL("U_UP_Fin1_RZ.qfo"),
};
const char* const ballperson::l_astrModelFile[8] = {
    OFFICIAL_MODEL("U_BP_Ger3_RZ.qfo"), OFFICIAL_MODEL("U_BP_Spa3_RZ.qfo"), OFFICIAL_MODEL("U_BP_Ita3_RZ.qfo"),
    OFFICIAL_MODEL("U_BP_Aus1_RZ.qfo"), OFFICIAL_MODEL("U_BP_Fra1_RZ.qfo"), OFFICIAL_MODEL("U_BP_Usa1_RZ.qfo"),
    OFFICIAL_MODEL("U_BP_Eng1_RZ.qfo"), OFFICIAL_MODEL("U_BP_Fin1_RZ.qfo"),
};
// Spelled out in full because the names do not follow the umpires' pattern: entries 4 and 6 carry
// an extra F, and the last has Fin0 where the others have Fin1.
const char* const press::l_astrModelFile[8] = {
    OFFICIAL_MODEL("U_Cam_Ger3_RZ.qfo"),  OFFICIAL_MODEL("U_Cam_Spa3_RZ.qfo"), OFFICIAL_MODEL("U_Cam_Ita3_RZ.qfo"),
    OFFICIAL_MODEL("U_Cam_Aus1_RZ.qfo"),  OFFICIAL_MODEL("U_Cam_Fra1F_RZ.qfo"), OFFICIAL_MODEL("U_Cam_Usa1_RZ.qfo"),
    OFFICIAL_MODEL("U_Cam_Eng1F_RZ.qfo"), OFFICIAL_MODEL("U_Cam_Fin0_RZ.qfo"),
};
// Holds just two models, so the index of the eight-entry list does not fit here.
const char* const press::l_astrEndModelFile[2] = {
    OFFICIAL_MODEL("U_Cam_Eng1_End_RZ.qfo"),
    OFFICIAL_MODEL("U_Cam_Fin0_End_RZ.qfo"),
};
// These lie in another folder, so the paths are written out without OFFICIAL_MODEL.
const char* const trophy::l_astrModelFile[2] = {
    "./resource/model/gear/Ending/G_trophy_model01_PW.qfo",
    "./resource/model/gear/Ending/G_dish_model01_PW.qfo",
};
