// Fuzz target: any text as the emulated cabinet's control channel and set-up
// file. Each line is parsed both ways and, as a command, run against a
// cabinet of two boards; nothing may reach outside what the cabinet has.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emu/board/Cabinet.h"
#include "emu/board/Control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static emu::Cabinet* cabinet = [] {
        auto* c = new emu::Cabinet;
        c->jvs().setBoards(2);
        return c;
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);

        emu::ControlCommand c;
        if (!emu::parseControlLine(line, &c)) {
            if (c.board < 1 || c.board > emu::JvsBus::kMaxBoards || c.player > emu::JvsBus::kMaxPlayers)
                __builtin_trap();
            if (c.op == emu::ControlOp::kDip && c.index > 7) __builtin_trap();
            if (!c.name.empty() && (c.name.data() < line.data() || c.name.data() + c.name.size() > line.data() + line.size() ||
                                    !emu::validCardName(c.name) || c.player < 1 || c.player > emu::kCardSlots))
                __builtin_trap();
        }
        cabinet->panel().execute(line);

        emu::ConfigEntry e;
        if (!emu::parseConfigLine(line, &e)) {
            if (e.key == emu::ConfigKey::kId &&
                (e.text.data() < line.data() || e.text.data() + e.text.size() > line.data() + line.size()))
                __builtin_trap();
            if (e.key == emu::ConfigKey::kBoards && e.value > emu::JvsBus::kMaxBoards) __builtin_trap();
        }
    }
    // The taps and inputs the lines left are read out as a board would.
    cabinet->jvs().switchOn(1, 1, 0);
    cabinet->jvs().outputs(2);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back("press 1 START\ntap 2 PUSH10 3\n@2 release 1 up\npress test\n");
    seeds->push_back("coin 1 0x10\n@2 coin-condition 2 jam\nanalog 7 65535\n# comment\n");
    seeds->push_back("dip 8 on\ndip set 0xE0\nwait 2\n\n");
    seeds->push_back("card 1 insert alice\ncard 2 status 0x8003 2\ncard 1 damage alice 9\ncard 2 silent on\n");
    seeds->push_back("jvs.boards = 2\nboard2.id = MAKER;BOARD;1.0\nboard1.switches = 13\ndip = 0x21\n");
}
