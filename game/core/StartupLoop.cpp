/*
 * Runs the start-up as three child screens under a loop manager of its own: loading, card readers,
 * warning. Each screen asks for the next mode when it is done: loading once all its tasks are
 * marked, the card screen after a frame count, the warning when its effect ends or is skipped. The
 * warning screen then resets credit, versus and card state and switches the root's top loop to the
 * attract mode or the start path. Most access goes through g_pTennis with null checks, so a
 * missing part is passed over.
 */
#include "game/core/StartupLoop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/board/Devices.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/BallLoad.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Credit.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/player/MotionLoad.h"
#include "game/player/PlayerLoad.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/effect/StartupFileList.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/menu/ErrorStrCheckLoad.h"
#include "game/sound/CriAu.h"
#include "sceneframe/Fix.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"
#include "src/system/ArcadeManager.h"
#include "src/system/System.h"

namespace {

KScene::Loader* loader() { return KScene::Loader::instance_; }
KScene::VkManager* effects() { return KScene::VkManager::instance_.load(std::memory_order_acquire); }

// Test hooks, read once at the start-up: COURTSIDE_SWITCH_TRACE names a
// file that gets one line per loop switch ("<frame> <path> <old> <new>"),
// COURTSIDE_START_PATH a path ("3/15") taken instead of the attract mode.
constexpr const char* kTRACE_VARIABLE = "COURTSIDE_SWITCH_TRACE";
constexpr const char* kSTART_PATH_VARIABLE = "COURTSIDE_START_PATH";
std::FILE* g_switchTrace = nullptr;

// Flushed line by line, so the trace is complete up to the last switch even if the program is
// killed.
void traceSwitch(long frame, const char* path, long oldId, long newId) {
    if (g_switchTrace == nullptr) return;
    std::fprintf(g_switchTrace, "%ld %s %ld %ld\n", frame, path, oldId, newId);
    std::fflush(g_switchTrace);
}

void readTestHooks() {
    static bool read = false;
    // usrStartupLoop::init may run again; opening the file a second time with "w" would wipe the
    // trace.
    if (read) return;
    read = true;
    // An empty variable counts as unset.
    if (const char* file = std::getenv(kTRACE_VARIABLE); file != nullptr && *file != '\0') {
        g_switchTrace = std::fopen(file, "w");
        if (g_switchTrace != nullptr) mtrLoopManager::setSwitchObserver(traceSwitch);
    }
    if (const char* path = std::getenv(kSTART_PATH_VARIABLE); path != nullptr && *path != '\0')
        if (!mtrLoopManager::setStartPath(path)) std::fprintf(stderr, "%s: not a start path, ignored\n", kSTART_PATH_VARIABLE);
}

// The top mode after the start-up: the start path's, when the root has it.
long topAfterStartup(const mtrLoopManager* top) {
    // A negative mode, or one the root does not have, falls back to 1, the attract mode.
    const long mode = mtrLoopManager::getStartTop();
    return mode >= 0 && top->hasMode(mode) ? mode : 1;
}

usrStartupLoop* startupLoop() {
    // Slot 0 is held as a plain loop, so the cast gives null when another kind of loop sits there.
    return g_pTennis != nullptr ? dynamic_cast<usrStartupLoop*>(g_pTennis->pLoop_[0]) : nullptr;
}

// Switches between the start-up's own screens, not the root's top mode.
void setStartupMode(long mode) {
    if (usrStartupLoop* s = startupLoop(); s != nullptr && s->getManager() != nullptr) s->getManager()->setMode(mode);
}

void procCamera() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
}

void clearBlack() {
    if (g_pTennis != nullptr) g_pTennis->setSM_clearMode(0, 0, 0);
}

// The marker in the cabinet's "/var/tmp", wherever that lies on this host.
std::FILE* openMarker() {
    device::TempFolders* temp = device::devices().temp;
    const char* folder = temp != nullptr ? temp->hostFolder("/var/tmp") : nullptr;
    if (folder == nullptr) return nullptr;
    const std::string path = std::string(folder) + "/warning";
    return std::fopen(path.c_str(), "rb");
}

// Each takes the file's bytes and size and answers whether it took them.
using Routine = bool (*)(const void*, unsigned long);
// Parallel to kPLAYER_FILE: entry i parses file i, and i is also its task number, 0 to 4. A change
// of order must be made in both tables.
const Routine kPLAYER_ROUTINE[usrStartupLoadLoop::kPLAYER_FILES] = {
    player::memcpySwing_table, player::memcpySwing_table_old, player::memcpySwingIKtable, player::memcpyPlayerData,
    player::memcpyPlaystyleData};

}  // namespace

// ---- loading screen ----

const char* const usrStartupLoadLoop::kPLAYER_FILE[kPLAYER_FILES] = {
    "./resource/database/player/tns_swing_tbl_dataM_excel.bin",
    "./resource/database/player/tns_swing_tbl_dataM_old.bin",
    "./resource/database/player/tns_IKInfo_Middle.bin",
    "./resource/database/player/tns_player_tbl_dataM_excel.bin",
    "./resource/database/player/tns_playstyle_tbl_dataM.bin",
};

void usrStartupLoadLoop::init() {
    clearBlack();
    slCounter_ = 0;
    slTask_ = 0;
    // Files are only queued here; the loader advances in exec, a few steps a frame.
    if (KScene::Loader* l = loader()) {
        l->add(const_cast<const char**>(kPLAYER_FILE), kPLAYER_FILES, true);
        l->add(const_cast<const char**>(g_startup_file_list), kSTARTUP_FILE_COUNT, true);
    }
    if (g_pTennis == nullptr) return;
    tennis& t = *g_pTennis;
    if (t.pPlayerLoad_ != nullptr) t.pPlayerLoad_->initLoadBin();
    if (t.pMotionLoad_ != nullptr) t.pMotionLoad_->initLoadBin();
    if (t.pSoundLoad_ != nullptr) t.pSoundLoad_->init();
    if (t.pLanguageLoad_ != nullptr) t.pLanguageLoad_->init();
    if (t.pErrorStrCheckLoad_ != nullptr) t.pErrorStrCheckLoad_->init();
    if (t.pBallLoad_ != nullptr) t.pBallLoad_->init();
    if (t.pOfficialLoad_ != nullptr) t.pOfficialLoad_->initLoadMotion();
    if (t.pClothLoad_ != nullptr) t.pClothLoad_->init();
    player_ai::initLoadDatabase();
}

void usrStartupLoadLoop::exec() {
    KScene::Loader* l = loader();
    for (int i = 0; i < kPLAYER_FILES; ++i) {
        // Skips files already taken and those still loading, so each routine runs only on a
        // finished file.
        if (done(i) || l == nullptr || !l->isFinished(kPLAYER_FILE[i])) continue;
        // A file that ended without bytes is not handed on, and one shorter
        // than its table is refused: its task stays open and the row shows
        // it.
        const void* data = l->getData(kPLAYER_FILE[i]);
        const unsigned long size = l->getSize(kPLAYER_FILE[i]);
        if (data == nullptr || size == 0) continue;
        const bool taken = kPLAYER_ROUTINE[i](data, size);
        // Comes after the routine, which needs the loader's bytes; the file is removed even when
        // it was refused.
        l->remove(kPLAYER_FILE[i]);
        if (taken) set(i);
    }

    // No task of their own.
    for (int bit : {5, 6, 11, 15}) set(bit);
    if (g_pTennis != nullptr) {
        tennis& t = *g_pTennis;
        if (!done(9) && t.pSoundLoad_ != nullptr && t.pSoundLoad_->exec()) set(9);
        // Waits for the loader's whole queue, not just for the files of one task.
        if (!done(10) && l != nullptr && l->isAllFinished()) set(10);
        if (!done(7) && t.pPlayerLoad_ != nullptr && t.pPlayerLoad_->execLoadBin()) set(7);
        // Motions wait for the player data. Task 7 is marked just above, so both can complete in
        // the same frame. As with the other loaders here, a null pointer leaves the task open.
        if (done(7) && !done(8) && t.pMotionLoad_ != nullptr && t.pMotionLoad_->execLoadBin()) set(8);
        if (!done(12) && t.pLanguageLoad_ != nullptr && t.pLanguageLoad_->exec()) set(12);
        if (!done(13) && t.pErrorStrCheckLoad_ != nullptr && t.pErrorStrCheckLoad_->exec()) set(13);
        if (!done(14) && player_ai::execLoadDatabase()) set(14);
        if (!done(16) && t.pBallLoad_ != nullptr && t.pBallLoad_->exec()) set(16);
        if (!done(17) && t.pOfficialLoad_ != nullptr && t.pOfficialLoad_->execLoadMotion()) set(17);
        if (!done(18) && t.pClothLoad_ != nullptr && t.pClothLoad_->exec()) set(18);
    }

    // The rest of exec still runs after the request, so the row is drawn with its last marks.
    if (slTask_ == kALL_TASKS) setStartupMode(1);

    procCamera();
    // Bit 4 of the system count makes the text blink: 16 counts shown, 16 hidden.
    if ((_sSystem::ulCount.load() & 0x10) == 0) KScene::Fix::put(25, 5, 7, "SETUP...");
    for (int i = 0; i < kTASKS; ++i) {
        // Three columns a task, number above mark: task 0 stands at column 3, task 18 at column
        // 57.
        KScene::Fix::put(3 + 3 * i, 6, 7, "%d", i);
        KScene::Fix::put(3 + 3 * i, 7, 7, "%c", done(i) ? 'O' : '_');
    }

    ++slCounter_;
    // Stepped after the checks above, so a file that finishes here is picked up in the next frame.
    if (l != nullptr)
        for (int i = 0; i < kLOADER_STEPS; ++i) l->exec();
}

void usrStartupLoadLoop::finish() {
    if (KScene::Loader* l = loader()) l->remove(const_cast<const char**>(kPLAYER_FILE), kPLAYER_FILES);
}

// ---- card-reader screen ----

void usrStartupCardLoop::init() {
    clearBlack();
    slCounter_ = 0;
}

void usrStartupCardLoop::exec() {
    procCamera();
    const backup* b = g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr;
    // Settings -1 and -2 mean that no reader is waited for on this screen.
    auto used = [](int32_t setting) { return setting != -1 && setting != -2; };
    if (b != nullptr && (used(b->getCard_rw_1p_use()) || used(b->getCard_rw_2p_use()))) {
        const bool dots = (slCounter_ & 4) == 0;
        // The dots alternate every four frames. The second text ends in blanks of the same length,
        // so it covers the dots.
        KScene::Fix::put(25, 5, 7, "%s", dots ? "CARD R/W INITIALIZING..." : "CARD R/W INITIALIZING   ");
    } else {
        // Without a reader the counter jumps past the limit, so the next screen is requested in
        // this same frame.
        slCounter_ = kFRAMES + 1;
    }
    if (slCounter_ > kFRAMES) setStartupMode(2);
    ++slCounter_;
    if (g_pTennis != nullptr && g_pTennis->pCardManager_ != nullptr) g_pTennis->pCardManager_->startup_exec();
}

// ---- warning screen ----

void usrStartupWarningLoop::init() {
    clearBlack();
    vk_util::createResource(kENTRY, &pResource_);
    if (KScene::VkManager* m = effects(); m != nullptr && pResource_ != nullptr)
        pHandle_ = m->createHandle(pResource_, 0);
    ucSkip_ = 0;
    // A country other than 0 skips the warning, and its effect is not even started.
    if (tennis::getCountry() != 0) {
        ucSkip_ = 1;
    } else if (pHandle_ != nullptr) {
        pHandle_->play();
    }
    // Only the marker's existence matters; nothing is read from it.
    if (std::FILE* marker = openMarker()) {
        std::fclose(marker);
        ucSkip_ = 1;
    }
}

void usrStartupWarningLoop::exec() {
    // Without an effect there is nothing to wait for.
    const bool ended = pHandle_ == nullptr || pHandle_->isEnd();
    // Skipping and a finished effect take the same way out, so the resets below happen in either
    // case.
    if (ended || ucSkip_ != 0) {
        tennis* t = g_pTennis;
        if (t != nullptr) {
            if (t->pVkCardInfo_ != nullptr) t->pVkCardInfo_->init();
            if (t->pCredit_ != nullptr) t->pCredit_->resetDont_start();
            if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(topAfterStartup(t->pLoopManager_));
            // Resets the versus state but hands the present game master back in, read before the
            // reset.
            if (t->pVs_ != nullptr) t->pVs_->reset(t->pVs_->getGame_master());
            if (t->pCredit_ != nullptr) t->pCredit_->resetCounter();
            if (t->pCardManager_ != nullptr) t->pCardManager_->startup();
        }
        arcade::_sArcadeManager::touchFile(kMARKER);
    }
    procCamera();
}

void usrStartupWarningLoop::finish() {
    KScene::VkManager* m = effects();
    if (m == nullptr) return;
    // The handle was made from the resource, so it goes first. Clearing both pointers makes a
    // second call harmless.
    if (pHandle_ != nullptr) m->destroyHandle(pHandle_);
    if (pResource_ != nullptr) m->destroyResource(pResource_);
    pHandle_ = nullptr;
    pResource_ = nullptr;
}

// ---- the loop ----

void usrStartupLoop::init() {
    readTestHooks();
    // Drops the children and manager of an earlier run, which would otherwise leak when the
    // pointers are overwritten.
    finish();
    pManager_ = new mtrLoopManager();
    ppChild_ = new mtrLoop*[kCHILDREN]{new usrStartupLoadLoop(), new usrStartupCardLoop(), new usrStartupWarningLoop()};
    // The position in the array is the mode number: 0 loading, 1 card readers, 2 warning.
    // setStartupMode and isLoading depend on this order.
    for (int mode = 0; mode < kCHILDREN; ++mode) pManager_->set(ppChild_[mode], mode, nullptr);
    pManager_->setMode(0);
    if (g_pTennis != nullptr) g_pTennis->startZrelk_collect();
}

void usrStartupLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
}

void usrStartupLoop::finish() {
    if (ppChild_ != nullptr) {
        // The children belong to this loop, not to the manager, and are deleted while the manager
        // still exists.
        for (int i = 0; i < kCHILDREN; ++i) delete ppChild_[i];
        delete[] ppChild_;
        ppChild_ = nullptr;
    }
    delete pManager_;
    pManager_ = nullptr;
}

// Mode 0 is the loading screen; before init and after finish the answer is false.
bool usrStartupLoop::isLoading() const { return pManager_ != nullptr && pManager_->checkMode(0); }
