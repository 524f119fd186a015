// usrOpCardPage: what the card cleaner and the card editor share. Both work
// on the card in side 0's reader and drive the reader's jobs themselves,
// one step a frame: the card is locked in the slot while they work, and the
// lock switch must hold its position for more than 7 counted frames before
// the reader is used and before the page is back in STANDBY.
#pragma once

#include <cstdint>

#include "game/data/SerialManager.h"
#include "game/screen/option/OptionPage.h"

class cardManager;

class usrOpCardPage : public usrOptionPage {
public:
    static constexpr int32_t kLOCK_FRAMES = 7;

    int32_t getState() const { return slState_; }
    // The card manager the page uses; the root's when none is given (tests
    // and fuzz targets give their own).
    void useCards(cardManager* cards) { pCards_ = cards; }
    const IccdWriteReq& writeRequest() const { return writeReq_; }

protected:
    explicit usrOpCardPage(mtrLoopManager* pages) : usrOptionPage(pages) {}

    // The card manager's outputs, the serial line and the port's job.
    void stepReader();
    bool readerPresent() const;
    // The card sits in the slot with its lock switch closed.
    bool cardLocked() const;
    void setLock(bool on) const;
    // Counts a frame when the lock switch is in the awaited position; true
    // once more than kLOCK_FRAMES were counted (the counter is cleared).
    bool lockWaited(bool locked) const;
    // STANDBY's step: with a reader, the requests cleared; true when a card
    // in the slot was locked now.
    bool lockCardIn();
    // Unlocks the card and waits for its release in state unlockWait.
    void release(int32_t unlockWait);
    // A job's answer r: done goes to state done; a failed job or a reader
    // time-out gives the card back and goes to the unlock wait.
    void onJob(int32_t r, int32_t done, int32_t unlockWait);
    // Side 0's lock output and counter cleared, the state back in STANDBY.
    void resetLock();
    void clearRequests();
    // Any card, both areas of 1920 bytes; false when the reader did not
    // take the job (busy), so that no earlier job's result is read as its.
    bool requestSearch();
    // The write request for the cards found: their ids, 1920 bytes each.
    void prepareWrite();
    bool requestWrite();
    // The search job's result: 0 running, 1 done (result_ filled), negative
    // when it failed.
    int32_t searchResponse();
    int32_t writeResponse() const;
    // The state name, the reader and the bytes written so far.
    void drawStatus(const char* stateName) const;

    cardManager* cards() const;
    CSerialManagerToppan* readerJobs() const;

    cardManager* pCards_ = nullptr;
    int32_t slState_ = 0;
    int32_t slPort_ = 0;
    IccdSearchReq searchReq_{};
    IccdWriteReq writeReq_{};
    IccdSearchResult result_{};
};
