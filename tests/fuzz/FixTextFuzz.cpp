// Fuzz target: text queued on the debug overlay and laid out. The first byte
// picks the encoding (0 to 3) and how often the text is queued; the rest,
// up to a zero byte, is the text, through putPlain and through put's "%s".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/System.h"
#include "src/scene/Scene.h"
#include "src/system/Fix.h"
#include "src/system/System.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        pelorin::System::initializeSystem(0);
        _sScene::initialize();
        _sSystem::create();
        _sFix::initialize(false);
        started = true;
    }
    if (size == 0) return 0;
    _sFix::setEncoding(static_cast<_sFix::FIX_ENCODING_TYPE>(data[0] & 3));
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int repeats = 1 + (data[0] >> 2);
    for (int i = 0; i < repeats; ++i) {
        _sFix::putPlain(i, i, static_cast<_sFix::FIX_COLOR_TYPE>(i), text.c_str());
        _sFix::put(-i, 2 * i, static_cast<_sFix::FIX_COLOR_TYPE>(8 + i), "%s", text.c_str());
    }
    _sFix::execute();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(std::string("\x00" "ABC {xyz}", 10));
    seeds->push_back("\x01" "A\x82\xA0\xB6\xDE" "1");
    seeds->push_back("\x02" "A\xA4\xA2\x8E\xB1\x8F\xA2\xAF");
    seeds->push_back("\xFC" "\xE3\x81\x82\xF0\x9F\x98\x80\xC0\x80");
    seeds->push_back("\x03" "none");
}
