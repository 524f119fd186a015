// Fuzz target: bytes as a packed motion file handed to the motion loader
// (the first byte gives the entry count, 1 to 64). Whatever the bytes, the
// load finishes in at most count / 50 + 1 steps, prints one line for each
// entry left null, registers only what it holds, and its release frees every
// id it took.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "game/player/MotionLoad.h"
#include "runtime/object/System.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/FullResourceTree.h"
#include "tools/writers/MotionFileBuilder.h"

using fuzz::require;

namespace {

// Hands the loader the bytes as if its file had just arrived.
class Loader : public motionLoadCommon {
public:
    void give(const unsigned char* data, uint32_t size) {
        pData = data;
        slDataSize = static_cast<int32_t>(size);
        slStep = 2;
    }
    // The bytes are the caller's: no load item to free.
    ~Loader() override { pData = nullptr; }
};

void start() {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size == 0 || size > (1u << 22)) return 0;
    const long count = 1 + data[0] % 64;
    const uint32_t free = vrl::AnimDatabase::searchEmptyID();
    {
        Loader l;
        l.initLoadBin("fuzz", mt_player::l_aMotionBinInfo, count);
        l.give(data + 1, static_cast<uint32_t>(size - 1));
        long steps = 1;
        while (!l.execLoadBin()) {
            ++steps;
            require(steps <= count / motionLoadCommon::kPER_FRAME + 1);
        }
        for (long i = 0; i < count; ++i) {
            vrl::AnimDatabase* db = l.getAnimDB()[i];
            if (db != nullptr)
                require(db->getDatabaseID() >= 1 &&
                        vrl::AnimDatabase::_pAnimDatabaseArray[db->getDatabaseID() - 1] == db);
        }
        l.releaseBin();
        require(l.getAnimDB() == nullptr);
    }
    require(vrl::AnimDatabase::searchEmptyID() == free);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    start();
    const motionfile::Bytes three = motionfile::pack(motionfile::standSet(3));
    seeds->push_back(std::string(1, '\x03') + std::string(three.begin(), three.end()));
    const motionfile::Bytes run = motionfile::entry(motionfile::run(12, {0.0f, 0.0f, 1.0f}));
    std::string two(1, '\x02');
    two += std::string(run.begin(), run.end());
    two += std::string(run.begin(), run.end());
    seeds->push_back(two);
    // The project's own tree's entries: a run, an idle and a swing.
    std::string own(1, '\x03');
    for (long index : {0L, 40L, 45L}) {
        const motionfile::Bytes e = motionfile::entry(resourcetree::playerMotion(index));
        own += std::string(e.begin(), e.end());
    }
    seeds->push_back(own);
    seeds->push_back(std::string("\x05PELX\x01\x00\x00\x00\xff\xff\xff\x7f\x00\x00\x00\x00", 17));
}
