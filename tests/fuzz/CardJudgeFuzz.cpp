// Fuzz target: the service menu's card test over search results of any
// content. The input's first byte picks the test (read, write back or
// restore), the rest is the search result as the reader jobs hand it over.
// The side judges the cards and builds its write request: no more game cards
// than the result may count, none with a length the reader cannot read, and
// every area of the write request either a whole card or nothing.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emu/cardrw/CardReaders.h"
#include "servicemenu/card/CardManager.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// One manager for the run, its lines on silent emulated readers.
cardManager& manager() {
    // Gone at exit, after the readers and the manager.
    struct TempDir {
        std::string path;
        TempDir() {
            path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/cardjudge-XXXXXX";
            fuzz::require(mkdtemp(path.data()) != nullptr);
        }
        ~TempDir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static TempDir dir;
    static emu::CardReaders readers(dir.path);
    static std::unique_ptr<cardManager> m = [] {
        readers.setSilent(0, true);
        readers.setSilent(1, true);
        emu::CardReaders::activate(&readers);
        return std::make_unique<cardManager>();
    }();
    return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    cardManager& m = manager();
    IccdSearchResult& result = cardManager::m_r_result_[0];
    std::memset(&result, 0, sizeof result);
    std::memcpy(&result, data + 1, std::min(size - 1, sizeof result));
    m.m_mode = data[0] % 4;
    m.m_state[0] = 7;
    m.m_errors[0] = 0;
    for (int call = 0; call < 6 && m.m_state[0] != 12 && m.m_state[0] != 14; ++call) m.exec(0);

    const long counted = result.count == 1 || result.count == 2 ? result.count : 0;
    fuzz::require(m.m_game_cards[0] <= static_cast<unsigned long>(counted));
    for (long k = 0; k < 2; ++k) {
        if (m.m_game_flag[0][k]) fuzz::require(k < counted && result.card(static_cast<int32_t>(k)).bytes <= 1920);
    }
    fuzz::require(m.m_restored_count[0] == 0);   // no card store here
    if (m.m_state[0] == 12) {
        const IccdWriteReq& w = cardManager::m_w_req_[0];
        fuzz::require(w.areas >= 1 && w.areas <= 2);
        for (long k = 0; k < 2; ++k) {
            const uint16_t length = w.area(static_cast<int32_t>(k)).length;
            fuzz::require(length == (m.m_game_flag[0][k] ? 1920 : 0));
        }
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // Two game cards for the write test, and one for the restore.
    for (uint8_t mode : {uint8_t{2}, uint8_t{3}}) {
        IccdSearchResult r{};
        r.count = mode == 2 ? 2 : 1;
        for (int32_t k = 0; k < 2; ++k) {
            r.card(k).bytes = 1920;
            r.card(k).header.code[0] = device::card::kGameCode0;
            r.card(k).header.code[1] = device::card::kGameCode1;
        }
        std::string s(1, static_cast<char>(mode));
        s.append(reinterpret_cast<const char*>(&r), sizeof r);
        seeds->push_back(s);
    }
}
