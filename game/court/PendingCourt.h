// PLACEHOLDER: the officials and the crowd as far as the game root object
// creates and calls them, until the court presentation lands.
#pragma once

#include "game/court/MotionPlayer.h"
#include "src/serial/Math.h"

// ---- match update and replay: the officials, their motion players and the
// crowd as far as the match update and the replay call them ----

class courtOfficial {
public:
    ma_motion* getMotion() { return &motion_; }
    _sSerial::_sVector3d position{};
    long judged = 0;

private:
    ma_motion motion_;
};

// The officials' manager: 17 official pointers, null where the stage has
// none. A value copy (the replay's) shares the officials it points to.
class courtOfficialManager {
public:
    static constexpr long kOFFICIALS = 17;
    courtOfficialManager() = default;
    courtOfficialManager(const courtOfficialManager&) = default;
    courtOfficialManager& operator=(const courtOfficialManager&) = default;

    // Places the first `present` officials.
    void initPerStage() {
        ++stages;
        for (long i = 0; i < kOFFICIALS; ++i) pOfficial_[i] = i < present ? &pool_.at(i) : nullptr;
    }
    void initPerPoint() { ++points; }
    void exec() {
        ++execs;
        for (courtOfficial* o : pOfficial_)
            if (o != nullptr) {
                ++o->judged;
                o->getMotion()->update(false);
            }
    }
    void execMotion() {
        ++motion_execs;
        for (courtOfficial* o : pOfficial_)
            if (o != nullptr) o->getMotion()->update(false);
    }
    void draw() { ++draws; }
    void finish() {
        ++finishes;
        for (courtOfficial*& o : pOfficial_) o = nullptr;
    }
    void release_for_next() { finish(); }
    // The players' chairs by slot (masked to 0..3), from a table tests set.
    _sSerial::_sVector3d* getPlayerChairPos(long slot) { return &chairPos[slot & 3]; }
    float getPlayerChairAng(long slot) const { return chairAng[slot & 3]; }
    _sSerial::_sVector3d chairPos[4] = {};
    float chairAng[4] = {};

    courtOfficial* pOfficial_[kOFFICIALS] = {};
    long present = 3;
    long stages = 0;
    long points = 0;
    long execs = 0;
    long motion_execs = 0;
    long draws = 0;
    long finishes = 0;

private:
    // The officials themselves; a copy of the manager owns none.
    class Pool {
    public:
        Pool() = default;
        Pool(const Pool&) {}
        Pool& operator=(const Pool&) { return *this; }
        ~Pool() { delete[] p_; }
        courtOfficial& at(long i) {
            if (p_ == nullptr) p_ = new courtOfficial[kOFFICIALS];
            return p_[i];
        }

    private:
        courtOfficial* p_ = nullptr;
    };
    Pool pool_;
};

// A loader that reports done after `steps` steps (PLACEHOLDER for the
// loaders of the crowd and the officials until they land).
class PendingLoad {
public:
    void init() {
        ++inits;
        done = 0;
    }
    bool exec() {
        ++execs;
        return ++done >= steps;
    }
    void finish() { ++finishes; }
    long steps = 1;
    long done = 0;
    long inits = 0;
    long execs = 0;
    long finishes = 0;
};

class courtOfficialLoad : public PendingLoad {
public:
    // Start-up: nothing to read yet, so it finishes at once.
    void initLoadMotion() {}
    bool execLoadMotion() { return true; }
};

class CAudience2DManager {
public:
    void init() { ++inits; }
    void finish() { ++finishes; }
    void make(bool, unsigned long kind) {
        ++makes;
        made_kind = static_cast<long>(kind);
    }
    void exec() { ++execs; }
    void draw() { ++draws; }
    long inits = 0;
    long finishes = 0;
    long makes = 0;
    long made_kind = -1;
    long execs = 0;
    long draws = 0;
};

class CAudience2DLoad : public PendingLoad {};
// ---- end of the match update's block ----
