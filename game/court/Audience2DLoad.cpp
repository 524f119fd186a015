/*
 * Loads the crowd for the current stage step by step and hands it to the audience manager. init
 * picks the crowd set from the stage and requests the animation, texture and stand databases; each
 * exec call then does one step and returns 1 when loading is done. The blocks follow: all their
 * databases are requested together, then each is waited for, turned into scene objects and
 * completed with its appendix text. The manager receives plain pointers while this loader keeps
 * ownership, so finish takes them back before destroying anything.
 */
#include "game/court/Audience2DLoad.h"

#include <cstring>
#include <string>

#include "game/core/Tennis.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "sceneframe/Loader.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"

namespace {

constexpr const char* kFOLDER = "./resource/model/audience2D/";
constexpr int kCOURT_PASS = 5;
constexpr int kCROWD_LIGHT = 3;

struct CrowdSet {
    const char* name;
    int32_t blocks;
};
// The order and the block counts must match kBLOCK_NAMES, because getReferenceIndex adds up these
// counts to find where a set's names begin.
const CrowdSet kCROWD_SETS[CAudience2DLoad::kSETS] = {{"A_Usa1N_All", 6}, {"A_Aus1F_All", 6}, {"A_Ita3F_All", 2},
                                                {"A_Eng1F_All", 6}, {"A_Fra1F_All", 6}, {"A_Fin0E_All", 2},
                                                {"A_Spa3E_All", 4}, {"A_Ger3M_All", 3}};

// Names run set by set. Their endings follow no single pattern (set 2 ends in _01 and _02, set 7
// in _01_01, _01_02 and _02), so a name cannot be built from the block number.
const char* const kBLOCK_NAMES[CAudience2DLoad::kENTRIES] = {
    "A_Usa1N_All_01_01", "A_Usa1N_All_01_02", "A_Usa1N_All_02_01", "A_Usa1N_All_02_02", "A_Usa1N_All_03_01",
    "A_Usa1N_All_03_02", "A_Aus1F_All_01_01", "A_Aus1F_All_01_02", "A_Aus1F_All_02_01", "A_Aus1F_All_02_02",
    "A_Aus1F_All_03_01", "A_Aus1F_All_03_02", "A_Ita3F_All_01",    "A_Ita3F_All_02",    "A_Eng1F_All_01_01",
    "A_Eng1F_All_01_02", "A_Eng1F_All_02_01", "A_Eng1F_All_02_02", "A_Eng1F_All_03_01", "A_Eng1F_All_03_02",
    "A_Fra1F_All_01_01", "A_Fra1F_All_01_02", "A_Fra1F_All_02_01", "A_Fra1F_All_02_02", "A_Fra1F_All_03_01",
    "A_Fra1F_All_03_02", "A_Fin0E_All_01_01", "A_Fin0E_All_01_02", "A_Spa3E_All_01_01", "A_Spa3E_All_01_02",
    "A_Spa3E_All_02_01", "A_Spa3E_All_02_02", "A_Ger3M_All_01_01", "A_Ger3M_All_01_02", "A_Ger3M_All_02"};

// A null name gives an empty path, which the appendix loader takes as nothing to load.
std::string pathOf(const char* name, const char* suffix) {
    return name != nullptr ? std::string(kFOLDER) + name + suffix : std::string();
}

CAudience2DManager* manager() { return g_pTennis != nullptr ? g_pTennis->pAudience_ : nullptr; }

_sSceneManager* courtPass() {
    if (g_pTennis == nullptr || g_pTennis->pSceneManager_ == nullptr) return nullptr;
    return g_pTennis->pSceneManager_[kCOURT_PASS];
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Eight hexadecimal digits at p; false when any is not one.
bool hex8(const char* p, uint32_t& out) {
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    // Written only after all eight digits have passed, so a failed read leaves out unchanged.
    // "0000001F" gives 31.
    out = v;
    return true;
}

// Exchanges the upper and lower 16 bits: 0x00010002 becomes 0x00020001.
uint32_t swapHalves(uint32_t v) { return (v >> 16) | (v << 16); }

}  // namespace

// ---- CAudience2DAppendixDataLoad ----

KScene::LoadItem* CAudience2DAppendixDataLoad::load_item_ = nullptr;

// The load item is static and shared by all the appendix loaders, so init or finish on any of them
// drops the current text. Blocks must therefore be handled one after another, as steps 16 to 18 of
// CAudience2DLoad::exec do.
void CAudience2DAppendixDataLoad::init() {
    delete load_item_;
    load_item_ = nullptr;
    step = 0;
    audienceSet = 0;
    block = 0;
}

unsigned long CAudience2DAppendixDataLoad::getReferenceIndex() const {
    return CAudience2DLoad::getReferenceIndex(static_cast<unsigned long>(audienceSet),
                                              static_cast<unsigned long>(block));
}

// Returns 1 when the load is over, whether or not there is a text; a missing path leaves no item
// and passes straight through step 1. Even then it takes four calls, one for each of steps 0 to 3.
// Afterwards it goes on returning 1 until init sets the step back.
int CAudience2DAppendixDataLoad::exec() {
    switch (step) {
        case 0: {
            delete load_item_;
            load_item_ = nullptr;
            const std::string path = pathOf(CAudience2DLoad::blockName(getReferenceIndex()), "_apd.bin");
            if (!path.empty()) load_item_ = new KScene::LoadItem(path.c_str(), true);
            step = 1;
            return 0;
        }
        case 1:
            if (load_item_ == nullptr || load_item_->isFinished()) step = 2;
            return 0;
        case 2:
            step = 3;
            return 0;
        case 3:
            step = 4;
            return 1;
        default:
            return 1;
    }
}

// The step is left as it is, so init must run before this loader can load again.
void CAudience2DAppendixDataLoad::finish() {
    delete load_item_;
    load_item_ = nullptr;
    audienceSet = 0;
    block = 0;
}

// The pointer comes from the load item and nothing is copied here, so the text must be parsed
// before finish deletes the item. Until the load has finished the result is null with size 0.
const char* CAudience2DAppendixDataLoad::text(size_t& size) {
    size = 0;
    if (load_item_ == nullptr || !load_item_->isFinished()) return nullptr;
    const void* data = load_item_->getData();
    if (data == nullptr) return nullptr;
    size = load_item_->getSize();
    return static_cast<const char*>(data);
}

// ---- CAudience2DLoad ----

CAudience2DLoad::CAudience2DLoad()
    : animDatabase(nullptr),
      textureDatabase(nullptr),
      standDatabase(nullptr),
      standObjects(nullptr),
      blockDatabases{},
      blockObjectArrays{},
      step(0),
      currentBlock(0),
      blockCount(0),
      audienceSet(0),
      appendixLoaders{} {
    for (CAudience2DAppendixDataLoad*& l : appendixLoaders) l = new CAudience2DAppendixDataLoad();
}

CAudience2DLoad::~CAudience2DLoad() {
    // finish() still uses the appendix loaders.
    finish();
    for (CAudience2DAppendixDataLoad*& l : appendixLoaders) {
        delete l;
        l = nullptr;
    }
}

// Adds the block counts of the sets before this one: set 2, block 1 gives 6 + 6 + 1 = 13,
// "A_Ita3F_All_02". The block is not checked, and one past the set's count would land in the next
// set's names.
unsigned long CAudience2DLoad::getReferenceIndex(unsigned long set, unsigned long block) {
    unsigned long entry = 0;
    for (unsigned long s = 0; s < set && s < static_cast<unsigned long>(kSETS); ++s)
        entry += static_cast<unsigned long>(kCROWD_SETS[s].blocks);
    return entry + block;
}

int32_t CAudience2DLoad::setOfStage(long stage) {
    static const int32_t kBY_STAGE[kSETS] = {7, 6, 2, 1, 4, 0, 3, 5};
    // Stage 0 uses set 7 and stage 5 uses set 0. A stage out of range, such as the -1 that init
    // passes without a field, also gets set 0.
    return stage >= 0 && stage < kSETS ? kBY_STAGE[stage] : 0;
}

int32_t CAudience2DLoad::blocksOfSet(int32_t set) { return set >= 0 && set < kSETS ? kCROWD_SETS[set].blocks : 0; }

const char* CAudience2DLoad::setName(int32_t set) { return set >= 0 && set < kSETS ? kCROWD_SETS[set].name : nullptr; }

const char* CAudience2DLoad::blockName(unsigned long entry) {
    return entry < static_cast<unsigned long>(kENTRIES) ? kBLOCK_NAMES[entry] : nullptr;
}

// Reads a count of eight hexadecimal digits, then records of seven such numbers. The result is the
// number of whole records read, so a text that is cut short or damaged still yields the records
// before the break. The count is limited to max, the room in out.
uint32_t CAudience2DLoad::parseAppendix(const char* text, size_t size, CAudience2DAppendix* out, uint32_t max) {
    uint32_t count = 0;
    if (text == nullptr || size < 8 || !hex8(text, count)) return 0;
    if (count > max) count = max;
    uint32_t r = 0;
    for (; r < count; ++r) {
        // The count takes 8 characters and a separator, so record 0 starts at 9. A record is 7 * 8
        // = 56 characters plus a separator, so record 1 starts at 66 and ends at 122. The last
        // record needs no separator after it, and separators are not checked.
        const size_t at = 9 + 57 * static_cast<size_t>(r);
        if (at + 56 > size) break;
        uint32_t f[7];
        bool whole = true;
        for (int i = 0; i < 7 && whole; ++i) whole = hex8(text + at + 8 * i, f[i]);
        // All seven fields are read before the record is written, so a damaged one leaves its
        // place in out untouched.
        if (!whole) break;
        CAudience2DAppendix& rec = out[r];
        rec.vertexCount = f[0];
        // The number written first is the lower half in memory.
        rec.firstVertex01 = swapHalves(f[1]);
        rec.firstVertex2 = swapHalves(f[2]);
        // These fields hold the bits of a float, not a whole number: 3F800000 is 1.0. Their halves
        // are not swapped.
        for (int i = 0; i < 3; ++i) std::memcpy(&rec.facing[i], &f[3 + i], sizeof(float));
        rec.unused = f[6];
    }
    return r;
}

bool CAudience2DLoad::holdsAnything() const {
    if (animDatabase != nullptr || textureDatabase != nullptr || standDatabase != nullptr || standObjects != nullptr)
        return true;
    for (int b = 0; b < kBLOCKS; ++b)
        if (blockDatabases[b] != nullptr || blockObjectArrays[b] != nullptr) return true;
    return false;
}

void CAudience2DLoad::init() {
    // A load still held goes first, so nothing of it is lost.
    if (holdsAnything()) finish();
    step = 0;
    retries = 0;
    for (int b = 0; b < kBLOCKS; ++b) {
        blockDatabases[b] = nullptr;
        blockObjectArrays[b] = nullptr;
        blockObjectCounts[b] = 0;
    }
    standObjects = nullptr;
    standObjectCount = 0;
    animDatabase = KScene::SceneDatabase::create(pathOf("audienceAnim", ".qfo").c_str(), true, false);
    textureDatabase = KScene::SceneDatabase::create(pathOf("audience_common_texture", ".qfo").c_str(), true, false);
    const long stage = g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : -1;
    audienceSet = setOfStage(stage);
    blockCount = blocksOfSet(audienceSet);
    // The manager learns the block count now, before any block has been loaded.
    if (CAudience2DManager* m = manager()) m->blockCount = static_cast<uint32_t>(blockCount);
    standDatabase = KScene::SceneDatabase::create(pathOf(setName(audienceSet), "_stand.qfo").c_str(), true, false);
}

// Tells whether a database is still loading, usable or given up. A failed one is destroyed and
// requested again up to kRETRIES times; the failure after that gives ABSENT, and loading goes on
// without it. On a retry it sets step itself and returns WAITING, so callers must leave step alone
// on WAITING.
CAudience2DLoad::Wait CAudience2DLoad::waitFor(KScene::SceneDatabase*& db, const char* path, int32_t restartStep) {
    if (db == nullptr) return ABSENT;
    if (!db->isInitialized() && !db->isFailed()) return WAITING;
    if (db->isValid()) {
        // One counter serves all the databases, so it must return to 0 before the next one is
        // waited for.
        retries = 0;
        return READY;
    }
    KScene::SceneDatabase::destroy(db);
    if (++retries > kRETRIES) {
        retries = 0;
        return ABSENT;
    }
    db = KScene::SceneDatabase::create(path, true, false);
    step = restartStep;
    return WAITING;
}

// Makes one object per skeleton. With no database or no skeletons the result is null and the count
// 0, so callers test the count before they take element 0.
KScene::SceneObj** CAudience2DLoad::makeObjects(KScene::SceneDatabase* db, int32_t& count) {
    count = 0;
    const int n = db != nullptr ? db->getSkeletonNumber() : 0;
    if (n <= 0) return nullptr;
    auto** objects = new KScene::SceneObj*[n];
    for (int i = 0; i < n; ++i) {
        objects[i] = new KScene::SceneObj(courtPass(), db, i, false, -1, -1, -1);
        objects[i]->setLightId(kCROWD_LIGHT);
        objects[i]->disableWorldTransform();
    }
    count = n;
    return objects;
}

void CAudience2DLoad::destroyObjects(KScene::SceneObj**& objects, int32_t& count) {
    if (objects != nullptr)
        for (int32_t i = 0; i < count; ++i) KScene::SceneObj::destroy(objects[i]);
    delete[] objects;
    objects = nullptr;
    count = 0;
}

// Steps 0 to 11 bring in the animation, texture and stand databases, step 12 requests the blocks,
// and steps 13 to 18 repeat for each block. Step 19 is the finished state and keeps returning 1.
int CAudience2DLoad::exec() {
    CAudience2DManager* m = manager();
    // A manager implies that g_pTennis is set, so the camera can be read without another test. The
    // view camera is refreshed on every call, even after loading is done.
    if (m != nullptr && g_pTennis->pCamera_ != nullptr) m->viewCamera = g_pTennis->pCamera_->getCamera();
    switch (step) {
        case 0:
            if (waitFor(animDatabase, pathOf("audienceAnim", ".qfo").c_str(), 0) != WAITING) step = 1;
            return 0;
        case 1:
            if (animDatabase != nullptr) {
                animDatabase->deleteTextureFile();
                animDatabase->deleteVertexArray();
            }
            if (m != nullptr) m->animDatabase = animDatabase;
            step = 2;
            return 0;
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
        case 10:
        case 13:
        case 15:
            // These steps spend one call and move on. Steps 4, 8 and 13 are also where waitFor
            // sends a retry, so one call passes before the new database is first asked about.
            ++step;
            return 0;
        case 5:
            if (waitFor(textureDatabase, pathOf("audience_common_texture", ".qfo").c_str(), 4) != WAITING) step = 6;
            return 0;
        case 7:
            if (textureDatabase != nullptr) {
                textureDatabase->deleteTextureFile();
                textureDatabase->deleteVertexArray();
            }
            step = 8;
            return 0;
        case 9:
            if (waitFor(standDatabase, pathOf(setName(audienceSet), "_stand.qfo").c_str(), 8) != WAITING) step = 10;
            return 0;
        case 11:
            // The vertex arrays are not deleted here, unlike in steps 1 and 7; the same holds for
            // the blocks in step 16.
            if (standDatabase != nullptr) standDatabase->deleteTextureFile();
            destroyObjects(standObjects, standObjectCount);
            standObjects = makeObjects(standDatabase, standObjectCount);
            if (m != nullptr) m->standObject = standObjectCount > 0 ? standObjects[0] : nullptr;
            step = 12;
            return 0;
        case 12:
            // All blocks are requested at once and can load while step 14 waits for them in order.
            for (int32_t b = 0; b < blockCount && b < kBLOCKS; ++b) {
                KScene::SceneDatabase::destroy(blockDatabases[b]);
                const std::string path = pathOf(blockName(getReferenceIndex(audienceSet, b)), ".qfo");
                blockDatabases[b] = KScene::SceneDatabase::create(path.c_str(), true, false);
            }
            step = 13;
            return 0;
        case 14: {
            // With no blocks in the set, loading ends here instead of indexing the arrays.
            if (currentBlock < 0 || currentBlock >= blockCount || currentBlock >= kBLOCKS) {
                step = 19;
                return 1;
            }
            const std::string path = pathOf(blockName(getReferenceIndex(audienceSet, currentBlock)), ".qfo");
            if (waitFor(blockDatabases[currentBlock], path.c_str(), 13) != WAITING) step = 15;
            return 0;
        }
        case 16: {
            KScene::SceneDatabase* db = blockDatabases[currentBlock];
            if (db != nullptr) db->deleteTextureFile();
            destroyObjects(blockObjectArrays[currentBlock], blockObjectCounts[currentBlock]);
            blockObjectArrays[currentBlock] = makeObjects(db, blockObjectCounts[currentBlock]);
            appendixLoaders[currentBlock]->init();
            step = 17;
            return 0;
        }
        case 17: {
            CAudience2DAppendixDataLoad* a = appendixLoaders[currentBlock];
            // Must come before exec, whose first step builds the file path from this set and
            // block.
            a->setReferenceIndex(static_cast<unsigned long>(audienceSet), static_cast<unsigned long>(currentBlock));
            if (a->exec() == 1) step = 18;
            return 0;
        }
        case 18:
            // SetAppendixData finishes the appendix loader itself; without a manager that has to
            // be done here to release the shared load item.
            if (m != nullptr)
                SetAppendixData(currentBlock);
            else
                appendixLoaders[currentBlock]->finish();
            ++currentBlock;
            // With two blocks, currentBlock becomes 1 after the first and step 14 runs again;
            // after the second it is 2 and the load is done.
            if (currentBlock < blockCount) {
                step = 14;
                return 0;
            }
            step = 19;
            return 1;
        case 19:
            if (currentBlock < blockCount) {
                step = 14;
                return 0;
            }
            return 1;
        default:
            // Step 20, set by finish, ends up here, so a finished loader does not report a
            // completed load.
            return 0;
    }
}

void CAudience2DLoad::SetAppendixData(int block) {
    if (block < 0 || block >= kBLOCKS) return;
    if (CAudience2DManager* m = manager()) {
        m->blockDatabases[block] = blockDatabases[block];
        // The manager gets the first object alone, or null when the block has none.
        m->blockObjects[block] = blockObjectCounts[block] > 0 ? blockObjectArrays[block][0] : nullptr;
        size_t size = 0;
        const char* text = CAudience2DAppendixDataLoad::text(size);
        // With no text, parseAppendix returns 0 and the block has no records. The loader is
        // finished only after this, since the text belongs to it.
        m->appendixCount[block] = parseAppendix(text, size, m->appendix[block], CAudience2DManager::kRECORDS);
    }
    appendixLoaders[block]->finish();
}

void CAudience2DLoad::finish() {
    currentBlock = 0;
    CAudience2DManager* m = manager();
    // The manager must not keep what goes now.
    if (m != nullptr) {
        // Each pointer is cleared only if it is still this loader's own, so a value set by someone
        // else stays.
        if (m->animDatabase == animDatabase) m->animDatabase = nullptr;
        if (standObjects != nullptr && m->standObject == standObjects[0]) m->standObject = nullptr;
    }
    KScene::SceneDatabase::destroy(animDatabase);
    KScene::SceneDatabase::destroy(textureDatabase);
    // Objects go before the database they were made from, here and for each block below.
    destroyObjects(standObjects, standObjectCount);
    KScene::SceneDatabase::destroy(standDatabase);
    for (int b = 0; b < kBLOCKS; ++b) {
        if (appendixLoaders[b] != nullptr) appendixLoaders[b]->finish();
        if (m != nullptr) {
            if (blockObjectArrays[b] != nullptr && m->blockObjects[b] == blockObjectArrays[b][0])
                m->blockObjects[b] = nullptr;
            if (m->blockDatabases[b] == blockDatabases[b]) m->blockDatabases[b] = nullptr;
        }
        destroyObjects(blockObjectArrays[b], blockObjectCounts[b]);
        KScene::SceneDatabase::destroy(blockDatabases[b]);
    }
    audienceSet = 0;
    retries = 0;
    // Nothing left to load until the next init.
    step = 20;
}
