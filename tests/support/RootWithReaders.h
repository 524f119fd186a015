// The headless root with the emulated card readers, switched on before the
// root starts (its card manager opens the serial lines when it is made),
// and what card tests do with them: wait for the readers' reset, put a
// card built by the card builder into a side's slot, turn a side's lock
// switch.
//
//     testsupport::RootWithReaders root;
//     ASSERT_TRUE(root.start());
//     ASSERT_TRUE(root.resetReaders());
//     root.insert(0, "mine", &record, 30);
//     root.setLock(0, true);      // or panelLock(0, true) under root frames
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "device/serial/SerialLines.h"
#include "emu/cardrw/CardReaders.h"
#include "emu/kit/Kit.h"
#include "game/core/Tennis.h"
#include "game/data/CardManager.h"
#include "src/system/InterfaceJvs.h"
#include "tests/support/CardBuilder.h"
#include "tests/support/HeadlessTennis.h"

namespace testsupport {

class RootWithReaders {
public:
    explicit RootWithReaders(std::string conf = "") : game(std::move(conf)) {}
    ~RootWithReaders() { stop(); }
    RootWithReaders(const RootWithReaders&) = delete;
    RootWithReaders& operator=(const RootWithReaders&) = delete;

    bool start() {
        cardsDir = game.stateDir() + "/cards";
        if (mkdir(cardsDir.c_str(), 0700) != 0) return false;
        readers = std::make_unique<emu::CardReaders>(cardsDir);
        emu::CardReaders::activate(readers.get());
        // The root's sound numbers its cue sheets from 0 on a fresh kit.
        emu::kit::reset();
        return game.start() && g_pTennis->pCardManager_ != nullptr;
    }
    void stop() {
        if (!readers) return;
        for (uint32_t side : {0u, 1u}) setLock(side, false);
        game.stop();
        emu::CardReaders::activate(nullptr);
        device::setSerialSource(nullptr);
        readers.reset();
        emu::kit::reset();
    }

    // Steps the card manager's start-up until the readers answer their
    // reset (at most limit frames).
    bool resetReaders(int limit = 3000) {
        cardManager* m = g_pTennis->pCardManager_;
        for (int n = 0; n < limit; ++n) {
            if (m->jobs()->iccd_check_system(0) == 1) return true;
            m->startup_exec();
            readers->settle();
        }
        return m->jobs()->iccd_check_system(0) == 1;
    }

    // A card file named name (a game card holding d with life plays, or a
    // blank card without d) put into the side's slot.
    CardBuilder insert(uint32_t side, const char* name, const CARD_DATA* d, int32_t life) {
        CardBuilder b(name);
        if (d != nullptr) b.game(*d, life);
        inserted = b.write(cardsDir) && readers->insert(side, name) == nullptr;
        return b;
    }

    static _sInterfaceJvs::PORT_NUMBER port(uint32_t side) { return side ? _sInterfaceJvs::PORT_1 : _sInterfaceJvs::PORT_0; }
    // The side's card-lock switch, as the root's JVS words read it.
    static void setLock(uint32_t side, bool on) {
        auto* p = _sInterfaceJvs::getPortInfo(port(side));
        if (on) p->ulStatus |= cardManager::kLOCK_SWITCH;
        else p->ulStatus &= ~cardManager::kLOCK_SWITCH;
    }

    // The same switch on the emulated panel (push switch 4 of the side's
    // player), for tests that run the root's frames: each frame reads the
    // board's switches into the JVS words.
    void panelLock(uint32_t side, bool on) {
        game.control(std::string(on ? "press " : "release ") + (side ? "2" : "1") + " PUSH4");
    }

    HeadlessTennis game;
    std::string cardsDir;
    std::unique_ptr<emu::CardReaders> readers;
    // Whether the last insert wrote its file and the reader took it.
    bool inserted = false;
};

}  // namespace testsupport
