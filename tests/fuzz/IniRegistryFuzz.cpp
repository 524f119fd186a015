// Fuzz target: ini text into a fresh registry, then every lookup over what
// it holds. The registry must stay inside its arena whatever the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "src/system/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file loader hands the parser at most 4095 bytes, NUL-terminated.
    std::vector<char> text(data, data + (size < 4095 ? size : 4095));
    text.push_back('\0');

    _sRegistry* registry = new _sRegistry();
    if (registry == nullptr) return 0;

    registry->_parse(text.data());
    if (registry->getUsed() > _sRegistry::kCapacity) __builtin_trap();
    for (auto* s = registry->getHeadSection(); s != nullptr; s = registry->getNextSection(s)) {
        if (registry->findSection(s->getName()) == nullptr) __builtin_trap();
        for (auto* k = registry->getFirstKey(s); k != nullptr; k = registry->getNextKey(k)) {
            if (registry->_getValue(s->getName(), k->getName()) == nullptr) __builtin_trap();
            if (std::strlen(k->getValue()) >= _sRegistry::kTokenLength) __builtin_trap();
        }
    }
    // A second parse of the same text adds nothing new but must stay sound.
    registry->_parse(text.data());
    if (registry->getUsed() > _sRegistry::kCapacity) __builtin_trap();
    delete registry;
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back("[video]\nwidth = 640 # the width\ntitle = \"a b\"\n");
    seeds->push_back("[a]\nk=1\n[b]\nj=\"\"\n[a]\nk=2\n");
    seeds->push_back("[s]\nk = \"open");
    seeds->push_back("# comment only\r\n");
    seeds->push_back(std::string("[") + std::string(300, 'n') + "]\n" + std::string(100, 'k') + " = " +
                     std::string(300, 'v'));
    std::string many;
    for (int i = 0; i < 400; ++i) many += "[s" + std::to_string(i) + "]\nk" + std::to_string(i) + " = v\n";
    seeds->push_back(many);
}
