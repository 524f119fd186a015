// The packed motion files: the loader of one file and the root's loader of
// the four.
#include "game/player/MotionLoad.h"

#include <cstdio>

#include "anim/AnimDatabase.h"
#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Loader.h"

namespace {

// The registration bracket of the scene framework around database changes.
struct Registration {
    // Opened by the constructor and closed by the destructor, so each exit from the enclosing
    // scope closes the bracket.
    Registration() { KScene::Framework::startSceneDatabaseRegistration(); }
    ~Registration() { KScene::Framework::finishSceneDatabaseRegistration(); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};

uint32_t readU32(const unsigned char* p, bool bigEndian) {
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3])
                     : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// ---- one file ----

motionLoadCommon::~motionLoadCommon() {
    finish();
    // Nothing is left behind, also in the middle of a load.
    releaseBin();
}

void motionLoadCommon::initLoadBin(std::string name, const MotionBinInfo* table, long count) {
    // Must come before slBinNum changes: releaseBin walks the old array with the old count.
    releaseBin();
    strName = std::move(name);
    pBinInfo = table;
    slBinNum = static_cast<int32_t>(count < 0 ? 0 : count);
    slStep = 0;
    slNext = 0;
    ulNextOffset = 0;
    // The parentheses set each pointer to null, so releaseBin can run in the middle of a load and
    // skip entries not made yet.
    apAnimDB = new vrl::AnimDatabase*[slBinNum]();
}

uint32_t motionLoadCommon::entrySize(const unsigned char* data, uint32_t size, uint32_t offset) {
    // offset is compared with size first, because the unsigned subtraction would wrap if it lay
    // past the end.
    if (data == nullptr || offset > size || size - offset < kHEADER) return 0;
    const unsigned char* p = data + offset;
    bool bigEndian;
    // The magic read forwards means little-endian header fields, read backwards big-endian ones.
    if (p[0] == 'P' && p[1] == 'E' && p[2] == 'L' && p[3] == 'X')
        bigEndian = false;
    else if (p[0] == 'X' && p[1] == 'L' && p[2] == 'E' && p[3] == 'P')
        bigEndian = true;
    else
        return 0;
    const uint32_t body = readU32(p + 8, bigEndian);
    // The body must fit in what is left after the header. With size 100 and offset 40, 60 bytes
    // remain, so a body of 44 is accepted and the entry size is 60; a body of 45 gives 0.
    if (body > size - offset - kHEADER) return 0;
    return kHEADER + body;
}

bool motionLoadCommon::execLoadBin() {
    switch (slStep) {
    case 0:
        delete pLoadItem;
        pLoadItem = new KScene::LoadItem(strName.c_str(), true);
        slStep = 1;
        return false;
    case 1:
        if (pLoadItem == nullptr || !pLoadItem->isFinished()) return false;
        pData = static_cast<const unsigned char*>(pLoadItem->getData());
        // Without data the size is 0, so entrySize returns 0 for each entry. The load still runs
        // to its end, with null databases and one message per entry.
        slDataSize = static_cast<int32_t>(pData != nullptr ? pLoadItem->getSize() : 0);
        slStep = 2;
        return false;
    case 2:
        slStep = 3;
        [[fallthrough]];
    case 3: {
        if (slNext < slBinNum) {
            Registration bracket;
            const uint32_t size = static_cast<uint32_t>(slDataSize);
            while (slNext < slBinNum) {
                const long index = slNext++;
                // Each entry's size comes from its own header: entries lie
                // one after the other from the start of the file.
                const uint32_t n = entrySize(pData, size, ulNextOffset);
                vrl::AnimDatabase* db = nullptr;
                if (n != 0) {
                    // The offset advances by the entry's size even if no database comes back, so
                    // one failed entry does not shift or stop those after it.
                    db = vrl::AnimDatabase::createFromMemory(pData + ulNextOffset, n, 0);
                    ulNextOffset += n;
                } else {
                    // Without a size the next entry's start is unknown. An offset past the data
                    // makes entrySize return 0 for the remaining entries, which keep their indices
                    // as null.
                    ulNextOffset = size + 1;
                }
                apAnimDB[index] = db;
                if (db == nullptr) std::printf("ANIMATION REGIST ERROR!! %ld\n", index);
                // Ends this call's batch after indices 49, 99 and so on. 682 entries take 14
                // calls, the last making 32; 42 entries take one.
                if ((index + 1) % kPER_FRAME == 0) break;
            }
        }
        if (slNext < slBinNum) return false;
        slStep = 4;
        return true;
    }
    case 4:
        return true;
    default:
        return false;
    }
}

void motionLoadCommon::releaseBin() {
    if (apAnimDB != nullptr) {
        {
            // The inner scope closes the bracket once the databases are destroyed, before the
            // array goes.
            Registration bracket;
            for (long i = 0; i < slBinNum; ++i)
                if (apAnimDB[i] != nullptr) apAnimDB[i]->destroy();
        }
        delete[] apAnimDB;
        apAnimDB = nullptr;
    }
    // The databases were made from addresses inside this item's data, so it is deleted after them.
    // The pointers are then null, which makes a second call harmless, as when motionload's
    // destructor is followed by those of its loaders.
    if (pLoadItem != nullptr) {
        delete pLoadItem;
        pLoadItem = nullptr;
        pData = nullptr;
        slDataSize = 0;
    }
}

void player_motion_load::attachAfterLoad(long index) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr || index < 0 || index > 3) return;
    if (player* p = g_pTennis->pPlayer_[index]) p->initMotionPerLoad();
}

void ball_motion_load::attachAfterLoad(long index) {
    if (g_pTennis == nullptr || g_pTennis->pBall_ == nullptr || index < 0 || index >= ballManager::kBALLS) return;
    ball& b = g_pTennis->pBall_[index];
    // The ball needs the database array before initMotionPerLoad makes its motion player.
    b.setMotionDatabase(getAnimDB(), getBinNum());
    b.initMotionPerLoad();
}

// ---- the four files ----

motionload::~motionload() {
    // Players and balls give up their motions first, because releaseBin destroys the databases
    // those motions use.
    finish();
    releaseBin();
}

bool motionload::execLoadBin() {
    struct File {
        motionLoadCommon* loader;
        const char* name;
        const motionLoadCommon::MotionBinInfo* table;
        long count;
    };
    const File files[kKINDS] = {
        {&player_, mt_player::l_strFileName, mt_player::l_aMotionBinInfo, mt_player::kCOUNT},
        {&ball_, mt_ball::l_strFileName, mt_ball::l_aMotionBinInfo, mt_ball::kCOUNT},
        {&morph_, mt_morph::l_strFileName, mt_morph::l_aMotionBinInfo, mt_morph::kCOUNT},
        {&trophy_, mt_trophy::l_strFileName, mt_trophy::l_aMotionBinInfo, mt_trophy::kCOUNT},
    };
    // slSeq passes kKINDS only by way of the last file, so the call that completes the trophy file
    // still returns false and the next one returns true.
    if (slSeq == kKINDS) return true;
    if (slSeq < 0 || slSeq > kKINDS) return false;
    const File& f = files[slSeq];
    // The first call for a file only resets its loader; bStarted then sends later calls to the
    // loader until it is done.
    if (bStarted == 0) {
        f.loader->initLoadBin(f.name, f.table, f.count);
        bStarted = 1;
        return false;
    }
    if (f.loader->execLoadBin()) {
        ++slSeq;
        bStarted = 0;
    }
    return false;
}

bool motionload::exec(long index) {
    // slSeq is shared with execLoadBin, which leaves it at 4, where this returns true at once. So
    // init must come before the calls for each index, and index must stay the same until true: the
    // first call attaches the player, the second the ball, and the fourth returns true.
    switch (slSeq) {
    case 0:
        player_.attachAfterLoad(index);
        bStarted = 0;
        slSeq = 1;
        return false;
    case 1:
        ball_.attachAfterLoad(index);
        slSeq = 2;
        return false;
    case 2:
        slSeq = 3;
        return false;
    case 3:
    case 4:
        return true;
    default:
        return false;
    }
}

void motionload::finish() {
    if (g_pTennis == nullptr) return;
    if (g_pTennis->pPlayer_ != nullptr)
        for (long i = 0; i < 4; ++i)
            if (player* p = g_pTennis->pPlayer_[i]) p->finishMotionPerLoad();
    // Only balls that were given a database array have a motion to finish.
    if (g_pTennis->pBall_ != nullptr)
        for (long i = 0; i < ballManager::kBALLS; ++i)
            if (g_pTennis->pBall_[i].getMotionDatabase() != nullptr) g_pTennis->pBall_[i].finishMotion();
}

void motionload::releaseBin() {
    player_.releaseBin();
    ball_.releaseBin();
    morph_.releaseBin();
    trophy_.releaseBin();
}

// The array belongs to the loader and goes with releaseBin. It is null before a load, and single
// entries are null where no database could be made.
vrl::AnimDatabase** motionload::getAnimDB(long kind) const {
    switch (kind) {
    case kPLAYER: return player_.getAnimDB();
    case kBALL: return ball_.getAnimDB();
    case kMORPH: return morph_.getAnimDB();
    case kTROPHY: return trophy_.getAnimDB();
    default: return nullptr;
    }
}
