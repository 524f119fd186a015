/*
 * Owns the option pages and the manager that switches between them. Entering builds the manager
 * first, since every page takes its pointer, then registers the pages and starts the menu; exec
 * hands each frame to the manager. finish clears both pointers, so it can run again from init or
 * the destructor without deleting twice.
 */
#include "game/screen/option/OptionLoop.h"

#include "game/screen/option/AudienceTestLoop.h"
#include "game/screen/option/CardEditLoop.h"
#include "game/screen/option/CardTestLoop.h"
#include "game/screen/option/OpMainLoop.h"
#include "game/screen/option/PlayerModelTestLoop.h"
#include "game/screen/option/SoundSettingLoop.h"
#include "game/screen/option/TestmodeLoop.h"
#include "game/screen/option/VkTestLoop.h"

usrOptionLoop::~usrOptionLoop() { finish(); }

void usrOptionLoop::init() {
    // Entered again without leaving: the last visit's pages go first.
    finish();
    pManager_ = new mtrLoopManager();
    ppChild_ = new mtrLoop*[kCHILDREN];
    ppChild_[0] = new usrOpMainLoop(pManager_);
    ppChild_[1] = new usrSoundSettingLoop(pManager_);
    ppChild_[2] = new usrCardTestLoop(pManager_);
    ppChild_[3] = new usrCardEditLoop(pManager_);
    ppChild_[4] = new usrAudienceTestLoop(pManager_);
    ppChild_[5] = new usrVkTestLoop(pManager_);
    ppChild_[6] = new usrPlayerModelTestLoop(pManager_);
    ppChild_[7] = new usrTestmodeLoop(pManager_);
    // The table index becomes the page id, so the order above must agree with the numbers passed
    // to requestPage and getChild.
    for (int i = 0; i < kCHILDREN; ++i) pManager_->set(ppChild_[i], i, nullptr);
    pManager_->setMode(0);
}

void usrOptionLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
}

void usrOptionLoop::finish() {
    if (ppChild_ != nullptr) {
        // The pages go before the manager because they hold a pointer to it.
        for (int i = 0; i < kCHILDREN; ++i) delete ppChild_[i];
        delete[] ppChild_;
        ppChild_ = nullptr;
    }
    delete pManager_;
    pManager_ = nullptr;
}

mtrLoop* usrOptionLoop::getChild(long id) const {
    if (ppChild_ == nullptr || id < 0 || id >= kCHILDREN) return nullptr;
    return ppChild_[id];
}
