/*
 * Runs the service menu program inside the test process on an emulated cabinet. start() writes the
 * configuration, brings up cabinet, shell and card readers in that order, then runs the program's
 * own start steps; frame() advances the menu and lets the readers answer. stop() ends the program
 * first and dismantles the emulation under it afterwards. Engine and emulator state is global, so
 * one harness should run at a time, and running_ marks the span in which stop() has work to do.
 */
#include "tests/support/ServiceMenuHarness.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cabinet/amBackup.h"
#include "cabinet/amCredit.h"
#include "cabinet/amLib.h"
#include "cabinet/amSysData.h"
#include "cabinet/bcLib.h"
#include "device/serial/SerialLines.h"
#include "servicemenu/shell/Qx4TestMain.h"
#include "servicemenu/tcl/TclDraw.h"
#include "src/system/ArcadeBackup.h"
#include "src/system/ArcadeManager.h"
#include "src/system/Interface.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"
#include "src/system/System.h"
#include "tests/src/system/Hooks.h"
#include "tests/support/ProgramSaved.h"

namespace testsupport {

namespace {

using M = _sInterfaceJvsManager;

}  // namespace

// Process-wide settings the program changes, put back by stop().
struct ServiceMenuHarness::Saved : InputSwitchesSaved {
    // The initialisers read the globals, so creating the object is what takes the snapshot.
    int32_t backupLevel = amBackupDebugLevel;
    int32_t sysDataLevel = amSysDataDebugLevel;
    void (*onTerminate)() = testhooks::onTerminate;

    void restore() const {
        InputSwitchesSaved::restore();
        amBackupDebugLevel = backupLevel;
        amSysDataDebugLevel = sysDataLevel;
        testhooks::onTerminate = onTerminate;
    }
};

ServiceMenuHarness::ServiceMenuHarness(std::string conf) : conf_(std::move(conf)) {
    dir_ = makeTempDir("servicemenu");
    // Without a directory stateDir_ stays empty, and start() then refuses.
    if (!dir_.empty()) {
        stateDir_ = dir_ + "/state";
        std::filesystem::create_directories(stateDir_ + "/tmp/vornboot");
    }
}

ServiceMenuHarness::~ServiceMenuHarness() {
    // The cabinet has to be closed before its state directory is deleted.
    stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

bool ServiceMenuHarness::start(const std::vector<std::string>& heldBefore) {
    if (stateDir_.empty() || running_) return false;
    {
        // The inner block closes the file, so its text is written out before the cabinet opens.
        std::ofstream out(stateDir_ + "/cabinet.conf");
        if (conf_.find("jvs.boards") == std::string::npos) out << "jvs.boards = 1\n";
        out << conf_ << "\n";
    }
    if (!cabinet_.open(stateDir_.c_str())) return false;
    emu::Cabinet::activate(&cabinet_);
    shell_ = std::make_unique<emu::Shell>(cabinet_);
    emu::Shell::activate(shell_.get());
    readers_ = std::make_unique<emu::CardReaders>(stateDir_);
    readers_->attach(cabinet_);
    emu::CardReaders::activate(readers_.get());
    if (!readers_->start()) return false;
    for (const std::string& line : heldBefore)
        if (cabinet_.panel().execute(line) != nullptr) return false;

    // Taken before the assignments below, or restore() would bring back the harness's own values.
    saved_ = std::make_unique<Saved>();
    jvsPorts_.save();
    g_isUse_Keyboard = g_isUse_Mouse = g_isUse_Joystick = false;
    testhooks::onTerminate = &qx4program::terminate;
    running_ = true;

    // The steps after the engine's start; the viewer's own start needs a
    // window, and its frame runs without it.
    _sSystem::ulFlags |= _sSystem::FLAG_FULL_SCREEN;
    qx4program::startCabinet();
    qx4program::createApplication();
    g_pTestmode->initialize();
    // The menus draw into the recording engine from now on.
    draw_ = std::make_unique<RecordingDraw>();
    return true;
}

void ServiceMenuHarness::stop() {
    if (!running_) return;
    // Skipped when the program has already ended, so the engine is not terminated twice.
    if (!ended()) _sSystem::terminate();
    draw_.reset();
    M::terminate();
    arcade::_sArcadeBackup::terminate();
    arcade::_sArcadeManager::terminate();
    amCreditExit();
    amLibExit();
    bcLibExit();
    bcSetLogMask(0);
    bcLibInitOld();
    readers_->detach();
    // The active pointers to readers, shell and cabinet are cleared before each object goes, so
    // none dangles.
    emu::CardReaders::activate(nullptr);
    device::setSerialSource(nullptr);
    readers_.reset();
    emu::Shell::activate(nullptr);
    shell_.reset();
    emu::Cabinet::activate(nullptr);
    cabinet_.close();
    jvsPorts_.restore();
    saved_->restore();
    saved_.reset();
    running_ = false;
}

bool ServiceMenuHarness::ended() const { return (_sSystem::ulFlags & _sSystem::FLAG_TERMINATED) != 0; }

bool ServiceMenuHarness::frame() {
    if (!running_ || ended()) return false;
    // Dropping the previous frame's texts lets text() and arrowRow() see the newest one alone.
    if (draw_) draw_->clear();
    if (g_pTestmode != nullptr) g_pTestmode->procMain();
    if (readers_) readers_->settle();
    return !ended();
}

int ServiceMenuHarness::frames(int n) {
    int run = 0;
    while (run < n && !ended()) {
        frame();
        // The frame in which the program ends counts too: ending in the third of 10 gives 3.
        ++run;
    }
    return run;
}

int ServiceMenuHarness::framesUntilEnded() {
    for (int n = 1; n <= kFrameLimit; ++n) {
        frame();
        // Frames count from 1; a program that had ended before the call also gives 1.
        if (ended()) return n;
    }
    return -1;
}

const char* ServiceMenuHarness::control(const std::string& line) { return cabinet_.panel().execute(line); }

std::string ServiceMenuHarness::text(int column, int row) const {
    const DrawnText* t = draw_ ? draw_->at(column, row) : nullptr;
    return t ? t->text : std::string();
}

int ServiceMenuHarness::arrowRow() const {
    if (!draw_) return -1;
    int row = -1;
    // Later texts win: "-> A" at row 5 and then "-> B" at row 7 give 7.
    for (const DrawnText& t : draw_->texts)
        if (t.column == 10 && t.text.rfind("->", 0) == 0) row = t.row;
    return row;
}

}  // namespace testsupport
