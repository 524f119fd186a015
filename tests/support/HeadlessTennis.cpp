/*
 * Drives the game's root object frame by frame inside a test, on a cabinet emulated in a temporary
 * folder. start() writes the settings, activates the cabinet and its shell, saves process-wide
 * state and then makes the root; stop() takes all this down and puts the state back. In between,
 * frame() updates, copies the overlay's text into lines_ for shows() to search, and draws. The
 * root lives in the global g_pTennis, so games must run one after another.
 */
#include "tests/support/HeadlessTennis.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cabinet/amCredit.h"
#include "cabinet/amLib.h"
#include "cabinet/bcLib.h"
#include "game/core/Credit.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/data/Backup.h"
#include "game/screen/attract/AdvLoop.h"
#include "runtime/object/ChunkProcessorBinary.h"
#include "sceneframe/Fix.h"
#include "src/system/ArcadeBackup.h"
#include "src/system/ArcadeManager.h"
#include "src/system/Interface.h"
#include "src/system/InterfaceJvsManager.h"
#include "src/system/System.h"
#include "tests/support/ProgramSaved.h"

namespace testsupport {

namespace {

using M = _sInterfaceJvsManager;

// Takes a mode's place in a loop manager, so that the mode can be selected with nothing happening
// in it.
class IdleLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {}
    void finish() override {}
};

// The root's top loops by index and their modes, as the root registers them.
constexpr long kTOP_MODES[6] = {0, 1, 2, 3, 4, 7};
// These are indices into pLoop_ and kTOP_MODES, not modes. The two agree here, but index 5 has
// mode 7.
constexpr int kARCADE = 3;
constexpr int kCHALLENGE = 4;

// The arcade parent replaced by an idle loop, and the challenge parent (kept
// as the root's object, so that screens and tests still reach it) left out
// of the top manager for an idle loop: the manager is made again over the
// loops, start-up first.
void idleScreens(tennis& t, bool arcade, mtrLoop* challenge) {
    if (arcade) {
        delete t.pLoop_[kARCADE];
        t.pLoop_[kARCADE] = new IdleLoop();
    }
    delete t.pLoopManager_;
    t.pLoopManager_ = new mtrLoopManager();
    for (int i = 0; i < 6; ++i)
        t.pLoopManager_->set(i == kCHALLENGE && challenge != nullptr ? challenge : t.pLoop_[i], kTOP_MODES[i], nullptr);
    t.pLoopManager_->setMode(0);
}

// The screen id is ignored: whatever child is asked for, it is idle.
mtrLoop* idleAttractChild(long) { return new IdleLoop(); }

}  // namespace

// Process-wide settings the game changes, put back by stop().
struct HeadlessTennis::Saved : InputSwitchesSaved {
    // The initialisers read the globals, so constructing a Saved takes the snapshot.
    int32_t status = _sSystem::slTerminateStatus.load();
    bool verify = pelorin::ChunkProcessorBinary::_verifyClass;
    uint8_t led = backup::ucLed_;

    void restore() const {
        InputSwitchesSaved::restore();
        _sSystem::slTerminateStatus = status;
        pelorin::ChunkProcessorBinary::_verifyClass = verify;
        backup::ucLed_ = led;
    }
};

HeadlessTennis::HeadlessTennis(std::string conf) : conf_(std::move(conf)) {
    // Without a folder stateDir_ stays empty, and start() refuses to run.
    dir_ = makeTempDir("tennis");
    if (!dir_.empty()) {
        stateDir_ = dir_ + "/state";
        std::filesystem::create_directories(stateDir_ + "/tmp/vornboot");
    }
}

HeadlessTennis::~HeadlessTennis() {
    // The cabinet is closed before the folder it works in is removed.
    stop();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

bool HeadlessTennis::start() {
    if (stateDir_.empty() || running_) return false;
    {
        // The enclosing braces close the stream, so the settings are on disk before the cabinet
        // opens.
        std::ofstream out(stateDir_ + "/cabinet.conf");
        // One board is the default; any mention of jvs.boards in conf_ suppresses it.
        if (conf_.find("jvs.boards") == std::string::npos) out << "jvs.boards = 1\n";
        out << conf_ << "\n";
    }
    if (!cabinet_.open(stateDir_.c_str())) return false;
    emu::Cabinet::activate(&cabinet_);
    shell_ = std::make_unique<emu::Shell>(cabinet_);
    emu::Shell::activate(shell_.get());

    // Taken before the game starts changing these settings, so that stop() returns to the values
    // from before the run.
    saved_ = std::make_unique<Saved>();
    jvsPorts_.save();
    g_isUse_Keyboard = g_isUse_Mouse = g_isUse_Joystick = false;
    running_ = true;
    ended_ = false;

    arcade::_sArcadeManager::initialize();
    KScene::Fix::initialize();
    _sSystem::ulFlags |= _sSystem::FLAG_FIX_ACTIVE;
    g_pTennis = new tennis(tennis::Headless{});
    g_pTennis->initialize();
    // Owned here because pLoop_ keeps the real challenge parent; a later start() uses it again.
    if (!challengeScreens_ && idleChallenge_ == nullptr) idleChallenge_ = std::make_unique<IdleLoop>();
    if (!arcadeScreens_ || !challengeScreens_)
        idleScreens(*g_pTennis, !arcadeScreens_, challengeScreens_ ? nullptr : idleChallenge_.get());
    // Remembers whether the factory was installed here. One that a test has set itself is left
    // alone, by stop() as well.
    idleAttract_ = !attractScreens_ && usrAdvLoop::childFactory_ == nullptr;
    if (idleAttract_) usrAdvLoop::childFactory_ = idleAttractChild;
    if (!startUp_) {
        g_pTennis->pLoopManager_->setMode(1);
        if (g_pTennis->pVkCardInfo_ != nullptr) g_pTennis->pVkCardInfo_->init();
        if (g_pTennis->pCredit_ != nullptr) {
            g_pTennis->pCredit_->resetDont_start();
            g_pTennis->pCredit_->resetCounter();
        }
    }
    return true;
}

void HeadlessTennis::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (!running_) return;
    // After a game that ended by itself the root is already gone, deleted by frame(); only one cut
    // short is terminated here.
    if (g_pTennis != nullptr) {
        if (!ended_) g_pTennis->terminate();
        delete g_pTennis;
        g_pTennis = nullptr;
    }
    if (idleAttract_) usrAdvLoop::childFactory_ = nullptr;
    idleAttract_ = false;
    KScene::Fix::terminate();
    M::terminate();
    arcade::_sArcadeBackup::terminate();
    arcade::_sArcadeManager::terminate();
    amCreditExit();
    amLibExit();
    bcLibExit();
    bcSetLogMask(0);
    bcLibInitOld();
    // The shell was built on the cabinet, so it goes first, and each is deactivated before it is
    // destroyed or closed.
    emu::Shell::activate(nullptr);
    shell_.reset();
    emu::Cabinet::activate(nullptr);
    cabinet_.close();
    // Put back after the teardown above, so that nothing it writes to the tables remains.
    jvsPorts_.restore();
    saved_->restore();
    saved_.reset();
    running_ = false;
}

bool HeadlessTennis::frame() {
    if (!running_ || ended_ || g_pTennis == nullptr) return false;
    bool end = g_pTennis->procMain();
    // Collected before the end is handled, so the last frame's overlay can still be read once the
    // root is deleted.
    lines_.clear();
    if (KScene::Fix::instance_ != nullptr)
        for (const KScene::Fix::FixEntry* e : KScene::Fix::instance_->entries())
            lines_.push_back(std::to_string(e->x) + " " + std::to_string(e->y) + " " + std::to_string(e->colour) + " " +
                             e->text);
    if (end) {
        g_pTennis->terminate();
        delete g_pTennis;
        g_pTennis = nullptr;
        ended_ = true;
        return false;
    }
    g_pTennis->draw();
    return true;
}

// The frame that ends the game counts: asked for 10 with the end in the third, this returns 3.
int HeadlessTennis::frames(int n) {
    int run = 0;
    while (run < n && !ended_) {
        frame();
        ++run;
    }
    return run;
}

int HeadlessTennis::framesUntilEnded() {
    // The limit keeps a game that never ends from hanging the test.
    for (int n = 1; n <= kFrameLimit; ++n) {
        frame();
        if (ended_) return n;
    }
    return -1;
}

const char* HeadlessTennis::control(const std::string& line) { return cabinet_.panel().execute(line); }

bool HeadlessTennis::shows(const std::string& line) const {
    // The whole line must match, position and colour included; the text alone is not found.
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

void setAttractScreen(long id) {
    usrAdvLoop* attract = usrAdvLoop::root();
    if (attract == nullptr) return;
    if (attract->getManager() == nullptr) attract->init();
    attract->getManager()->setMode(id);
    // Run here so that the screen does not wait for the next frame's update.
    attract->getManager()->exec();
}

}  // namespace testsupport
