// The in-game "GAME TEST MODE": a text-only operator menu inside the game,
// child 7 of the option mode, over a page manager of eight pages. The
// pages read the JVS switch words themselves and draw on the overlay.
//
// The in-game copies stay inert where the service menu's pages act on the
// cabinet: the output test drives no output, the card test never touches a
// reader, and the backup data clear clears nothing.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"

class backup;

class usrTestmodeLoop : public mtrLoop {
public:
    static constexpr long kPAGES = 8;
    static constexpr long kMENU_EXIT = 8;

    // parent: the option mode's manager, which the menu's EXIT switches to
    // its mode 0 (the option main screen); null leaves EXIT without effect.
    explicit usrTestmodeLoop(mtrLoopManager* parent = nullptr);
    ~usrTestmodeLoop() override;

    void init() override;
    void exec() override;
    void finish() override;

    mtrLoopManager* getManager() const { return pManager_; }
    mtrLoopManager* getParent() const { return pParent_; }
    long getMenu_cursor() const { return slMenu_cursor_; }
    void setMenu_cursor(long cursor) { slMenu_cursor_ = cursor; }

private:
    mtrLoopManager* pParent_;
    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** pPage_ = nullptr;
    long slMenu_cursor_ = 1;
};

// What every page of the test mode shares: its root, the key set and the
// text cells. A page's exec runs, in this order, its cursor movement, the
// game camera, its draw, its Decide handling and, where it has one, the
// Leave key.
class usrTestmodePageLoop : public mtrLoop {
public:
    // The JVS switch bits the pages read; the base board's push switches
    // come in every bound port's word and are read on port 1.
    static constexpr unsigned long kSTART = 0x80000000;
    static constexpr unsigned long kSERVICE = 0x40000000;
    static constexpr unsigned long kUP = 0x20000000;
    static constexpr unsigned long kDOWN = 0x10000000;
    static constexpr unsigned long kLEFT = 0x08000000;
    static constexpr unsigned long kRIGHT = 0x04000000;
    static constexpr unsigned long kSHOT1 = 0x02000000;
    static constexpr unsigned long kSHOT2 = 0x01000000;
    static constexpr unsigned long kTEST = 0x00000001;
    static constexpr unsigned long kBOARD_TEST = 0x00000002;
    static constexpr unsigned long kBOARD_SERVICE = 0x00000004;
    // The development keyboard's BackSpace on the generic input's port 1.
    static constexpr unsigned long kLEAVE_KEY = 0x400;

    explicit usrTestmodePageLoop(usrTestmodeLoop& root) : root_(root) {}

    // UP on port 1, triggered or repeating.
    static bool isUp();
    // The base board's SERVICE push switch, SERVICE triggered on port 1 or
    // 2, or DOWN triggered or repeating on port 1 or 2.
    static bool isNext();
    // The base board's TEST push switch, TEST triggered on port 1 or 2, or
    // SHOT1 triggered or repeating on port 1 or 2.
    static bool isDecide();
    // Button 0x400 of the development keyboard (generic input port 1).
    static bool isLeave();
    // Any of the bits held, or gone on in this frame, on port 1 or 2.
    static bool held(unsigned long bits);
    static bool triggered(unsigned long bits);

    // Text in white at a cell of the overlay.
    static void put(long column, long row, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The cursor mark.
    static void mark(long column, long row);
    // "SELECT WITH SERVICE BUTTON" and its second line at rows 25 and 26.
    static void guides();
    // The game's settings and bookkeeping; null without a game root.
    static backup* data();

protected:
    // Back to the menu page at the page manager's next exec.
    void toMenu();
    static void procCamera();

    usrTestmodeLoop& root_;
};
