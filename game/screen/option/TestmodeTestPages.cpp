// The test mode's menu and its test pages: input, output, card test and
// backup data clear.
#include <cstring>

#include "game/screen/option/TestmodePages.h"
#include "src/system/InterfaceJvs.h"

namespace {

using J = _sInterfaceJvs;
using P = usrTestmodePageLoop;

const char* onOff(bool on) { return on ? " ON" : "OFF"; }

}  // namespace

// ---- GAME TEST MODE ------------------------------------------------------------

void usrTestmodeMenuLoop::init() { slCursor_ = root_.getMenu_cursor(); }

// The cursor moves before drawing, so the mark and a decision in the same frame agree on the row.
// Both ends wrap: up from 1 gives 8, next from 8 gives 1, and up wins when both are pressed.
void usrTestmodeMenuLoop::exec() {
    if (isUp())
        slCursor_ = slCursor_ <= 1 ? usrTestmodeLoop::kMENU_EXIT : slCursor_ - 1;
    else if (isNext())
        slCursor_ = slCursor_ >= usrTestmodeLoop::kMENU_EXIT ? 1 : slCursor_ + 1;
    procCamera();
    draw();
    if (isDecide()) {
        if (slCursor_ < usrTestmodeLoop::kMENU_EXIT) {
            // Rows 1 to 7 equal the page ids given in the root's init, so no table is needed.
            root_.getManager()->setMode(slCursor_);
        } else if (root_.getParent() != nullptr) {
            root_.getParent()->setMode(0);
        }
    }
    // The menu comes back on the row of the page just left.
    root_.setMenu_cursor(slCursor_);
}

void usrTestmodeMenuLoop::draw() {
    static const char* const kItems[] = {"INPUT TEST",    "OUTPUT TEST", "GAME ASSIGNMENT",  "CARD TEST",
                                         "CLOSE SETTING", "BOOKKEEPING", "BACKUP DATA CLEAR"};
    put(30, 5, "GAME TEST MODE");
    for (long i = 0; i < 7; ++i) put(30, 7 + i, "%s", kItems[i]);
    put(30, 15, "EXIT");
    guides();
    // Items start on screen row 7, so cursor 1 marks row 7 and cursor 7 marks row 13; EXIT stands
    // apart on row 15.
    mark(27, slCursor_ >= usrTestmodeLoop::kMENU_EXIT ? 15 : slCursor_ + 6);
}

// ---- INPUT TEST ----------------------------------------------------------------

namespace {

struct InputRow {
    const char* label;
    unsigned long bit;
};
// The order here is both the order of the lines on screen and the second index of aaucOn_, so exec
// and draw stay in step when an entry moves.
const InputRow kInputRows[usrTestmodeInputLoop::kSWITCHES] = {
    {"UP", P::kUP},       {"DOWN", P::kDOWN},   {"RIGHT", P::kRIGHT}, {"LEFT", P::kLEFT},       {"SHOT1", P::kSHOT1},
    {"SHOT2", P::kSHOT2}, {"START", P::kSTART}, {"TEST", P::kTEST},   {"SERVICE", P::kSERVICE},
};

}  // namespace

usrTestmodeInputLoop::usrTestmodeInputLoop(usrTestmodeLoop& root) : usrTestmodePageLoop(root) {
    std::memset(aaucOn_, 0, sizeof aaucOn_);
}

void usrTestmodeInputLoop::init() { std::memset(aaucOn_, 0, sizeof aaucOn_); }

void usrTestmodeInputLoop::exec() {
    std::memset(aaucOn_, 0, sizeof aaucOn_);
    const J::PORT_NUMBER ports[2] = {J::PORT_0, J::PORT_1};
    for (int p = 0; p < 2; ++p)
        for (int j = 0; j < kSWITCHES; ++j) aaucOn_[p][j] = J::checkStsOn(ports[p], kInputRows[j].bit) ? 1 : 0;
    procCamera();
    draw();
    // TEST and SERVICE together, in either order; a switch that goes on is
    // also held in that frame.
    bool testOn = triggered(kTEST) || J::checkTrgOn(J::PORT_0, kBOARD_TEST);
    bool testHeld = held(kTEST) || J::checkStsOn(J::PORT_0, kBOARD_TEST);
    bool serviceOn = triggered(kSERVICE) || J::checkTrgOn(J::PORT_0, kBOARD_SERVICE);
    bool serviceHeld = held(kSERVICE) || J::checkStsOn(J::PORT_0, kBOARD_SERVICE);
    // At least one of the two must go on in this frame. With SERVICE held and TEST just pressed,
    // testOn and serviceHeld are true and the page is left; two switches down since earlier frames
    // do nothing.
    if ((testOn && serviceHeld) || (serviceOn && testHeld) || isLeave()) toMenu();
}

void usrTestmodeInputLoop::draw() {
    put(30, 5, "INPUT TEST");
    put(25, 7, "PLAYER");
    for (int j = 0; j < kSWITCHES; ++j) put(25, 8 + j, "%s", kInputRows[j].label);
    put(25, 25, "PRESS TEST AND SERVICE BUTTON TO EXIT");
    for (int p = 1; p <= 2; ++p) {
        long column = 35 + 5 * (p - 1);
        put(column, 7, "%dP", p);
        for (int j = 0; j < kSWITCHES; ++j) put(column, 8 + j, "%s", onOff(aaucOn_[p - 1][j] != 0));
    }
}

// ---- OUTPUT TEST ---------------------------------------------------------------

void usrTestmodeOutputLoop::init() { slCursor_ = kEXIT; }

void usrTestmodeOutputLoop::exec() {
    if (isUp())
        slCursor_ = slCursor_ <= 0 ? kEXIT : slCursor_ - 1;
    else if (isNext())
        slCursor_ = slCursor_ >= kEXIT ? 0 : slCursor_ + 1;
    procCamera();
    draw();
    // The check rows drive no output in the game.
    if (isDecide() && slCursor_ == kEXIT) toMenu();
}

void usrTestmodeOutputLoop::draw() {
    put(30, 5, "OUTPUT TEST");
    put(25, 7, "1P SIDE CHECK");
    put(25, 8, "2P SIDE CHECK");
    put(25, 9, "CLEAR CHECK");
    put(25, 11, "EXIT");
    guides();
    // Check rows 0 to 2 mark screen rows 7 to 9; EXIT, cursor 3, skips the blank line to row 11.
    mark(17, slCursor_ >= kEXIT ? 11 : slCursor_ + 7);
}

// ---- CARD TEST -----------------------------------------------------------------

namespace {

// The read/write steps' texts; the timed sequence never shows 3 and 6.
const char* const kRwTexts[] = {"INSERT CARD",  "NOW ACCESS",    "READ SUCCESS", "READ ERROR",
                                "WRITE TEST", "WRITE SUCCESS", "WRITE ERROR"};
constexpr long kRW_STEPS = 7;

}  // namespace

usrTestmodeCardtestLoop::usrTestmodeCardtestLoop(usrTestmodeLoop& root) : usrTestmodePageLoop(root) { reset(); }

// Run by the constructor as well as init, so the arrays hold defined values from the start. A run
// cut short by the Leave key is dropped here, together with the simulated lock states.
void usrTestmodeCardtestLoop::reset() {
    for (int s = 0; s < 2; ++s) {
        aslRw_step_[s] = 0;
        aslLock_step_[s] = 0;
        aucLock_[s] = 0;
    }
    bBusy_ = false;
    slCounter_ = 0;
    slCursor_ = kEXIT;
}

void usrTestmodeCardtestLoop::init() { reset(); }

// The cursor is frozen while a test runs, because step works out the side and the kind of test
// from it. The Leave key is tested outside that condition and so works in the middle of a run.
void usrTestmodeCardtestLoop::exec() {
    if (bBusy_) {
        step();
    } else if (isUp()) {
        slCursor_ = slCursor_ <= 0 ? kEXIT : slCursor_ - 1;
    } else if (isNext()) {
        slCursor_ = slCursor_ >= kEXIT ? 0 : slCursor_ + 1;
    }
    procCamera();
    draw();
    if (!bBusy_ && isDecide()) {
        if (slCursor_ >= kEXIT) {
            toMenu();
        } else {
            // Cursor 0 and 1 are the read/write and lock tests of 1P, 2 and 3 those of 2P: 3 / 2
            // gives side 1 and 3 % 2 picks the lock. A lock test starts at step 3 when the side is
            // locked and at 1 when it is not, so it toggles.
            long side = slCursor_ / 2;
            if (slCursor_ % 2 == 0)
                aslRw_step_[side] = 1;
            else
                aslLock_step_[side] = aucLock_[side] ? 3 : 1;
            slCounter_ = 0;
            bBusy_ = true;
        }
    }
    if (isLeave()) toMenu();
    // Counts after the step has run, so a count set to 0 in this frame is seen as 1 in the next.
    ++slCounter_;
}

// One frame of the test under the cursor; every change of step starts the
// count again.
void usrTestmodeCardtestLoop::step() {
    // EXIT has no test behind it, and its cursor value 4 would give side 2, past the end of the
    // step arrays.
    if (slCursor_ < 0 || slCursor_ >= kEXIT) {
        bBusy_ = false;
        return;
    }
    long side = slCursor_ / 2;
    // The first call after a change sees 1 and the wait is over at 61, so each timed step lasts 61
    // frames. Read/write passes through steps 1, 2 and 4, reaches 5 after 183 frames and ends one
    // frame later.
    bool waited = slCounter_ > kSTEP_FRAMES;
    auto next = [this](long& at, long to) {
        at = to;
        slCounter_ = 0;
    };
    auto end = [this]() {
        bBusy_ = false;
        slCounter_ = 0;
    };
    if (slCursor_ % 2 == 0) {
        long& at = aslRw_step_[side];
        switch (at) {
        case 0: next(at, 1); break;
        case 1: if (waited) next(at, 2); break;
        case 2: if (waited) next(at, 4); break;
        case 4: if (waited) next(at, 5); break;
        // Step 5 is kept when the run ends, so its text stays on screen until the test is started
        // again or the page is reset.
        default: end(); break;
        }
    } else {
        // Locking goes from 1 to 2 and unlocking from 3 to 4. The flag changes only once the wait
        // is over, and steps 2 and 4 fall to the default, which ends the run in the next frame.
        long& at = aslLock_step_[side];
        switch (at) {
        case 0: next(at, 1); break;
        case 1:
            if (waited) {
                aucLock_[side] = 1;
                next(at, 2);
            }
            break;
        case 3:
            if (waited) {
                aucLock_[side] = 0;
                next(at, 4);
            }
            break;
        default: end(); break;
        }
    }
}

void usrTestmodeCardtestLoop::draw() {
    put(30, 5, "CARD TEST");
    for (int s = 0; s < 2; ++s) {
        long base = s == 0 ? 7 : 13;
        long rw = aslRw_step_[s];
        put(30, base, "CARD %dP : SW OFF : LOCK %s", s + 1, aucLock_[s] == 1 ? " ON" : "OFF");
        // The step number is the index of its text; the range check leaves the field blank instead
        // of reading past the table.
        put(30, base + 1, "        :%s", rw >= 0 && rw < kRW_STEPS ? kRwTexts[rw] : "");
        put(30, base + 2, "READ/WRITE TEST");
        put(30, base + 3, "LOCK ON/OFF");
    }
    put(30, 18, "EXIT");
    guides();
    // Indexed by the cursor. Each side's two tests sit 2 and 3 rows below its base, which gives 9
    // and 10 from base 7, and 15 and 16 from base 13.
    static const long kMarkRows[kEXIT + 1] = {9, 10, 15, 16, 18};
    if (slCursor_ >= 0 && slCursor_ <= kEXIT) mark(17, kMarkRows[slCursor_]);
}

// ---- BACKUP DATA CLEAR ---------------------------------------------------------

void usrTestmodeBackupDataClearLoop::init() { slCursor_ = 1; }

void usrTestmodeBackupDataClearLoop::exec() {
    // Either key moves to the other row.
    if (isUp())
        slCursor_ = slCursor_ == 0 ? 1 : slCursor_ - 1;
    else if (isNext())
        slCursor_ = slCursor_ == 0 ? 1 : 0;
    procCamera();
    draw();
    // YES clears nothing in the game.
    if (isDecide() && slCursor_ == 1) toMenu();
    // May ask for the menu a second time in the same frame as NO, which only repeats the same
    // mode.
    if (isLeave()) toMenu();
}

void usrTestmodeBackupDataClearLoop::draw() {
    put(30, 5, "BACKUP DATA CLEAR");
    put(30, 7, "YES (CLEAR)");
    put(30, 8, "NO  (CANCEL)");
    guides();
    mark(27, slCursor_ + 7);
}
