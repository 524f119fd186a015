// Fuzz target: any bytes as the contents of the game's SRAM regions (and the
// settings of its EEPROM image), each stored with a right CRC and id on an
// emulated cabinet, then the backup's start and every accessor. A region
// with a right CRC can hold anything: indices, counts, slots and characters
// must stay inside their tables, and names must come back terminated.
//
// Input: a selector byte, then the bytes of what it selects; again until the
// input ends. Selectors below 226 name an SRAM region (its data bytes follow,
// zero-filled when the input runs out), any other the settings bytes 16-53
// of the EEPROM image. The last byte's low five bits at 0 also run the
// writers.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emu/board/Cabinet.h"
#include "game/data/Backup.h"
#include "src/system/ArcadeBackup.h"
#include "src/system/ArcadeManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/game/data/BackupRecords.h"

namespace {

using namespace backuptest;
using fuzz::require;

constexpr uint32_t kSramBytes = 154320;
constexpr uint32_t kEepromBytes = 2 * (kHeader + kImageSize);

// One emulated cabinet for the whole run, with the records of a first start
// kept to start every input from.
struct Setup {
    std::string dir;
    emu::Cabinet cabinet;
    std::vector<uint8_t> sram, eeprom;

    Setup() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/backup-fuzz-XXXXXX";
        require(mkdtemp(pattern.data()) != nullptr);
        dir = pattern;
        require(cabinet.open((dir + "/state").c_str()));
        emu::Cabinet::activate(&cabinet);
        // Tuesday 2024-01-02 05:59:58, close to a business day's start.
        cabinet.clock().setWallTime(1704175198);
        arcade::_sArcadeManager::initialize();
        {
            backup b;
            b.init();
        }
        sram.assign(cabinet.board().sram() + kSramAt, cabinet.board().sram() + kSramAt + kSramBytes);
        eeprom.assign(cabinet.eeprom().bytes() + kEepromAt, cabinet.eeprom().bytes() + kEepromAt + kEepromBytes);
    }
    ~Setup() {
        arcade::_sArcadeManager::terminate();
        emu::Cabinet::activate(nullptr);
        cabinet.close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Parameters for the accessors, taken round the input.
struct Params {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    uint8_t byte() { return n ? p[at++ % n] : 0; }
    int32_t index() { return static_cast<int8_t>(byte()); }
    uint32_t value() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }
};

void requireName(const char* name) { require(strnlen(name, 32) < 32); }

void exercise(backup& b, Params& in, bool writers) {
    // Settings and close time.
    int32_t values[] = {b.getCard_rw_1p_use(), b.getCard_rw_2p_use(), b.getDifficulty(), b.getMatch_cpu(),
                        b.getMatch_vs(), b.getMatch_doubles(), b.getTiebreak(), b.getServer(), b.getDeuce(),
                        b.getClose_setting_everyday()};
    require(values[0] >= -2 && values[0] <= 0 && values[1] >= -2 && values[1] <= 0);
    require(values[2] >= 0 && values[2] <= 3);
    for (int i = 3; i < 6; ++i) require(values[i] >= 1 && values[i] <= 6);
    require(values[6] <= 2 && values[7] <= 1 && values[8] <= 7 && values[9] <= 2);
    (void)b.isAdvertise_sound(), (void)b.isEvent(), (void)b.isMph(), (void)b.isDoubles();
    for (int32_t day : {in.index(), 0, 6, 7, -1}) {
        int32_t code = b.getClose_setting_time(day);
        require(code >= -1 && code <= 40);
        int32_t h, m;
        b.getClose_time(h, m, day, 15);
        require(h >= 18 && h <= 29 && m >= 0 && m < 60);
    }
    int32_t h, m, w;
    b.getNowDate(h, m, w);
    require(w >= 0 && w <= 6);
    (void)b.isClose_setting_time(), (void)b.isClose_setting_time_warning();

    // Bookkeeping.
    for (int k = 0; k < 3; ++k) {
        int32_t i = in.index();
        (void)b.getCoin(i), (void)b.getCoin_today(i), (void)b.getCoin_old(i, in.index());
        (void)b.getCard_play(i), (void)b.getTotal_play_time_player(i), (void)b.getAi_play_time_buf(i);
        (void)b.getSelect_player(i), (void)b.getVs_win_player(i), (void)b.getVs_lose_player(i);
        (void)b.getPlay_time_zone(static_cast<uint32_t>(i)), (void)b.getPlay_time(i);
        (void)b.getTotal_coin_old(i), (void)b.getCredit_old(i), (void)b.getService_credit_old(i);
        (void)b.getTotal_credit_old(i);
        (void)b.readLong_sram(in.value() % 1000), (void)b.readLong_sram_buf(i, in.value());
        b.addCoin(i), b.addCard_play(i), b.addSelect_player(i), b.addVs_win_player(i), b.addVs_lose_player(i);
        b.addNum_of_play_buf(i), b.addCard_play_buf(i), b.addNew_card_buf(i), b.addPulling_card_out_buf(i);
        b.addAi_play_time_buf(i), b.addTournament_mode_play_count_buf(i), b.addChallenge_mode_play_count_buf(i);
        b.addSelect_player_buf(i, in.index()), b.addVs_win_player_buf(i, in.index());
        b.addVs_lose_player_buf(i, in.index()), b.addPlay_time_zone(static_cast<uint32_t>(in.index()));
        b.writeLong_sram(in.value() % 1000, in.value());
        b.writeLong_sram_buf(i, in.value() % 1000, in.value());
    }
    require(b.getKing_level() <= 99);
    b.addKing_level();
    require(b.getKing_level() <= 99);
    (void)b.getTotal_coin(), (void)b.getCredit(), (void)b.getService_credit(), (void)b.getTotal_credit();
    (void)b.getTotal_coin_today(), (void)b.getCredit_today(), (void)b.getService_credit_today();
    (void)b.getTotal_credit_today(), (void)b.getNum_of_play(), (void)b.getNew_card(), (void)b.getPulling_card_out();
    (void)b.getTotal_time(), (void)b.getTotal_play_time(), (void)b.getAi_play_time(), (void)b.getVs_play_time();
    (void)b.getDoubles_play_time(), (void)b.getLongest_play_time(), (void)b.getShortest_play_time();
    (void)b.getTournament_mode_play_count(), (void)b.getChallenge_mode_play_count();
    (void)b.getVs_mode_play_count(), (void)b.getDoubles_mode_play_count();
    b.startTotal_play_time(), b.startAi_play_time(), b.startVs_play_time(), b.startDoubles_play_time();
    b.startPlay_time(in.index());
    b.addTotal_play_time_buf(), b.addVs_play_time_buf(), b.addDoubles_play_time_buf();
    b.addVs_mode_play_count_buf(), b.addDoubles_mode_play_count_buf();
    // Two seconds of the cabinet clock: run time, the credit copy, the day rows.
    for (int k = 0; k < 2; ++k) {
        arcade::_sArcadeManager::_arcadeContext.backup.m_Bookkeeping.counter[k] = in.value();
        emu::Cabinet::active()->clock().advanceUs(1000001);
        b.exec();
    }
    b.updateTotal_play_time(), b.updateAi_play_time(in.index()), b.updateVs_play_time();
    b.updateDoubles_play_time(), b.updatePlay_time(in.index()), b.setPlay_time(in.index());
    b.updateBackup_player_common_finish_buf();
    b.updateCredit();

    // Rankings.
    for (uint32_t place : {0u, 99u, 100u, static_cast<uint32_t>(in.index())}) {
        uint8_t c1 = 0, c2 = 0;
        char n1[32], n2[32];
        (void)b.getTournament_singles(place, &c1, n1);
        require(c1 <= 14);
        requireName(n1);
        (void)b.getTournament_doubles(place, &c1, &c2, n1, n2);
        require(c1 <= 14 && c2 <= 14);
        requireName(n1);
        requireName(n2);
        (void)b.readLong_sram_tournament_singles(place), (void)b.readLong_sram_tournament_doubles(place);
    }
    char name[33] = {};
    for (int i = 0; i < 32; ++i) name[i] = static_cast<char>(in.byte() | 1);
    uint32_t score = in.value();
    require(b.getTournament_singles_rank(score) <= 100 && b.getTournament_doubles_rank(score) <= 100);
    b.setTournament_singles(score, in.byte(), name);
    b.setTournament_doubles(in.value(), in.byte(), in.byte(), name, nullptr);
    b.writeLong_sram_tournament_singles(static_cast<uint32_t>(in.index()), in.value());
    b.writeLong_sram_tournament_doubles(static_cast<uint32_t>(in.index()), in.value());
    (void)b.isTournament_singles_nodata(), (void)b.isTournament_doubles_nodata();

    // Challenge results.
    for (int k = 0; k < 3; ++k) {
        int32_t r = in.index(), mission = in.index();
        (void)b.getChallenge_mission_result_average(r, mission, in.value());
        b.setChallenge_mission_result(r, mission, in.value());
        uint32_t i = static_cast<uint32_t>(in.index());
        (void)b.readLong_sram_challenge_mission_result(r, mission, i);
        b.writeLong_sram_challenge_mission_result(r, mission, i, in.value());
        require(b.getChallenge_total_result_rank(in.value()) < 100);
        (void)b.readLong_sram_challenge_total_result(i);
        b.writeLong_sram_challenge_total_result(i, in.value());
    }

    // Card store.
    std::vector<uint8_t> image(2048);
    for (int k = 0; k < 3; ++k) {
        int32_t slot = in.index(), group = in.index();
        b.getBackup_card_data(slot, image.data());
        b.setBackup_card_data(slot, image.data());
        b.setBackup_card_card_data_type(slot, b.getBackup_card_data_type(slot));
        b.setBackup_card_serial_id(slot, b.getBackup_card_serial_id(slot) + 1);
        b.setBackup_card_value_data(slot, b.getBackup_card_value_data(slot) + 1);
        for (int32_t g = 0; g < 4; ++g) {
            int32_t current = b.getBackup_card_currentID(g);
            require(current >= 5 * g && current <= 5 * g + 4);
        }
        b.setBackup_card_currentID(group);
    }

    // Settings setters.
    b.setCard_rw_1p_use(in.index()), b.setCard_rw_2p_use(in.index()), b.setDifficulty(in.index());
    b.setMatch_cpu(in.index()), b.setMatch_vs(in.index()), b.setMatch_doubles(in.index());
    b.setTiebreak(in.index()), b.setServer(in.index()), b.setDeuce(in.index());
    b.setClose_setting_everyday(in.index()), b.setClose_setting_time(in.index(), in.index());
    b.setAdvertise_sound(in.byte() & 1), b.setEvent(in.byte() & 1), b.setMph(in.byte() & 1);
    b.setDoubles(in.byte() & 1);

    if (!writers) return;
    require(b.updateBackup_sram_data_all_with_player() == 0);
    require(b.updateBackup_eeprom_data() == 0);
    require(b.clearSram() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    uint8_t* sram = setup.cabinet.board().sram();
    uint8_t* rom = setup.cabinet.eeprom().bytes();
    std::memcpy(sram + kSramAt, setup.sram.data(), kSramBytes);
    std::memcpy(rom + kEepromAt, setup.eeprom.data(), kEepromBytes);

    std::vector<uint8_t> image(rom + kEepromAt + kHeader, rom + kEepromAt + kHeader + kImageSize);
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at < size;) {
        uint8_t selector = data[at++];
        uint32_t want = selector < kRegions ? regionAt(selector).size : kImageSize - 16;
        bytes.assign(want, 0);
        size_t n = size - at < want ? size - at : want;
        if (n) std::memcpy(bytes.data(), data + at, n);
        at += n;
        if (selector < kRegions) {
            putRegion(sram, selector, bytes.data());
        } else {
            std::memcpy(image.data() + 16, bytes.data(), want);
            putImage(rom, image.data());
        }
    }

    std::vector<uint8_t> stored(sram + kSramAt, sram + kSramAt + kSramBytes);
    backup b;
    b.init();
    // The image carries our identifier, so nothing is reset or written.
    require(b.isGameId_registered());
    require(std::memcmp(sram + kSramAt, stored.data(), kSramBytes) == 0);
    Params in{data, size};
    exercise(b, in, size > 0 && (data[size - 1] & 0x1F) == 0);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto region = [](uint32_t index, uint8_t fill, uint32_t size) {
        std::string s(1, static_cast<char>(index));
        s.append(size, static_cast<char>(fill));
        return s;
    };
    // Ring positions and counts past their ends, a current slot outside its
    // group, characters past the roster, names without a NUL, the king level
    // and day rows of the bookkeeping, and settings codes nobody writes.
    seeds->push_back(region(120, 0xFF, 1) + region(172, 0xFF, 1) + region(225, 0xC8, 1));
    seeds->push_back(region(21, 0x63, 24) + region(63, 0x0F, 100) + region(66, 0xFF, 200));
    seeds->push_back(region(64, 'N', 3200) + region(67, 'M', 6400));
    seeds->push_back(region(0, 0xFF, 981) + region(62, 0, 400));
    seeds->push_back(region(255, 0xFF, 38) + std::string(1, '\x20'));
    seeds->push_back(region(68, 0xFF, 400) + region(171, 0x64, 1) + region(223, 0x65, 1) + region(224, 0xFF, 400));
}
