/*
 * Builds and runs the operator menu's own page manager, and gives its pages their common switch
 * tests, text output and way back to the menu. The root creates the pages in init, registers each
 * under its array index, and forwards its exec to the manager, so a page id is simply that index.
 * Pages hold a reference to the root and reach the manager and the remembered menu row through it.
 */
#include "game/screen/option/TestmodeLoop.h"

#include <cstdarg>
#include <cstdio>

#include "game/core/Tennis.h"
#include "game/screen/option/TestmodePages.h"
#include "sceneframe/Fix.h"
#include "src/system/Interface.h"
#include "src/system/InterfaceJvs.h"

namespace {

using J = _sInterfaceJvs;

constexpr int kWHITE = 7;
constexpr int kYELLOW = 4;

// Triggered or repeating on the port.
bool pulsed(J::PORT_NUMBER port, unsigned long bits) { return J::checkTrgOn(port, bits) || J::checkRepOn(port, bits); }
bool pulsed(unsigned long bits) { return pulsed(J::PORT_0, bits) || pulsed(J::PORT_1, bits); }

uint32_t statusWord(J::PORT_NUMBER port) {
    const J::__sDevInfo* info = J::getPortInfo(port);
    return info != nullptr ? info->ulStatus : 0;
}

}  // namespace

// ---- the root ------------------------------------------------------------------

usrTestmodeLoop::usrTestmodeLoop(mtrLoopManager* parent) : pParent_(parent) {}

usrTestmodeLoop::~usrTestmodeLoop() { finish(); }

void usrTestmodeLoop::init() {
    finish();
    pManager_ = new mtrLoopManager();
    pPage_ = new mtrLoop*[kPAGES];
    pPage_[0] = new usrTestmodeMenuLoop(*this);
    pPage_[1] = new usrTestmodeInputLoop(*this);
    pPage_[2] = new usrTestmodeOutputLoop(*this);
    pPage_[3] = new usrTestmodeGameAssignmentLoop(*this);
    pPage_[4] = new usrTestmodeCardtestLoop(*this);
    pPage_[5] = new usrTestmodeCloseSettingLoop(*this);
    pPage_[6] = new usrTestmodeBookkeepingLoop(*this);
    pPage_[7] = new usrTestmodeBackupDataClearLoop(*this);
    // The index becomes the mode id, and the menu passes its row number straight to setMode, so
    // reordering the array changes which page a row opens.
    for (long i = 0; i < kPAGES; ++i) pManager_->set(pPage_[i], i, nullptr);
    pManager_->setMode(0);
    slMenu_cursor_ = 1;
}

void usrTestmodeLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
    KScene::Fix::put(0, 29, kYELLOW, "All     : %08X", static_cast<unsigned>(statusWord(J::PORT_0)));
    KScene::Fix::put(45, 29, kYELLOW, "All     : %08X", static_cast<unsigned>(statusWord(J::PORT_1)));
}

// Init and the destructor both call this, so each pointer is nulled to make a repeat do nothing.
// Deleting the settings pages runs their own finish, while the root they refer to still exists.
void usrTestmodeLoop::finish() {
    if (pPage_ != nullptr) {
        for (long i = 0; i < kPAGES; ++i) {
            delete pPage_[i];
            pPage_[i] = nullptr;
        }
        delete[] pPage_;
        pPage_ = nullptr;
    }
    delete pManager_;
    pManager_ = nullptr;
}

// ---- the pages' shared parts ---------------------------------------------------

bool usrTestmodePageLoop::isUp() { return pulsed(J::PORT_0, kUP); }

// The SERVICE switches count only when they go on, so holding one moves a single row; DOWN also
// repeats while held.
bool usrTestmodePageLoop::isNext() {
    return J::checkTrgOn(J::PORT_0, kBOARD_SERVICE) || triggered(kSERVICE) || pulsed(kDOWN);
}

bool usrTestmodePageLoop::isDecide() {
    return J::checkTrgOn(J::PORT_0, kBOARD_TEST) || triggered(kTEST) || pulsed(kSHOT1);
}

bool usrTestmodePageLoop::held(unsigned long bits) {
    return J::checkStsOn(J::PORT_0, bits) || J::checkStsOn(J::PORT_1, bits);
}

bool usrTestmodePageLoop::triggered(unsigned long bits) {
    return J::checkTrgOn(J::PORT_0, bits) || J::checkTrgOn(J::PORT_1, bits);
}

bool usrTestmodePageLoop::isLeave() { return _sInterface::checkTrgOn(_sInterface::PORT_1, kLEAVE_KEY); }

// Text longer than the buffer is cut by vsnprintf. The result is passed on as a "%s" argument, so
// a percent sign in it is not read as a format again.
void usrTestmodePageLoop::put(long column, long row, const char* format, ...) {
    char text[KScene::Fix::kMaximumLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KScene::Fix::put(static_cast<int>(column), static_cast<int>(row), kWHITE, "%s", text);
}

void usrTestmodePageLoop::mark(long column, long row) { put(column, row, "->"); }

void usrTestmodePageLoop::guides() {
    put(25, 25, "SELECT WITH SERVICE BUTTON");
    put(25, 26, "   AND PRESS TEST BUTTON");
}

backup* usrTestmodePageLoop::data() { return g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr; }

void usrTestmodePageLoop::toMenu() {
    if (root_.getManager() != nullptr) root_.getManager()->setMode(0);
}

void usrTestmodePageLoop::procCamera() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
}
