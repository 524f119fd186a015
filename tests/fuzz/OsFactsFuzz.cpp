// Fuzz target: any text as the cabinet's memory table, PCI table, PCI list
// and size files. The readers must stay inside the text whatever it holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "servicemenu/pages/TclOsFacts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tclos::leadingDecimal(tclos::memTotalLines(text), 32);
    tclos::leadingDecimal(text, 32);
    if (tclos::readText(tclos::graphicsDeviceLine(text), 64).size() > 64) __builtin_trap();
    if (tclos::soundBoard(text).size() > 64) __builtin_trap();
    tclos::cutLines(text, "%");
    tclos::listed(text, "MPC8272");
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back("MemTotal:       515384 kB\nMemFree:        301120 kB\n");
    seeds->push_back(
        "PCI devices found:\n  Bus  1, device   0, function  0:\n"
        "    VGA compatible controller: PCI device 10de:0141 (nVidia Corporation) (rev 162).\n");
    seeds->push_back("02:02.0 Multimedia audio controller: %Creative%Sound Blaster%\n00:1f.5 Multimedia audio controller: x\n");
    seeds->push_back("78165360\n");
}
