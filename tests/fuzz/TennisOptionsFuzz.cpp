// Fuzz target: any bytes as the game's command line, with any DIP byte and
// region. The line is read from a bounded copy; the window size stays
// within what the server takes and every clamped option within its range.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/Tennis.h"
#include "src/system/System.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t dip = data[0];
    const int32_t region = static_cast<int8_t>(data[1]);
    std::string line(reinterpret_cast<const char*>(data + 2), size - 2);
    _sSystem::ulWindowSizeX = 640;
    _sSystem::ulWindowSizeY = 480;
    tennis::setOptions(line.c_str(), dip, region);
    fuzz::require(_sSystem::ulWindowSizeX >= 1 && _sSystem::ulWindowSizeX <= 32767);
    fuzz::require(_sSystem::ulWindowSizeY >= 1 && _sSystem::ulWindowSizeY <= 32767);
    fuzz::require(tennis::slFsaa_mode_ >= 0 && tennis::slFsaa_mode_ <= 4);
    fuzz::require(tennis::slSampleQuality_ >= 0 && tennis::slSampleQuality_ <= 4);
    fuzz::require(tennis::slPlaner_shadow_ >= 0 && tennis::slPlaner_shadow_ <= 4);
    fuzz::require(tennis::slFresnel_order_ >= 1 && tennis::slFresnel_order_ <= 5);
    fuzz::require(tennis::slCountry_ >= 0 && tennis::slCountry_ <= 6);
    fuzz::require(_sSystem::ulIntervalCount <= 2);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    const std::string head("\0\0", 2);
    seeds->push_back(head + "1280x720 a2 g0 c3");
    seeds->push_back(std::string("\xE0\x01", 2) + "f0 sy1 SR2048 Sr2048 fn9 se1 s0");
    seeds->push_back(head + "99999999999999999999x1 sy-99999999999999 ss99 l9 q9");
    seeds->push_back(head + std::string(1100, 'g'));
    std::string many;
    for (int i = 0; i < 20; ++i) many += "c" + std::to_string(i % 10) + " ";
    seeds->push_back(head + many);
}
