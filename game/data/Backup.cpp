/*
 * Holds the cabinet's settings, play counters, rankings, challenge results and card images in RAM
 * and stores them through _sArcadeBackup, settings in EEPROM and the rest in SRAM. init loads both
 * images and resets what is blank or damaged. After that the setters for settings and records
 * change only RAM, and the updateBackup methods write whole kinds of regions. Counts of a running
 * play gather in a pending block per side until a commit moves them into the book. exec advances
 * the run-time clock on which the play timers depend.
 */
#include "game/data/Backup.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "cabinet/amCredit.h"
#include "cabinet/amDipsw.h"
#include "device/board/Devices.h"
#include "src/scene/Debug.h"
#include "src/system/ArcadeBackup.h"
#include "src/system/ArcadeManager.h"

using arcade::_sArcadeBackup;
using arcade::_sArcadeManager;

const char backup::strGameID[5] = "WXRP";
const char backup::strReleaseID[4] = "100";
uint8_t backup::ucLed_ = 0;
// Stays -1 until grabGraphic_board recognises a card.
int32_t backup::slGraphic_board_ = -1;

namespace {

// ---- layout ----------------------------------------------------------------

// One kind of SRAM region: where its RAM copies start, the size of one and
// how many there are, in the order the regions are stored.
struct RegionKind {
    // An offset inside the Sram struct, not on the device; the device offsets are worked out in
    // initializeArcadeBackup_sram.
    uint32_t offset;
    uint32_t size;
    uint32_t count;
};

// The order is shared with kKinds, kKindNames and the layout on the device. A kind inserted in the
// middle moves the stored place of the kinds behind it, so existing records would no longer be
// found there.
enum : uint32_t {
    kKIND_BOOK,
    kKIND_CARD,
    kKIND_CARD_TYPE,
    kKIND_CARD_SERIAL,
    kKIND_CARD_VALUE,
    kKIND_SINGLES_SCORE,
    kKIND_SINGLES_CHARACTER,
    kKIND_SINGLES_NAME,
    kKIND_DOUBLES_SCORE,
    kKIND_DOUBLES_CHARACTER,
    kKIND_DOUBLES_NAME,
    kKIND_RESULT,
    kKIND_RESULT_INDEX,
    kKIND_RESULT_NUM,
    kKIND_TOTAL,
    kKIND_TOTAL_INDEX,
    kKIND_NUM
};

using Sram = backup::Sram;
// Missions are numbered category by category, so index kCHALLENGE_MISSION_NUM is mission 0 of
// category 1.
constexpr uint32_t kMissions = backup::kCHALLENGE_CATEGORY_NUM * backup::kCHALLENGE_MISSION_NUM;

// A region is the unit that is checked and reset. Cards and missions have one region each per
// entry, so one failure costs one entry, while a ranking column is a single region. The card type
// region holds a type per slot, followed by the current slot of each group.
constexpr RegionKind kKinds[kKIND_NUM] = {
    {offsetof(Sram, book), backup::kBOOKKEEPING_SIZE, 1},
    {offsetof(Sram, card), backup::kCARD_SIZE, backup::kCARD_NUM},
    {offsetof(Sram, cardType), backup::kCARD_NUM + backup::kCARD_GROUP_NUM, 1},
    {offsetof(Sram, cardSerial), 4, backup::kCARD_NUM},
    {offsetof(Sram, cardValue), 4, backup::kCARD_NUM},
    {offsetof(Sram, singlesScore), 4 * backup::kRANK_NUM, 1},
    {offsetof(Sram, singlesCharacter), backup::kRANK_NUM, 1},
    {offsetof(Sram, singlesName), backup::kNAME_SIZE * backup::kRANK_NUM, 1},
    {offsetof(Sram, doublesScore), 4 * backup::kRANK_NUM, 1},
    {offsetof(Sram, doublesCharacter), 2 * backup::kRANK_NUM, 1},
    {offsetof(Sram, doublesName), 2 * backup::kNAME_SIZE * backup::kRANK_NUM, 1},
    {offsetof(Sram, result), 4 * backup::kRESULT_NUM, kMissions},
    {offsetof(Sram, resultIndex), 1, kMissions},
    {offsetof(Sram, resultNum), 1, kMissions},
    {offsetof(Sram, total), 4 * backup::kRESULT_NUM, 1},
    {offsetof(Sram, totalIndex), 1, 1},
};

// Sums the counts of the kinds in front. The card types, for example, start at region 1 +
// kCARD_NUM, behind the book and the card images; kKIND_NUM gives the total.
constexpr uint32_t firstRegion(uint32_t kind) {
    uint32_t n = 0;
    for (uint32_t k = 0; k < kind; ++k) n += kKinds[k].count;
    return n;
}

// A gap between kinds would be RAM that is never stored, and an overlap would be stored twice.
// Padding added to Sram by the compiler fails this check too.
constexpr bool kindsCoverTheImage() {
    uint32_t at = 0;
    for (const RegionKind& k : kKinds) {
        if (k.offset != at) return false;
        at += k.size * k.count;
    }
    return at == sizeof(Sram);
}

static_assert(firstRegion(kKIND_NUM) == backup::kSRAM_REGION_NUM, "226 regions");
static_assert(kKIND_NUM == 16, "the damaged-region counts hold every kind");
static_assert(kindsCoverTheImage(), "the kinds tile the RAM copies in order");

// ---- EEPROM image ----------------------------------------------------------

constexpr uint32_t kID_SIZE = 16;
// The identifier fills bytes 0 to 15, and single-byte settings follow. Byte value 0 must be a
// valid default for each of them, because clearEEPROM starts from a zeroed image.
constexpr uint32_t kADVERTISE_SOUND = 16;
constexpr uint32_t kEVENT = 17;
constexpr uint32_t kCARD_RW_USE = 18;   // + side
constexpr uint32_t kMPH = 20;
constexpr uint32_t kDOUBLES = 21;
constexpr uint32_t kDIFFICULTY = 22;
constexpr uint32_t kMATCH_CPU = 23;
constexpr uint32_t kMATCH_VS = 24;
constexpr uint32_t kMATCH_DOUBLES = 25;
constexpr uint32_t kTIEBREAK = 26;
constexpr uint32_t kSERVER = 27;
constexpr uint32_t kDEUCE = 28;
constexpr uint32_t kCLOSE_KIND = 29;
constexpr uint32_t kCLOSE_EVERYDAY = 30;
constexpr uint32_t kCLOSE_WEEKDAY = 31;   // + day, Sunday first
// The highest closing code. getClose_time turns it into 29:00, which is 05:00 the next morning and
// still inside the business day that ends at 06:00.
constexpr int32_t kCLOSE_CODE_MAX = 40;

// ---- bookkeeping -----------------------------------------------------------

constexpr uint32_t kTIME_STAMP = 0;
// Offsets 4 to 35 hold eight counters that are copied as one block into a day row and filled in
// one loop by updateCredit, so their order and number must not change on their own.
constexpr uint32_t kCOIN = 4;   // + 4 chute
constexpr uint32_t kTOTAL_COIN = 20;
constexpr uint32_t kCREDIT = 24;
constexpr uint32_t kSERVICE_CREDIT = 28;
constexpr uint32_t kTOTAL_CREDIT = 32;
// 20 rows, newest first. A row is a snapshot of the eight counters taken when a business day
// began, not the takings of that day; those come from subtracting two snapshots.
constexpr uint32_t kDAY_ROW = 36;   // + 32 day
constexpr uint32_t kDAY_ROW_SIZE = 32;
constexpr uint32_t kNUM_OF_PLAY = 676;
constexpr uint32_t kCARD_PLAY = 680;   // + 4 side
constexpr uint32_t kNEW_CARD = 688;
constexpr uint32_t kPULLING_CARD_OUT = 692;
constexpr uint32_t kTOTAL_TIME = 696;
constexpr uint32_t kTOTAL_PLAY_TIME = 700;
constexpr uint32_t kPLAY_TIME_PLAYER = 704;   // + 4 side
constexpr uint32_t kAI_PLAY_TIME = 712;
constexpr uint32_t kVS_PLAY_TIME = 716;
constexpr uint32_t kDOUBLES_PLAY_TIME = 720;
constexpr uint32_t kLONGEST_PLAY_TIME = 724;
constexpr uint32_t kSHORTEST_PLAY_TIME = 728;
// 18 counters fill the space up to offset 804, which matches the last zone being 17.
constexpr uint32_t kPLAY_TIME_ZONE = 732;   // + 4 zone
constexpr uint32_t kTOURNAMENT_MODE = 804;
constexpr uint32_t kCHALLENGE_MODE = 808;
constexpr uint32_t kVS_MODE = 812;
constexpr uint32_t kDOUBLES_MODE = 816;
// Three tables of 12 counters follow each other here, one counter per character, 48 bytes each.
constexpr uint32_t kSELECT_PLAYER = 820;   // + 4 character
constexpr uint32_t kVS_WIN_PLAYER = 868;
constexpr uint32_t kVS_LOSE_PLAYER = 916;
// A single byte, unlike the 32-bit counters before it.
constexpr uint32_t kKING_LEVEL = 964;
static_assert(kDAY_ROW + backup::kDAY_NUM * kDAY_ROW_SIZE == kNUM_OF_PLAY, "day rows");
static_assert(kVS_LOSE_PLAYER + 4 * backup::kCHARACTER_NUM == kKING_LEVEL, "character counters");

constexpr uint32_t kMAX = 0xFFFFFFFFu;

// ---- rankings --------------------------------------------------------------

constexpr uint8_t kRANK_CHARACTER_MAX = 14;
constexpr uint32_t kDEFAULT_TOP_SCORE = 1000000;
constexpr uint32_t kDEFAULT_SCORE_STEP = 10000;
// defaultName copies a name whole, so an entry may have at most kNAME_SIZE - 1 characters to leave
// the terminator in place.
const char* const l_aDefaultName[backup::kDEFAULT_NAME_NUM] = {
    "VANTRELL", "KOBRISK", "MORVO", "TESKAVIRON", "GULLFEN", "PRUK",
    "STRELL", "JAVORNE", "OBREL", "WISK", "CALVANTO", "BREMOULIN",
};

const char* const kGRAPHICS_CARD = "/proc/bus/pci/01/00.0";

// ---- helpers ---------------------------------------------------------------

uint32_t get32(const uint8_t* p) {
    // Stored numbers have the high byte first whatever the host's byte order: 00 00 01 02 reads as
    // 258. Reading byte by byte also works at unaligned offsets.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Compares against the room left, because a + b itself could wrap: 0xFFFFFFFE plus 3 stays at
// 0xFFFFFFFF. A full counter therefore sticks instead of starting again at 0.
uint32_t addSaturated(uint32_t a, uint32_t b) { return a > kMAX - b ? kMAX : a + b; }

void add32(uint8_t* p, uint32_t n) { put32(p, addSaturated(get32(p), n)); }

int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// These helpers turn a number from a caller into a valid index by moving it to the nearest end:
// chute -1 counts as chute 0. A bad number thus lands on a real entry and is not reported.
uint32_t chuteOf(int32_t chute) { return static_cast<uint32_t>(clampTo(chute, 0, backup::kCOIN_CHUTE_NUM - 1)); }
uint32_t characterOf(int32_t c) { return static_cast<uint32_t>(clampTo(c, 0, backup::kCHARACTER_NUM - 1)); }
uint32_t slotOf(int32_t slot) { return static_cast<uint32_t>(clampTo(slot, 0, backup::kCARD_NUM - 1)); }
uint32_t groupOf(int32_t group) { return static_cast<uint32_t>(clampTo(group, 0, backup::kCARD_GROUP_NUM - 1)); }
uint32_t categoryOf(int32_t r) { return static_cast<uint32_t>(clampTo(r, 0, backup::kCHALLENGE_CATEGORY_NUM - 1)); }
uint32_t missionOf(int32_t m) { return static_cast<uint32_t>(clampTo(m, 0, backup::kCHALLENGE_MISSION_NUM - 1)); }
// Days of the history that have an older row behind them.
uint32_t dayOf(int32_t d) { return static_cast<uint32_t>(clampTo(d, 0, backup::kDAY_NUM - 2)); }

// The identifier and the release id four times, cut to 16 characters.
void identifierString(char out[kID_SIZE]) {
    // Four times seven characters and the terminator need 29 bytes, which fit here.
    char text[4 * 8 + 1];
    std::snprintf(text, sizeof(text), "%s%s%s%s%s%s%s%s", backup::strGameID, backup::strReleaseID, backup::strGameID,
                  backup::strReleaseID, backup::strGameID, backup::strReleaseID, backup::strGameID,
                  backup::strReleaseID);
    // The 16 characters, "WXRP100WXRP100WX", carry no terminator, so out must be handled with
    // memcpy and memcmp, not as a string.
    std::memcpy(out, text, kID_SIZE);
}

// A ranking character as a character number; anything else reads as 0.
uint8_t rankCharacter(uint8_t c) { return c > kRANK_CHARACTER_MAX ? 0 : c; }

// The caller's buffer must hold kNAME_SIZE bytes. The last one is forced to a terminator, because
// a stored name may fill its whole field or come from unknown bytes.
void copyName(char* out, const uint8_t* stored) {
    if (!out) return;
    std::memcpy(out, stored, backup::kNAME_SIZE);
    out[backup::kNAME_SIZE - 1] = '\0';
}

// Clearing the field first removes the rest of a longer earlier name. A name of kNAME_SIZE
// characters or more fills the field without a terminator, and copyName cuts it on reading. A null
// name stores an empty one.
void storeName(uint8_t* stored, const char* name) {
    std::memset(stored, 0, backup::kNAME_SIZE);
    if (name) std::memcpy(stored, name, strnlen(name, backup::kNAME_SIZE));
}

// Default names are padded with blanks up to the terminator, while names from storeName are padded
// with zeros.
void defaultName(uint8_t* stored, uint32_t number) {
    std::memset(stored, ' ', backup::kNAME_SIZE - 1);
    stored[backup::kNAME_SIZE - 1] = '\0';
    const char* name = l_aDefaultName[number % backup::kDEFAULT_NAME_NUM];
    std::memcpy(stored, name, std::strlen(name));
}

// The first place whose score is not above score (an equal score goes above
// it), kRANK_NUM when every place is higher.
uint32_t rankOf(const uint8_t (*scores)[4], uint32_t score) {
    // Relies on the scores being in descending order. In the default table 990000 gives place 1,
    // directly above the equal score already there.
    uint32_t p = 0;
    while (p < backup::kRANK_NUM && score < get32(scores[p])) ++p;
    return p;
}

// True when no place holds a score.
bool noScores(const uint8_t (*scores)[4]) {
    for (uint32_t p = 0; p < backup::kRANK_NUM; ++p)
        if (get32(scores[p]) != 0) return false;
    return true;
}

// May be null, so each caller tests it before use.
device::Clock* cabinetClock() { return device::devices().clock; }

// Indexed by kind; resetDamaged puts these words into its message.
const char* const kKindNames[kKIND_NUM] = {
    "bookkeeping",           "card image",           "card type",           "card serial id",
    "card value",            "singles ranking score", "singles ranking player", "singles ranking name",
    "doubles ranking score", "doubles ranking player", "doubles ranking name", "challenge mission result",
    "challenge mission result index", "challenge mission result count", "challenge total result",
    "challenge total result index",
};

const char* damageReason(int32_t result) {
    switch (result) {
    case AM_BACKUP_ERR_CRC:
        return "CRC error";
    case AM_BACKUP_ERR_ID:
        return "id error";
    default:
        return "read error";
    }
}

}  // namespace

// Marks a region under the same running number that init and writeKind use. The result keeps the
// code of the last failure of a kind, so the message gives one reason even when several regions
// failed.
void backup::DamagedRegions::add(uint32_t kind, uint32_t index, int32_t r) {
    if (kind >= kKIND_NUM || index >= kKinds[kind].count) return;
    region[firstRegion(kind) + index] = true;
    ++count[kind];
    result[kind] = r;
}

// ---- life cycle --------------------------------------------------------------

backup::backup(PROGRAM_KIND program) : program_(program), ulEepromHandle_(_sArcadeBackup::kNoIndex) {
    // Until init registers the regions, the handles name none.
    std::fill(std::begin(aSramHandle_), std::end(aSramHandle_), _sArcadeBackup::kNoIndex);
}

backup::~backup() { finish(); }

// Can be called again, since it first closes an open store. Pending counts, timers and RAM copies
// start from zero, and changes that were not written before are lost.
void backup::init() {
    finish();
    std::memset(aEeprom_, 0, sizeof(aEeprom_));
    std::memset(&sram_, 0, sizeof(sram_));
    std::memset(aPending_, 0, sizeof(aPending_));
    // The tail of cardType holds slot numbers across the whole store, not within a group, so each
    // group starts at its own first slot.
    for (uint32_t g = 0; g < kCARD_GROUP_NUM; ++g)
        sram_.cardType[kCARD_NUM + g] = static_cast<uint8_t>(g * kCARD_GROUP_SIZE);
    ulRun_time_ = 0;
    total_ = ai_ = vs_ = doubles_ = Timer{};
    std::memset(aPlay_start_, 0, sizeof(aPlay_start_));
    std::memset(aPlay_time_, 0, sizeof(aPlay_time_));

    // Comes after the clearing above, because it loads the stored bytes into these same buffers.
    initializeArcadeBackup();
    // Defaults of an empty ranking stay in RAM until the next write.
    if (isTournament_singles_nodata()) setTournament_singles_default();
    if (isTournament_doubles_nodata()) setTournament_doubles_default();
    // Taken last, so that the time spent on loading does not count as run time.
    initRun_time();
}

void backup::exec() { updateRun_time(); }

void backup::finish() {
    // Makes a second call harmless; the destructor calls this again after an explicit finish.
    if (!bStore_) return;
    _sArcadeBackup::terminate();
    bStore_ = false;
    ulEepromHandle_ = _sArcadeBackup::kNoIndex;
    std::fill(std::begin(aSramHandle_), std::end(aSramHandle_), _sArcadeBackup::kNoIndex);
}

void backup::initializeArcadeBackup() {
    _sArcadeBackup::initialize(256, 16);
    bStore_ = true;
    // The seven characters of the two ids and the terminator fill this buffer exactly, so a longer
    // id would be cut.
    char id[8];
    std::snprintf(id, sizeof(id), "%s%s", strGameID, strReleaseID);
    _sArcadeBackup::setUniqId(id, static_cast<uint32_t>(std::strlen(id)));
    // The checks are switched on before the regions are set up below, so that they apply when the
    // stored copies are loaded.
    _sArcadeBackup::_isUseEEPROM_CRC = true;
    _sArcadeBackup::_isUseEEPROM_UniqId = true;
    _sArcadeBackup::_isUseBuSRAM_CRC = true;
    _sArcadeBackup::_isUseBuSRAM_UniqId = true;
    // The EEPROM goes first: it decides bBlank_, on which the SRAM step chooses between repairing
    // single regions and clearing everything.
    initializeArcadeBackup_eeprom();
    initializeArcadeBackup_sram();
}

void backup::initializeArcadeBackup_eeprom() {
    bBlank_ = false;
    int32_t r = _sArcadeBackup::initUserEEPROM(ulEepromHandle_, 0, kEEPROM_SIZE, aEeprom_, true);
    // A failed load and a foreign identifier are treated alike: the settings go back to their
    // defaults and are written with this game's identifier.
    if (r < 0 || !isGameId_registered()) {
        _sDebug::putConsole("[backup] EEPROM image blank or foreign (%d)\n", r);
        bBlank_ = true;
        clearEEPROM();
    }
}

// Registers the regions one after another in the order of kKinds and loads each into its part of
// sram_. The handles are kept by running region number, which writeKind later computes again with
// firstRegion.
void backup::initializeArcadeBackup_sram() {
    uint32_t offset = 0;
    uint32_t region = 0;
    auto* base = reinterpret_cast<uint8_t*>(&sram_);
    DamagedRegions damaged;
    for (uint32_t k = 0; k < kKIND_NUM; ++k) {
        const RegionKind& kind = kKinds[k];
        for (uint32_t i = 0; i < kind.count; ++i, ++region) {
            uint32_t& handle = aSramHandle_[region];
            uint8_t* data = base + kind.offset + i * kind.size;
            int32_t r = _sArcadeBackup::initUserBuSRAM(handle, offset, kind.size, data, true);
            if (r < 0) {
                _sDebug::putConsole("[backup] SRAM region %u: %d\n", region, r);
                // An unusable store read nothing: the buffer holds zeros, not stored bytes.
                if (r != AM_BACKUP_ERR_UNAVAILABLE) damaged.add(k, i, r);
            }
            // A region is stored as two aligned copies, so the next begins two aligned sizes
            // further on: at 1024 with an aligned size of 512, the next starts at 2048. If the
            // store gives no valid place, the offset stays where it was.
            int32_t at = _sArcadeBackup::getRegionAlignedOffsetBuSRAM(handle);
            int32_t size = _sArcadeBackup::getRegionAlignedSizeBuSRAM(handle);
            if (at >= 0 && size >= 0) offset = static_cast<uint32_t>(at) + 2u * static_cast<uint32_t>(size);
        }
    }
    // With this game's settings present, the SRAM records are kept and only regions that failed
    // are reset. A blank EEPROM means that the SRAM is cleared too, even where its regions loaded
    // without an error.
    if (!bBlank_) {
        resetDamaged(damaged);
        return;
    }
    // Without a usable store there is nothing to make.
    if (_sArcadeBackup::_isValidArcadeBackup)
        std::fprintf(stderr, "%s: backup: no records of this game on the cabinet: settings and records made anew\n",
                     program_invocation_short_name);
    clearSram();
    AM_CREDIT_CONFIG config = _sArcadeManager::_arcadeContext.credit.m_Config;
    // Byte 1 is the maximum credit, byte 2 the number of players.
    if (config.maxService != 9) config.maxService = 9;
    if (config.players != 2) config.players = 2;
    _sArcadeManager::setCreditConfig(&config);
}

// Leaves each setting at its zero code except the speed unit, which starts as mph in region 1. The
// identifier must be put back before the write, or the next start would find the image foreign.
int32_t backup::clearEEPROM() {
    std::memset(aEeprom_, 0, sizeof(aEeprom_));
    setGameId_to_eeprom();
    if (getRegion() == 1) aEeprom_[kMPH] = 1;
    return updateBackup_eeprom_data();
}

// Changes RAM only. The pending counts are dropped as well, so that a later commit cannot bring
// old counts into the cleared book.
void backup::resetSram() {
    std::memset(&sram_, 0, sizeof(sram_));
    for (uint32_t g = 0; g < kCARD_GROUP_NUM; ++g)
        sram_.cardType[kCARD_NUM + g] = static_cast<uint8_t>(g * kCARD_GROUP_SIZE);
    setTournament_singles_default();
    setTournament_doubles_default();
    std::memset(aPending_, 0, sizeof(aPending_));
}

// Rewrites each region and returns the first failure.
int32_t backup::clearSram() {
    resetSram();
    return updateBackup_sram_data_all();
}

// A region whose copies both failed their check holds no data: its record
// (a ranking's three regions, a mission's ring and its index and count, the
// total and its index) goes back to its defaults and is written at once, so
// nothing shows or rewrites the bytes that failed. One line per kind says so.
void backup::resetDamaged(const DamagedRegions& damaged) {
    // Collects the kinds to write, so that each is written once at the end however many of its
    // regions failed.
    bool write[kKIND_NUM] = {};
    for (uint32_t k = 0; k < kKIND_NUM; ++k) {
        if (damaged.count[k] == 0) continue;
        std::fprintf(stderr, "%s: backup: %u of %u %s record%s failed the check on both copies (%s): reset to %s\n",
                     program_invocation_short_name, damaged.count[k], kKinds[k].count, kKindNames[k],
                     kKinds[k].count == 1 ? "" : "s", damageReason(damaged.result[k]),
                     damaged.count[k] == 1 ? "its defaults" : "their defaults");
    }
    // The region number runs on across the kinds while i starts again in each, which keeps it in
    // step with the numbering of DamagedRegions::add.
    for (uint32_t region = 0, k = 0; k < kKIND_NUM; ++k) {
        for (uint32_t i = 0; i < kKinds[k].count; ++i, ++region) {
            if (!damaged.region[region]) continue;
            switch (k) {
            case kKIND_BOOK:
                std::memset(sram_.book, 0, sizeof(sram_.book));
                write[k] = true;
                break;
            // Only the image of this slot is cleared; its type, serial id and value are regions of
            // their own and keep what was loaded.
            case kKIND_CARD:
                std::memset(sram_.card[i], 0, sizeof(sram_.card[i]));
                write[k] = true;
                break;
            // One region covers the types of all slots and the current slots, so one failure
            // resets both, and each group starts again at its first slot.
            case kKIND_CARD_TYPE:
                std::memset(sram_.cardType, 0, sizeof(sram_.cardType));
                for (uint32_t g = 0; g < kCARD_GROUP_NUM; ++g)
                    sram_.cardType[kCARD_NUM + g] = static_cast<uint8_t>(g * kCARD_GROUP_SIZE);
                write[k] = true;
                break;
            case kKIND_CARD_SERIAL:
                std::memset(sram_.cardSerial[i], 0, sizeof(sram_.cardSerial[i]));
                write[k] = true;
                break;
            case kKIND_CARD_VALUE:
                std::memset(sram_.cardValue[i], 0, sizeof(sram_.cardValue[i]));
                write[k] = true;
                break;
            // A place in the ranking is spread over the three regions. Resetting just the failed
            // one would set default names beside real scores, so the table falls back as a whole,
            // possibly more than once with the same result.
            case kKIND_SINGLES_SCORE:
            case kKIND_SINGLES_CHARACTER:
            case kKIND_SINGLES_NAME:
                setTournament_singles_default();
                write[kKIND_SINGLES_SCORE] = write[kKIND_SINGLES_CHARACTER] = write[kKIND_SINGLES_NAME] = true;
                break;
            case kKIND_DOUBLES_SCORE:
            case kKIND_DOUBLES_CHARACTER:
            case kKIND_DOUBLES_NAME:
                setTournament_doubles_default();
                write[kKIND_DOUBLES_SCORE] = write[kKIND_DOUBLES_CHARACTER] = write[kKIND_DOUBLES_NAME] = true;
                break;
            case kKIND_RESULT:
            case kKIND_RESULT_INDEX:
            case kKIND_RESULT_NUM: {
                // Splits the region index back into category and mission. Index and count go back
                // to 0 with the ring, because a count left standing would bring zeros into the
                // average.
                const uint32_t category = i / kCHALLENGE_MISSION_NUM, mission = i % kCHALLENGE_MISSION_NUM;
                std::memset(sram_.result[category][mission], 0, sizeof(sram_.result[category][mission]));
                sram_.resultIndex[category][mission] = 0;
                sram_.resultNum[category][mission] = 0;
                write[kKIND_RESULT] = write[kKIND_RESULT_INDEX] = write[kKIND_RESULT_NUM] = true;
                break;
            }
            case kKIND_TOTAL:
            case kKIND_TOTAL_INDEX:
                std::memset(sram_.total, 0, sizeof(sram_.total));
                sram_.totalIndex[0] = 0;
                write[kKIND_TOTAL] = write[kKIND_TOTAL_INDEX] = true;
                break;
            default:
                break;
            }
        }
    }
    // writeKind rewrites the kind's undamaged regions too, with the values loaded from them.
    for (uint32_t k = 0; k < kKIND_NUM; ++k)
        if (write[k]) writeKind(k);
}

void backup::setGameId_to_eeprom() {
    char id[kID_SIZE];
    identifierString(id);
    std::memcpy(aEeprom_, id, kID_SIZE);
}

// Compares all 16 bytes, so an image written under another release id counts as foreign as well.
bool backup::isGameId_registered() const {
    char id[kID_SIZE];
    identifierString(id);
    return std::memcmp(aEeprom_, id, kID_SIZE) == 0;
}

// Writes the settings as one image; setters of several options can share a single call.
int32_t backup::updateBackup_eeprom_data() {
    int32_t r = _sArcadeBackup::updateUserEEPROM(ulEepromHandle_);
    if (r < 0) _sDebug::putConsole("[backup] EEPROM write: %d\n", r);
    return r;
}

int32_t backup::writeKind(uint32_t kind) {
    // Every region is written; the first failure is the answer.
    int32_t result = 0;
    // The numbers match those given out at init, since both follow the order and counts of kKinds.
    uint32_t first = firstRegion(kind);
    for (uint32_t i = first; i < first + kKinds[kind].count; ++i) {
        int32_t r = _sArcadeBackup::updateUserBuSRAM(aSramHandle_[i]);
        if (r < 0) {
            _sDebug::putConsole("[backup] SRAM region %u write: %d\n", i, r);
            if (result == 0) result = r;
        }
    }
    return result;
}

int32_t backup::updateBackup_sram_data_all() {
    int32_t result = 0;
    for (uint32_t k = 0; k < kKIND_NUM; ++k) {
        int32_t r = writeKind(k);
        if (result == 0) result = r;
    }
    return result;
}

// The shared counts must reach the book before the write, or they would stay in RAM.
int32_t backup::updateBackup_sram_data_all_with_player() {
    updateBackup_player_common_finish_buf();
    return updateBackup_sram_data_all();
}

// Each of these writes one kind from its current RAM copy. A ranking entry covers three kinds, and
// a mission result covers the ring, its index and its count, so a caller that changes one must
// write its companions too, or they disagree after a restart.
int32_t backup::updateBackup_sram_data() { return writeKind(kKIND_BOOK); }
int32_t backup::updateBackup_sram_card_data() { return writeKind(kKIND_CARD); }
int32_t backup::updateBackup_sram_card_data_type() { return writeKind(kKIND_CARD_TYPE); }
int32_t backup::updateBackup_sram_card_serial_id() { return writeKind(kKIND_CARD_SERIAL); }
int32_t backup::updateBackup_sram_card_value_data() { return writeKind(kKIND_CARD_VALUE); }
int32_t backup::updateBackup_sram_tournament_singles() { return writeKind(kKIND_SINGLES_SCORE); }
int32_t backup::updateBackup_sram_tournament_singles_player() { return writeKind(kKIND_SINGLES_CHARACTER); }
int32_t backup::updateBackup_sram_tournament_singles_name() { return writeKind(kKIND_SINGLES_NAME); }
int32_t backup::updateBackup_sram_tournament_doubles() { return writeKind(kKIND_DOUBLES_SCORE); }
int32_t backup::updateBackup_sram_tournament_doubles_player() { return writeKind(kKIND_DOUBLES_CHARACTER); }
int32_t backup::updateBackup_sram_tournament_doubles_name() { return writeKind(kKIND_DOUBLES_NAME); }
int32_t backup::updateBackup_sram_challenge_mission_result() { return writeKind(kKIND_RESULT); }
int32_t backup::updateBackup_sram_challenge_mission_result_index() { return writeKind(kKIND_RESULT_INDEX); }
int32_t backup::updateBackup_sram_challenge_mission_result_num() { return writeKind(kKIND_RESULT_NUM); }
int32_t backup::updateBackup_sram_challenge_total_result() { return writeKind(kKIND_TOTAL); }
int32_t backup::updateBackup_sram_challenge_total_result_index() { return writeKind(kKIND_TOTAL_INDEX); }

// ---- operator settings ---------------------------------------------------------

bool backup::isAdvertise_sound() const { return aEeprom_[kADVERTISE_SOUND] == 0; }
// Stored inverted, like the doubles setting below, so that a zeroed image means on.
void backup::setAdvertise_sound(bool on) { aEeprom_[kADVERTISE_SOUND] = on ? 0 : 1; }
bool backup::isEvent() const { return aEeprom_[kEVENT] != 0; }
void backup::setEvent(bool on) { aEeprom_[kEVENT] = on ? 1 : 0; }

namespace {

// Stored 0, 1 and 2 read as 0, -2 and -1; an unknown code reads as 0.
int32_t cardRwUse(uint8_t code) { return code == 2 ? -1 : (code == 1 ? -2 : 0); }

// Another value leaves the stored code as it was.
void setCardRwUse(uint8_t& code, int32_t use) {
    if (use == 0) code = 0;
    else if (use == -1) code = 2;
    else if (use == -2) code = 1;
}

// Games per set: stored 5, 0, 1, 2, 3, 4 for 1 to 6.
int32_t gamesPerSet(uint8_t code) { return code == 5 ? 1 : (code <= 4 ? code + 2 : 2); }

// 2 games, and numbers outside 1 to 6, become code 0, which reads back as 2. Asking for 9 games
// therefore gives 2.
uint8_t gamesPerSetCode(int32_t games) {
    switch (games) {
    case 1: return 5;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    default: return 0;
    }
}

}  // namespace

int32_t backup::getCard_rw_1p_use() const { return cardRwUse(aEeprom_[kCARD_RW_USE]); }
void backup::setCard_rw_1p_use(int32_t use) { setCardRwUse(aEeprom_[kCARD_RW_USE], use); }
int32_t backup::getCard_rw_2p_use() const { return cardRwUse(aEeprom_[kCARD_RW_USE + 1]); }
void backup::setCard_rw_2p_use(int32_t use) { setCardRwUse(aEeprom_[kCARD_RW_USE + 1], use); }
bool backup::isMph() const { return aEeprom_[kMPH] != 0; }
void backup::setMph(bool mph) { aEeprom_[kMPH] = mph ? 1 : 0; }
bool backup::isDoubles() const { return aEeprom_[kDOUBLES] == 0; }
void backup::setDoubles(bool on) { aEeprom_[kDOUBLES] = on ? 0 : 1; }

// Returns 0 for EASY up to 3 for VERY HARD; an unknown code reads as 1, NORMAL.
int32_t backup::getDifficulty() const {
    // Stored 3, 0, 1, 2 for EASY, NORMAL, HARD, VERY HARD.
    uint8_t code = aEeprom_[kDIFFICULTY];
    return code == 3 ? 0 : (code <= 2 ? code + 1 : 1);
}

void backup::setDifficulty(int32_t difficulty) {
    // The reverse of getDifficulty: 0 is stored as 3, 2 as 1 and 3 as 2. 1 and unknown values are
    // stored as 0, which is NORMAL.
    aEeprom_[kDIFFICULTY] = difficulty == 0 ? 3 : (difficulty == 2 ? 1 : (difficulty == 3 ? 2 : 0));
}

int32_t backup::getMatch_cpu() const { return gamesPerSet(aEeprom_[kMATCH_CPU]); }
void backup::setMatch_cpu(int32_t games) { aEeprom_[kMATCH_CPU] = gamesPerSetCode(games); }
int32_t backup::getMatch_vs() const { return gamesPerSet(aEeprom_[kMATCH_VS]); }
void backup::setMatch_vs(int32_t games) { aEeprom_[kMATCH_VS] = gamesPerSetCode(games); }
int32_t backup::getMatch_doubles() const { return gamesPerSet(aEeprom_[kMATCH_DOUBLES]); }
void backup::setMatch_doubles(int32_t games) { aEeprom_[kMATCH_DOUBLES] = gamesPerSetCode(games); }

// Checked on both sides: the setter ignores values outside 0 to 2, and the getter reads a foreign
// byte as 0.
int32_t backup::getTiebreak() const { return aEeprom_[kTIEBREAK] <= 2 ? aEeprom_[kTIEBREAK] : 0; }
void backup::setTiebreak(int32_t tiebreak) {
    if (tiebreak >= 0 && tiebreak <= 2) aEeprom_[kTIEBREAK] = static_cast<uint8_t>(tiebreak);
}
int32_t backup::getServer() const { return aEeprom_[kSERVER] == 1 ? 1 : 0; }
void backup::setServer(int32_t server) {
    if (server == 0 || server == 1) aEeprom_[kSERVER] = static_cast<uint8_t>(server);
}
// The range is applied on reading: a stored 9 reads as 0. The closing kind below works the same
// way with a limit of 2.
int32_t backup::getDeuce() const { return aEeprom_[kDEUCE] <= 7 ? aEeprom_[kDEUCE] : 0; }
void backup::setDeuce(int32_t deuce) { aEeprom_[kDEUCE] = static_cast<uint8_t>(deuce); }
int32_t backup::getClose_setting_everyday() const { return aEeprom_[kCLOSE_KIND] <= 2 ? aEeprom_[kCLOSE_KIND] : 0; }
void backup::setClose_setting_everyday(int32_t kind) { aEeprom_[kCLOSE_KIND] = static_cast<uint8_t>(kind); }

// Gives -1 when closing is off, the common code for kind 1 and the code of the given weekday for
// kind 2. The day matters only for kind 2.
int32_t backup::getClose_setting_time(int32_t day) const {
    int32_t kind = getClose_setting_everyday();
    if (kind == 0) return -1;
    uint8_t code = kind == 1 ? aEeprom_[kCLOSE_EVERYDAY] : aEeprom_[kCLOSE_WEEKDAY + clampTo(day, 0, 6)];
    return code > kCLOSE_CODE_MAX ? kCLOSE_CODE_MAX : code;
}

// The kind in force decides which byte is written, so it must be set first; with kind 0 nothing is
// stored. The kind is returned.
int32_t backup::setClose_setting_time(int32_t code, int32_t day) {
    int32_t kind = getClose_setting_everyday();
    if (kind == 1) aEeprom_[kCLOSE_EVERYDAY] = static_cast<uint8_t>(code);
    if (kind == 2) aEeprom_[kCLOSE_WEEKDAY + clampTo(day, 0, 6)] = static_cast<uint8_t>(code);
    return kind;
}

// Gives the time in hours 6 to 29: Monday 02:30 becomes Sunday 26:30, and so compares correctly
// with a closing time after midnight. Without a clock the zeroed time reads as Saturday 24:00.
void backup::getNowDate(int32_t& hour, int32_t& minute, int32_t& weekday) const {
    std::tm t{};
    if (device::Clock* clock = cabinetClock()) clock->localTime(clock->epochSeconds(), &t);
    hour = t.tm_hour;
    minute = t.tm_min;
    weekday = clampTo(t.tm_wday, 0, 6);
    // The night before 06:00 belongs to the day before.
    if (hour < 6) {
        hour += 24;
        // Adding 6 steps back one day without going negative: Sunday, 0, becomes Saturday, 6.
        weekday = (weekday + 6) % 7;
    }
}

// Kinds 0 and 1 both use the common code here; isClosed has already answered for kind 0 before it
// gets this far.
int32_t backup::closeCode(int32_t weekday) const {
    uint8_t code = getClose_setting_everyday() == 2 ? aEeprom_[kCLOSE_WEEKDAY + clampTo(weekday, 0, 6)]
                                                    : aEeprom_[kCLOSE_EVERYDAY];
    return code > kCLOSE_CODE_MAX ? kCLOSE_CODE_MAX : code;
}

void backup::getClose_time(int32_t& hour, int32_t& minute, int32_t weekday, int32_t lead) const {
    // Codes count quarter hours from 19:00, and lead moves the time forward by that many minutes.
    // Code 8 with a lead of 5 gives 120 + 1140 - 5 = 1255, that is 20:55. The hour may pass 24, as
    // in getNowDate.
    int32_t minutes = closeCode(weekday) * 15 + 1140 - lead;
    hour = minutes / 60;
    minute = minutes % 60;
}

bool backup::isClosed(int32_t lead) const {
    if (getClose_setting_everyday() == 0) return false;
    int32_t hour, minute, weekday, closeHour, closeMinute;
    // The weekday comes from the business day, so at 01:00 the closing time of the evening before
    // is still the one compared.
    getNowDate(hour, minute, weekday);
    getClose_time(closeHour, closeMinute, weekday, lead);
    // The minute itself still counts as open.
    return hour > closeHour || (hour == closeHour && minute > closeMinute);
}

// Both calls make the same comparison with different leads; the larger lead turns true earlier.
bool backup::isClose_setting_time() const { return isClosed(kCLOSE_TIME_NOTICE); }
bool backup::isClose_setting_time_warning() const { return isClosed(kCLOSE_TIME_WARNING); }

// ---- bookkeeping -----------------------------------------------------------------

uint32_t backup::get(uint32_t offset) const { return get32(sram_.book + offset); }
// Counts in the RAM book only; an updateBackup method has to write it.
void backup::add(uint32_t offset) { add32(sram_.book + offset, 1); }
// A pending block has the layout of the book, so one offset serves both.
void backup::addBuf(int32_t side, uint32_t offset) { add32(aPending_[getPlayer(side)] + offset, 1); }

// Moves a pending count into the book and zeroes it, so that a second commit adds nothing. Several
// update methods can therefore commit the same counter.
void backup::commit(int32_t side, uint32_t offset) {
    uint8_t* pending = aPending_[getPlayer(side)] + offset;
    add32(sram_.book + offset, get32(pending));
    put32(pending, 0);
}

// The coin and credit counters down to total credit do not update one another. In the game program
// updateCredit also overwrites them whenever the run-time clock advances, so a value set here
// lasts only until then.
uint32_t backup::getCoin(int32_t chute) const { return get(kCOIN + 4 * chuteOf(chute)); }
void backup::addCoin(int32_t chute) { add(kCOIN + 4 * chuteOf(chute)); }
void backup::setCoin(int32_t chute, uint32_t value) { put32(sram_.book + kCOIN + 4 * chuteOf(chute), value); }
uint32_t backup::getTotal_coin() const { return get(kTOTAL_COIN); }
void backup::addTotal_coin() { add(kTOTAL_COIN); }
void backup::setTotal_coin(uint32_t value) { put32(sram_.book + kTOTAL_COIN, value); }
uint32_t backup::getCredit() const { return get(kCREDIT); }
void backup::addCredit() { add(kCREDIT); }
void backup::setCredit(uint32_t value) { put32(sram_.book + kCREDIT, value); }
uint32_t backup::getService_credit() const { return get(kSERVICE_CREDIT); }
void backup::addService_credit() { add(kSERVICE_CREDIT); }
void backup::setService_credit(uint32_t value) { put32(sram_.book + kSERVICE_CREDIT, value); }
uint32_t backup::getTotal_credit() const { return get(kTOTAL_CREDIT); }
void backup::addTotal_credit() { add(kTOTAL_CREDIT); }
void backup::setTotal_credit(uint32_t value) { put32(sram_.book + kTOTAL_CREDIT, value); }

namespace {

// A value of offsets 4-32 and the same field of a day row.
constexpr uint32_t dayField(uint32_t current, uint32_t day) { return kDAY_ROW + kDAY_ROW_SIZE * day + current - kCOIN; }

// The current value less day row 0, and day row d less the row before it.
uint32_t today(const uint8_t* book, uint32_t at) { return get32(book + at) - get32(book + dayField(at, 0)); }

// Subtracts two neighbouring snapshots. Day 0 is the last completed business day: for credits it
// takes the word at 36 + 24 - 4 = 56 less the one at 88, so 120 and 100 give 20. dayOf keeps row d
// + 1 inside the table.
uint32_t old(const uint8_t* book, uint32_t at, int32_t day) {
    uint32_t d = dayOf(day);
    return get32(book + dayField(at, d)) - get32(book + dayField(at, d + 1));
}

}  // namespace

// The running counters less the newest snapshot give what came in since the business day began.
uint32_t backup::getCoin_today(int32_t chute) const { return today(sram_.book, kCOIN + 4 * chuteOf(chute)); }
uint32_t backup::getTotal_coin_today() const { return today(sram_.book, kTOTAL_COIN); }
uint32_t backup::getCredit_today() const { return today(sram_.book, kCREDIT); }
uint32_t backup::getService_credit_today() const { return today(sram_.book, kSERVICE_CREDIT); }
uint32_t backup::getTotal_credit_today() const { return today(sram_.book, kTOTAL_CREDIT); }
uint32_t backup::getCoin_old(int32_t chute, int32_t day) const {
    return old(sram_.book, kCOIN + 4 * chuteOf(chute), day);
}
uint32_t backup::getTotal_coin_old(int32_t day) const { return old(sram_.book, kTOTAL_COIN, day); }
uint32_t backup::getCredit_old(int32_t day) const { return old(sram_.book, kCREDIT, day); }
uint32_t backup::getService_credit_old(int32_t day) const { return old(sram_.book, kSERVICE_CREDIT, day); }
uint32_t backup::getTotal_credit_old(int32_t day) const { return old(sram_.book, kTOTAL_CREDIT, day); }

void backup::updateCredit() {
    // Coins of the four chutes, total coins, credits, service credits and
    // total credits, in the order of offsets 4-32.
    const AM_CREDIT_BOOKKEEPING& book = _sArcadeManager::_arcadeContext.backup.m_Bookkeeping;
    // The totals are copied, not added, so repeated calls do not count anything twice.
    for (uint32_t i = 0; i < 8; ++i) put32(sram_.book + kCOIN + 4 * i, book.counter[i]);
}

// The counters below follow one pattern: add counts straight into the book, add with _buf counts
// into a side's pending block, and update with _buf commits that block's count. Pending counts can
// still be dropped with clearSram_buf.
uint32_t backup::getNum_of_play() const { return get(kNUM_OF_PLAY); }
void backup::addNum_of_play() { add(kNUM_OF_PLAY); }
void backup::addNum_of_play_buf(int32_t side) { addBuf(side, kNUM_OF_PLAY); }
void backup::updateNum_of_play_buf(int32_t side) { commit(side, kNUM_OF_PLAY); }
uint32_t backup::getCard_play(int32_t side) const { return get(kCARD_PLAY + 4 * getPlayer(side)); }
void backup::addCard_play(int32_t side) { add(kCARD_PLAY + 4 * getPlayer(side)); }
void backup::addCard_play_buf(int32_t side) { addBuf(side, kCARD_PLAY + 4 * getPlayer(side)); }
void backup::updateCard_play_buf(int32_t side) { commit(side, kCARD_PLAY + 4 * getPlayer(side)); }
uint32_t backup::getNew_card() const { return get(kNEW_CARD); }
void backup::addNew_card() { add(kNEW_CARD); }
void backup::addNew_card_buf(int32_t side) { addBuf(side, kNEW_CARD); }
void backup::updateNew_card_buf(int32_t side) { commit(side, kNEW_CARD); }
uint32_t backup::getPulling_card_out() const { return get(kPULLING_CARD_OUT); }
void backup::addPulling_card_out() { add(kPULLING_CARD_OUT); }
void backup::addPulling_card_out_buf(int32_t side) { addBuf(side, kPULLING_CARD_OUT); }
void backup::updatePulling_card_out_buf(int32_t side) { commit(side, kPULLING_CARD_OUT); }
uint32_t backup::getTotal_time() const { return get(kTOTAL_TIME); }
void backup::addTotal_time() { add(kTOTAL_TIME); }
uint32_t backup::getTotal_play_time() const { return get(kTOTAL_PLAY_TIME); }
void backup::addTotal_play_time() { add(kTOTAL_PLAY_TIME); }
// Counters without a side use the block of side 0, so add, update and commit must agree on that
// side.
void backup::addTotal_play_time_buf() { addBuf(0, kTOTAL_PLAY_TIME); }
void backup::updateTotal_play_time_buf() { commit(0, kTOTAL_PLAY_TIME); }
uint32_t backup::getTotal_play_time_player(int32_t side) const { return get(kPLAY_TIME_PLAYER + 4 * getPlayer(side)); }
// Adds the seconds measured by updatePlay_time, not one; that method has to run first.
void backup::addTotal_play_time_player(int32_t side) {
    int32_t s = getPlayer(side);
    add32(sram_.book + kPLAY_TIME_PLAYER + 4 * s, aPlay_time_[s]);
}
uint32_t backup::getAi_play_time() const { return get(kAI_PLAY_TIME); }
void backup::addAi_play_time() { add(kAI_PLAY_TIME); }
void backup::addAi_play_time_buf(int32_t side) { addBuf(side, kAI_PLAY_TIME); }
uint32_t backup::getAi_play_time_buf(int32_t side) const { return get32(aPending_[getPlayer(side)] + kAI_PLAY_TIME); }
void backup::updateAi_play_time_buf(int32_t side) { commit(side, kAI_PLAY_TIME); }
uint32_t backup::getVs_play_time() const { return get(kVS_PLAY_TIME); }
void backup::addVs_play_time() { add(kVS_PLAY_TIME); }
void backup::addVs_play_time_buf() { addBuf(0, kVS_PLAY_TIME); }
void backup::updateVs_play_time_buf() { commit(0, kVS_PLAY_TIME); }
uint32_t backup::getDoubles_play_time() const { return get(kDOUBLES_PLAY_TIME); }
void backup::addDoubles_play_time() { add(kDOUBLES_PLAY_TIME); }
void backup::addDoubles_play_time_buf() { addBuf(0, kDOUBLES_PLAY_TIME); }
void backup::updateDoubles_play_time_buf() { commit(0, kDOUBLES_PLAY_TIME); }
uint32_t backup::getLongest_play_time() const { return get(kLONGEST_PLAY_TIME); }
void backup::setLongest_play_time(uint32_t seconds) { put32(sram_.book + kLONGEST_PLAY_TIME, seconds); }
uint32_t backup::getShortest_play_time() const { return get(kSHORTEST_PLAY_TIME); }
void backup::setShortest_play_time(uint32_t seconds) { put32(sram_.book + kSHORTEST_PLAY_TIME, seconds); }
// A zone past the end counts as the last one.
uint32_t backup::getPlay_time_zone(uint32_t zone) const {
    return get(kPLAY_TIME_ZONE + 4 * std::min(zone, kPLAY_TIME_ZONE_NUM - 1));
}
void backup::addPlay_time_zone(uint32_t zone) { add(kPLAY_TIME_ZONE + 4 * std::min(zone, kPLAY_TIME_ZONE_NUM - 1)); }
uint32_t backup::getTournament_mode_play_count() const { return get(kTOURNAMENT_MODE); }
void backup::addTournament_mode_play_count() { add(kTOURNAMENT_MODE); }
void backup::addTournament_mode_play_count_buf(int32_t side) { addBuf(side, kTOURNAMENT_MODE); }
void backup::updateTournament_mode_play_count_buf(int32_t side) { commit(side, kTOURNAMENT_MODE); }
uint32_t backup::getChallenge_mode_play_count() const { return get(kCHALLENGE_MODE); }
void backup::addChallenge_mode_play_count() { add(kCHALLENGE_MODE); }
void backup::addChallenge_mode_play_count_buf(int32_t side) { addBuf(side, kCHALLENGE_MODE); }
void backup::updateChallenge_mode_play_count_buf(int32_t side) { commit(side, kCHALLENGE_MODE); }
uint32_t backup::getVs_mode_play_count() const { return get(kVS_MODE); }
void backup::addVs_mode_play_count() { add(kVS_MODE); }
void backup::addVs_mode_play_count_buf() { addBuf(0, kVS_MODE); }
void backup::updateVs_mode_play_count_buf() { commit(0, kVS_MODE); }
uint32_t backup::getDoubles_mode_play_count() const { return get(kDOUBLES_MODE); }
void backup::addDoubles_mode_play_count() { add(kDOUBLES_MODE); }
void backup::addDoubles_mode_play_count_buf() { addBuf(0, kDOUBLES_MODE); }
void backup::updateDoubles_mode_play_count_buf() { commit(0, kDOUBLES_MODE); }

uint32_t backup::getSelect_player(int32_t c) const { return get(kSELECT_PLAYER + 4 * characterOf(c)); }
void backup::addSelect_player(int32_t c) { add(kSELECT_PLAYER + 4 * characterOf(c)); }
// The character picks the counter inside the side's block, so the two sides keep separate counts
// until they are committed.
void backup::addSelect_player_buf(int32_t side, int32_t c) { addBuf(side, kSELECT_PLAYER + 4 * characterOf(c)); }
uint32_t backup::getVs_win_player(int32_t c) const { return get(kVS_WIN_PLAYER + 4 * characterOf(c)); }
void backup::addVs_win_player(int32_t c) { add(kVS_WIN_PLAYER + 4 * characterOf(c)); }
void backup::addVs_win_player_buf(int32_t side, int32_t c) { addBuf(side, kVS_WIN_PLAYER + 4 * characterOf(c)); }
uint32_t backup::getVs_lose_player(int32_t c) const { return get(kVS_LOSE_PLAYER + 4 * characterOf(c)); }
void backup::addVs_lose_player(int32_t c) { add(kVS_LOSE_PLAYER + 4 * characterOf(c)); }
void backup::addVs_lose_player_buf(int32_t side, int32_t c) { addBuf(side, kVS_LOSE_PLAYER + 4 * characterOf(c)); }

// Goes through each character, since nothing records which ones were counted; a counter at 0 adds
// nothing.
void backup::updateSelect_player_buf(int32_t side) {
    for (uint32_t c = 0; c < kCHARACTER_NUM; ++c) commit(side, kSELECT_PLAYER + 4 * c);
}
void backup::updateVs_win_player_buf(int32_t side) {
    for (uint32_t c = 0; c < kCHARACTER_NUM; ++c) commit(side, kVS_WIN_PLAYER + 4 * c);
}
void backup::updateVs_lose_player_buf(int32_t side) {
    for (uint32_t c = 0; c < kCHARACTER_NUM; ++c) commit(side, kVS_LOSE_PLAYER + 4 * c);
}

// A stored byte above the maximum reads as the maximum, and addKing_level stops there.
uint32_t backup::getKing_level() const { return std::min<uint32_t>(sram_.book[kKING_LEVEL], kKING_LEVEL_MAX); }
void backup::addKing_level() {
    uint32_t level = getKing_level();
    sram_.book[kKING_LEVEL] = static_cast<uint8_t>(level < kKING_LEVEL_MAX ? level + 1 : level);
}

// Takes a byte offset, which must leave room for four bytes. Beyond that, reads give 0 and writes
// are ignored, here and in the methods for the pending blocks.
uint32_t backup::readLong_sram(uint32_t offset) const {
    return offset <= kBOOKKEEPING_SIZE - 4 ? get32(sram_.book + offset) : 0;
}
void backup::writeLong_sram(uint32_t offset, uint32_t value) {
    if (offset <= kBOOKKEEPING_SIZE - 4) put32(sram_.book + offset, value);
}
uint32_t backup::readLong_sram_buf(int32_t side, uint32_t offset) const {
    return offset <= kBOOKKEEPING_SIZE - 4 ? get32(aPending_[getPlayer(side)] + offset) : 0;
}
void backup::writeLong_sram_buf(int32_t side, uint32_t offset, uint32_t value) {
    if (offset <= kBOOKKEEPING_SIZE - 4) put32(aPending_[getPlayer(side)] + offset, value);
}
// Clearing side 0 also drops the pending counts that belong to no side, such as total, VS and
// doubles play time.
void backup::clearSram_buf(int32_t side) { std::memset(aPending_[getPlayer(side)], 0, kBOOKKEEPING_SIZE); }
int32_t backup::getPlayer(int32_t side) { return clampTo(side, 0, 1); }

// Commits the counts that belong to one side and then writes the whole SRAM image. The shared
// counts in the block of side 0 are left for the two methods below.
int32_t backup::updateBackup_player_buf(int32_t side) {
    updateNum_of_play_buf(side);
    updateCard_play_buf(side);
    updateNew_card_buf(side);
    updatePulling_card_out_buf(side);
    updateAi_play_time_buf(side);
    updateTournament_mode_play_count_buf(side);
    updateChallenge_mode_play_count_buf(side);
    updateSelect_player_buf(side);
    updateVs_win_player_buf(side);
    updateVs_lose_player_buf(side);
    return updateBackup_sram_data_all();
}

// Commits the total and VS counts. Doubles counts stay pending until the finish method.
int32_t backup::updateBackup_player_common_every_buf() {
    updateTotal_play_time_buf();
    updateVs_play_time_buf();
    updateVs_mode_play_count_buf();
    return updateBackup_sram_data_all();
}

// Changes only the book; the caller must write it, as updateBackup_sram_data_all_with_player does.
// Total play time is committed here as well, to pick up what came in since the last commit.
void backup::updateBackup_player_common_finish_buf() {
    updateTotal_play_time_buf();
    updateDoubles_play_time_buf();
    updateDoubles_mode_play_count_buf();
}

// ---- timers and the run-time clock ------------------------------------------------

void backup::startTotal_play_time() { total_ = Timer{ulRun_time_, 0}; }
void backup::startAi_play_time() { ai_ = Timer{ulRun_time_, 0}; }
void backup::startVs_play_time() { vs_ = Timer{ulRun_time_, 0}; }
void backup::startDoubles_play_time() { doubles_ = Timer{ulRun_time_, 0}; }

// Returns only the seconds not yet reported: started at 100, a call at 107 gives 7 and a call at
// 110 gives 3. Callers can thus add each result without counting time twice.
uint32_t backup::updateTimer(Timer& timer) const {
    uint32_t elapsed = ulRun_time_ - timer.ulStart;
    uint32_t seconds = elapsed > timer.ulCounted ? elapsed - timer.ulCounted : 0;
    timer.ulCounted = elapsed;
    return seconds;
}

void backup::updateTotal_play_time() { add32(aPending_[0] + kTOTAL_PLAY_TIME, updateTimer(total_)); }
void backup::updateAi_play_time(int32_t side) { add32(aPending_[getPlayer(side)] + kAI_PLAY_TIME, updateTimer(ai_)); }
// VS time goes straight into the book, while the other three timers add to a pending block and
// need a commit.
void backup::updateVs_play_time() { add32(sram_.book + kVS_PLAY_TIME, updateTimer(vs_)); }
void backup::updateDoubles_play_time() { add32(aPending_[0] + kDOUBLES_PLAY_TIME, updateTimer(doubles_)); }

void backup::startPlay_time(int32_t side) {
    int32_t s = getPlayer(side);
    aPlay_start_[s] = ulRun_time_;
    aPlay_time_[s] = 0;
}
// Measured from the start each time instead of added up, so it may be called as often as wanted.
// The value stands still between calls.
void backup::updatePlay_time(int32_t side) {
    int32_t s = getPlayer(side);
    aPlay_time_[s] = ulRun_time_ - aPlay_start_[s];
}
uint32_t backup::getPlay_time(int32_t side) const { return aPlay_time_[getPlayer(side)]; }

// Books one finished play: the player's total, the longest and shortest times and the length zone.
// updatePlay_time must have run, and a second call would count the play again.
void backup::setPlay_time(int32_t side) {
    uint32_t t = aPlay_time_[getPlayer(side)];
    addTotal_play_time_player(side);
    if (t > getLongest_play_time()) setLongest_play_time(t);
    // 0 stands for no record yet; without that test no play could ever be shorter than the initial
    // value.
    if (t < getShortest_play_time() || getShortest_play_time() == 0) setShortest_play_time(t);
    // Zone 0 up to 3 minutes, then one a minute; zone 17 from 20 minutes on.
    uint32_t minutes = t / 60;
    // 250 seconds are 4 whole minutes and go to zone 1; 25 minutes give 22, which is cut to 17.
    addPlay_time_zone(minutes <= 3 ? 0 : std::min(minutes - 3, kPLAY_TIME_ZONE_NUM - 1));
}

void backup::initRun_time() {
    ulRemainder_us_ = 0;
    ulLast_us_ = 0;
    if (program_ != kPROGRAM_GAME) return;
    // Only the low 32 bits of the microseconds are kept. They wrap after about 71 minutes, so
    // updateRun_time must run more often than that to lose no time.
    if (device::Clock* clock = cabinetClock()) ulLast_us_ = static_cast<uint32_t>(clock->nowUs());
}

void backup::updateRun_time() {
    // The service menu's clock stands still.
    if (program_ != kPROGRAM_GAME) return;
    device::Clock* clock = cabinetClock();
    if (!clock) return;
    uint32_t now = static_cast<uint32_t>(clock->nowUs());
    // A wrap of the 32-bit clock counts one microsecond short.
    uint32_t elapsed = now >= ulLast_us_ ? now - ulLast_us_ : now - ulLast_us_ - 1;
    // Added in 64 bits, because the remainder and a long gap could together pass 32 bits.
    uint64_t remainder = static_cast<uint64_t>(ulRemainder_us_) + elapsed;
    // Whole units go to the run time and the rest is carried over, so short frames lose nothing.
    // With a unit of 1000000, a remainder of 2500000 adds 2 and leaves 500000.
    if (remainder > ulCountup_) {
        uint32_t whole = static_cast<uint32_t>(remainder / ulCountup_);
        ulRun_time_ += whole;
        remainder %= ulCountup_;
        add32(sram_.book + kTOTAL_TIME, whole);
        // Comes before the time stamp: if a new business day begins, the snapshot there must hold
        // the current credit counters.
        updateCredit();
        setTime_stamp();
    }
    ulRemainder_us_ = static_cast<uint32_t>(remainder);
    ulLast_us_ = now;
}

uint32_t backup::getRun_time() const { return ulRun_time_; }

void backup::setTime_stamp() {
    device::Clock* clock = cabinetClock();
    std::tm t{};
    if (!clock) return;
    int64_t now = clock->epochSeconds();
    // If the local time is not available, the stamp stays, and the day change is found at a later
    // call.
    if (!clock->localTime(now, &t)) return;
    // Used to go back to midnight and from there to 06:00. At 10:00 the business day began 4 hours
    // ago; at 02:00 it began 2 + 18 = 20 hours ago, on the calendar day before.
    int64_t sinceMidnight = static_cast<int64_t>(t.tm_hour) * 3600 + t.tm_min * 60 + t.tm_sec;
    // A business day starts at 06:00.
    int64_t dayStart = t.tm_hour >= 6 ? now - sinceMidnight + 21600 : now - sinceMidnight - 64800;
    // True for the first stamp of a new business day, and for a zeroed book. However many days the
    // cabinet was off, one row is added, because the stamp is then set to now.
    if (static_cast<int64_t>(get(kTIME_STAMP)) < dayStart) {
        // The rows overlap their new place, which needs memmove. The oldest row drops out, and the
        // freed row 0 takes the counters as they stand at the start of the day.
        std::memmove(sram_.book + kDAY_ROW + kDAY_ROW_SIZE, sram_.book + kDAY_ROW, kDAY_ROW_SIZE * (kDAY_NUM - 1));
        std::memcpy(sram_.book + kDAY_ROW, sram_.book + kCOIN, kDAY_ROW_SIZE);
    }
    put32(sram_.book + kTIME_STAMP, static_cast<uint32_t>(now));
}

// ---- rankings ----------------------------------------------------------------------

uint32_t backup::getTournament_singles_rank(uint32_t score) const { return rankOf(sram_.singlesScore, score); }

// Inserts an entry at its place and pushes the lower ones down; the last drops out, and a score
// below them all changes nothing. Score, character and name must move together, as the place
// number is their only link.
void backup::setTournament_singles(uint32_t score, uint8_t character, const char* name) {
    uint32_t p = rankOf(sram_.singlesScore, score);
    if (p >= kRANK_NUM) return;
    // The number of places below p, without the one that drops out; for the last place it is 0 and
    // nothing moves.
    uint32_t moved = kRANK_NUM - 1 - p;
    std::memmove(sram_.singlesScore[p + 1], sram_.singlesScore[p], 4 * moved);
    std::memmove(&sram_.singlesCharacter[p + 1], &sram_.singlesCharacter[p], moved);
    std::memmove(sram_.singlesName[p + 1], sram_.singlesName[p], kNAME_SIZE * moved);
    put32(sram_.singlesScore[p], score);
    sram_.singlesCharacter[p] = character;
    storeName(sram_.singlesName[p], name);
}

// Null pointers skip the character or the name. A place past the end gives score 0, character 0
// and an empty name.
uint32_t backup::getTournament_singles(uint32_t place, uint8_t* character, char* name) const {
    if (place >= kRANK_NUM) {
        if (character) *character = 0;
        if (name) name[0] = '\0';
        return 0;
    }
    if (character) *character = rankCharacter(sram_.singlesCharacter[place]);
    copyName(name, sram_.singlesName[place]);
    return get32(sram_.singlesScore[place]);
}

void backup::setTournament_singles_default() {
    for (uint32_t p = 0; p < kRANK_NUM; ++p) {
        // Gives 1000000, 990000, 980000 and so on, in the descending order that rankOf needs.
        put32(sram_.singlesScore[p], kDEFAULT_TOP_SCORE - kDEFAULT_SCORE_STEP * p);
        sram_.singlesCharacter[p] = static_cast<uint8_t>(p % kDEFAULT_NAME_NUM);
        defaultName(sram_.singlesName[p], p);
    }
}

bool backup::isTournament_singles_nodata() const { return noScores(sram_.singlesScore); }

uint32_t backup::getTournament_doubles_rank(uint32_t score) const { return rankOf(sram_.doublesScore, score); }

// Works like the singles insert, with one score for the pair and two characters and names that
// move together.
void backup::setTournament_doubles(uint32_t score, uint8_t character1, uint8_t character2, const char* name1,
                                   const char* name2) {
    uint32_t p = rankOf(sram_.doublesScore, score);
    if (p >= kRANK_NUM) return;
    uint32_t moved = kRANK_NUM - 1 - p;
    std::memmove(sram_.doublesScore[p + 1], sram_.doublesScore[p], 4 * moved);
    std::memmove(sram_.doublesCharacter[p + 1], sram_.doublesCharacter[p], 2 * moved);
    std::memmove(sram_.doublesName[p + 1], sram_.doublesName[p], 2 * kNAME_SIZE * moved);
    put32(sram_.doublesScore[p], score);
    sram_.doublesCharacter[p][0] = character1;
    sram_.doublesCharacter[p][1] = character2;
    storeName(sram_.doublesName[p][0], name1);
    storeName(sram_.doublesName[p][1], name2);
}

uint32_t backup::getTournament_doubles(uint32_t place, uint8_t* character1, uint8_t* character2, char* name1,
                                       char* name2) const {
    if (place >= kRANK_NUM) {
        if (character1) *character1 = 0;
        if (character2) *character2 = 0;
        if (name1) name1[0] = '\0';
        if (name2) name2[0] = '\0';
        return 0;
    }
    if (character1) *character1 = rankCharacter(sram_.doublesCharacter[place][0]);
    if (character2) *character2 = rankCharacter(sram_.doublesCharacter[place][1]);
    copyName(name1, sram_.doublesName[place][0]);
    copyName(name2, sram_.doublesName[place][1]);
    return get32(sram_.doublesScore[place]);
}

void backup::setTournament_doubles_default() {
    for (uint32_t p = 0; p < kRANK_NUM; ++p) {
        put32(sram_.doublesScore[p], kDEFAULT_TOP_SCORE - kDEFAULT_SCORE_STEP * p);
        for (uint32_t k = 0; k < 2; ++k) {
            // Partners take neighbouring numbers: place 0 gets 0 and 1, place 1 gets 2 and 3,
            // starting over after the last name.
            sram_.doublesCharacter[p][k] = static_cast<uint8_t>((2 * p + k) % kDEFAULT_NAME_NUM);
            defaultName(sram_.doublesName[p][k], 2 * p + k);
        }
    }
}

bool backup::isTournament_doubles_nodata() const { return noScores(sram_.doublesScore); }

uint32_t backup::readLong_sram_tournament_singles(uint32_t place) const {
    return place < kRANK_NUM ? get32(sram_.singlesScore[place]) : 0;
}
// Writes the raw score without sorting or moving names; the caller must keep the descending order.
// The doubles method is the same.
void backup::writeLong_sram_tournament_singles(uint32_t place, uint32_t score) {
    if (place < kRANK_NUM) put32(sram_.singlesScore[place], score);
}
uint32_t backup::readLong_sram_tournament_doubles(uint32_t place) const {
    return place < kRANK_NUM ? get32(sram_.doublesScore[place]) : 0;
}
void backup::writeLong_sram_tournament_doubles(uint32_t place, uint32_t score) {
    if (place < kRANK_NUM) put32(sram_.doublesScore[place], score);
}

// ---- challenge results ---------------------------------------------------------

uint32_t backup::ringIndex(uint32_t category, uint32_t mission) const {
    // The slot the next result goes into. A stored byte outside the ring reads as 0, so it cannot
    // index past the results.
    uint8_t i = sram_.resultIndex[category][mission];
    return i < kRESULT_NUM ? i : 0;
}

uint32_t backup::ringCount(uint32_t category, uint32_t mission) const {
    return std::min<uint32_t>(sram_.resultNum[category][mission], kRESULT_NUM);
}

// Writes at the ring index and then moves it on, so that once the ring is full the oldest result
// is replaced. The count grows up to kRESULT_NUM and stays there.
void backup::setChallenge_mission_result(int32_t category, int32_t mission, uint32_t result) {
    uint32_t r = categoryOf(category), m = missionOf(mission);
    uint32_t i = ringIndex(r, m);
    put32(sram_.result[r][m][i], result);
    sram_.resultIndex[r][m] = static_cast<uint8_t>((i + 1) % kRESULT_NUM);
    uint32_t count = ringCount(r, m);
    sram_.resultNum[r][m] = static_cast<uint8_t>(count < kRESULT_NUM ? count + 1 : count);
}

uint32_t backup::getChallenge_mission_result_average(int32_t category, int32_t mission, uint32_t fallback) const {
    uint32_t r = categoryOf(category), m = missionOf(mission);
    uint32_t count = ringCount(r, m);
    // Without results there is nothing to divide by, so half of the fallback is returned.
    if (count == 0) return fallback / 2;
    uint32_t sum = 0;
    // The ring fills from slot 0, so the first count entries are the ones in use. Results of 10,
    // 20 and 30 average to 20; a saturated sum gives a lower average instead of a wrapped one.
    for (uint32_t i = 0; i < count; ++i) sum = addSaturated(sum, get32(sram_.result[r][m][i]));
    return sum / count;
}

// Records the result as well as ranking it, so each call takes up a slot. Here the index names the
// slot written last, unlike the mission ring, where it names the next one.
uint32_t backup::getChallenge_total_result_rank(uint32_t result) {
    uint32_t last = sram_.totalIndex[0] < kRESULT_NUM ? sram_.totalIndex[0] : 0;
    uint32_t i = (last + 1) % kRESULT_NUM;
    sram_.totalIndex[0] = static_cast<uint8_t>(i);
    put32(sram_.total[i], result);
    uint32_t sorted[kRESULT_NUM];
    for (uint32_t k = 0; k < kRESULT_NUM; ++k) sorted[k] = get32(sram_.total[k]);
    std::sort(std::begin(sorted), std::end(sorted), [](uint32_t a, uint32_t b) { return a > b; });
    // The result was stored just before, so the search always finds it. Against 50 and 30 a result
    // of 40 gets rank 1; equal results share the best of their places, and empty slots sort last
    // as 0.
    uint32_t rank = 0;
    while (rank < kRESULT_NUM - 1 && sorted[rank] != result) ++rank;
    return rank;
}

uint32_t backup::readLong_sram_challenge_mission_result(int32_t category, int32_t mission, uint32_t index) const {
    return index < kRESULT_NUM ? get32(sram_.result[categoryOf(category)][missionOf(mission)][index]) : 0;
}
// Leaves the ring's index and count alone, so a value written past the count does not enter the
// average.
void backup::writeLong_sram_challenge_mission_result(int32_t category, int32_t mission, uint32_t index,
                                                     uint32_t value) {
    if (index < kRESULT_NUM) put32(sram_.result[categoryOf(category)][missionOf(mission)][index], value);
}
uint32_t backup::readLong_sram_challenge_total_result(uint32_t index) const {
    return index < kRESULT_NUM ? get32(sram_.total[index]) : 0;
}
void backup::writeLong_sram_challenge_total_result(uint32_t index, uint32_t value) {
    if (index < kRESULT_NUM) put32(sram_.total[index], value);
}

// ---- card store ----------------------------------------------------------------------

void backup::getBackup_card_data(int32_t slot, uint8_t* buffer) const {
    // Copies a whole image, so the buffer must hold kCARD_SIZE bytes; the setter reads as many. A
    // null buffer does nothing.
    if (buffer) std::memcpy(buffer, sram_.card[slotOf(slot)], kCARD_SIZE);
}
void backup::setBackup_card_data(int32_t slot, const uint8_t* buffer) {
    if (buffer) std::memcpy(sram_.card[slotOf(slot)], buffer, kCARD_SIZE);
}
uint8_t backup::getBackup_card_data_type(int32_t slot) const { return sram_.cardType[slotOf(slot)]; }
// The slot is kept below kCARD_NUM, so this cannot reach the current-slot bytes behind the types.
void backup::setBackup_card_card_data_type(int32_t slot, uint8_t type) { sram_.cardType[slotOf(slot)] = type; }
uint32_t backup::getBackup_card_serial_id(int32_t slot) const { return get32(sram_.cardSerial[slotOf(slot)]); }
void backup::setBackup_card_serial_id(int32_t slot, uint32_t serial) { put32(sram_.cardSerial[slotOf(slot)], serial); }
uint32_t backup::getBackup_card_value_data(int32_t slot) const { return get32(sram_.cardValue[slotOf(slot)]); }
void backup::setBackup_card_value_data(int32_t slot, uint32_t value) { put32(sram_.cardValue[slotOf(slot)], value); }

// Returns a slot number across the whole store, which the card methods above accept as it is.
int32_t backup::getBackup_card_currentID(int32_t group) const {
    uint32_t g = groupOf(group), first = g * kCARD_GROUP_SIZE;
    uint8_t slot = sram_.cardType[kCARD_NUM + g];
    // A slot outside the group counts as its first.
    return static_cast<int32_t>(slot >= first && slot < first + kCARD_GROUP_SIZE ? slot : first);
}

// Takes no slot: it moves the group on to its next one and from the last back to the first. In
// group 1, slot 2 * kCARD_GROUP_SIZE - 1 is followed by kCARD_GROUP_SIZE. The card type region
// must then be written to keep it.
void backup::setBackup_card_currentID(int32_t group) {
    uint32_t g = groupOf(group), first = g * kCARD_GROUP_SIZE;
    uint32_t slot = static_cast<uint32_t>(getBackup_card_currentID(group));
    sram_.cardType[kCARD_NUM + g] = static_cast<uint8_t>(slot + 1 < first + kCARD_GROUP_SIZE ? slot + 1 : first);
}

// ---- cabinet helpers -------------------------------------------------------------------

void backup::setLed(uint8_t value) {
    // Only a change is sent. The remembered value starts at 0, so a first call with 0 sends
    // nothing.
    if (value != ucLed_) amDipswSetLed(value);
    ucLed_ = value;
}

uint8_t backup::getDipsw() {
    // Stays 0 if the call delivers nothing, as its result is not checked.
    uint8_t value = 0;
    amDipswGetData(&value);
    return value;
}

// These point into the arcade context; the caller must not free them.
const char* backup::getMainBDSerialID() { return _sArcadeManager::_arcadeContext.staticData.m_SerialId; }
const char* backup::getBaseBDSerialID() { return _sArcadeManager::_arcadeContext.baseBoardSerialId; }
uint8_t backup::getRegion() { return _sArcadeManager::_arcadeContext.staticData.m_Region; }

// Reads the first four bytes of the card's PCI configuration space, vendor id and then device id,
// low byte first: DE 10 is 0x10DE. A missing reader, a short read or another card gives -1.
int32_t backup::grabGraphic_board() {
    uint8_t id[4] = {};
    device::PciFiles* pci = device::devices().pci;
    int32_t got = pci ? pci->read(kGRAPHICS_CARD, id, sizeof(id)) : -1;
    slGraphic_board_ = -1;
    if (got >= 4) {
        uint32_t vendor = id[0] | static_cast<uint32_t>(id[1]) << 8;
        uint32_t device = id[2] | static_cast<uint32_t>(id[3]) << 8;
        if (vendor == 0x10DE && device == 0x0045) slGraphic_board_ = 0;
        if (vendor == 0x10DE && device == 0x00F5) slGraphic_board_ = 1;
    }
    return slGraphic_board_;
}

// Returns the result of the last grabGraphic_board without reading the card again.
int32_t backup::getGraphic_board() { return slGraphic_board_; }
