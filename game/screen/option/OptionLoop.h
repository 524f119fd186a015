// usrOptionLoop: the option mode, top mode 7, a developer's tool kit on the
// game's own screen. Its children are text pages on the debug overlay: the
// "[OPTION]" menu (0), the sound test (1), the card cleaner (2) and editor
// (3), the crowd viewer (4), the effect viewer (5), the player model viewer
// (6) and the in-game test mode (7). The children and their manager are made
// fresh on every entry and deleted on leaving.
#pragma once

#include "game/core/MtrLoop.h"

class usrOptionLoop : public mtrLoop {
public:
    static constexpr int kCHILDREN = 8;

    usrOptionLoop() = default;
    ~usrOptionLoop() override;
    void init() override;
    void exec() override;
    // Deletes every child (each child's destructor runs its finish), then
    // the table and the manager.
    void finish() override;

    mtrLoopManager* getManager() const { return pManager_; }
    // Null outside 0..7 or while the mode is not entered.
    mtrLoop* getChild(long id) const;

private:
    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** ppChild_ = nullptr;
};
