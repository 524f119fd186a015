// The line umpires: lineUmpireBack behind a baseline (a side line along
// the court, or the centre service line during the serve) and
// lineUmpireSide beside the court (its end's baseline, or its service line
// during the serve). They decide nothing: the match has judged the ball;
// they crouch for each point, signal the bounces near their lines (in, or
// out with the right or the left arm), stand up after the point, walk to
// their rally places, and a back umpire dodges a ball flying at it. The
// duties of a point are the manager's (bits of parts). lineUmpire holds
// what both share and adds no fields. Game thread only.
#pragma once

#include "game/court/CourtOfficial.h"
#include "src/serial/Math.h"

class lineUmpire : public courtOfficial {
public:
    // Duty bits.
    enum : int32_t {
        kSIDE_LINE = 1 << 0,       // back: side-line judge in the rally
        kCENTRE_LINE = 1 << 1,     // back: the centre service line during the serve
        kBASELINE_JUDGE = 1 << 2,  // side: its baseline in the rally
        kSERVICE_JUDGE = 1 << 3,   // side: its service line during the serve
        kSERVE = 1 << 4,           // judges the serve's bounce
        kBOTH_HALVES = 1 << 5,     // back: no end check
    };
    // Actions.
    enum : int32_t {
        kIDLE,
        kSTANDING,
        kREADY,
        kCROUCH,
        kCROUCH_WAIT,
        kSTAND_UP,
        kSTAND_UP_WAIT,
        kDODGE,
        kDODGE_WAIT,
        kDODGE_DONE,
        kLOOK_IN,
        kLOOK_IN_WAIT,
        kLOOKING,
        kLOOK_BACK,
        kSIGNALLING,
        kSIGNAL_DONE,
        kWALK,
        kWALK_START,
        kWALKING,
        kWALK_END,
    };
    // Call codes.
    enum : int32_t { kCALL_NONE, kCALL_IN, kCALL_FAULT, kCALL_LET, kCALL_OUT };

    static constexpr float kCLOSE_CALL = 10.0f;
    static constexpr float kSERVICE_LINE = 64.0f;
    static constexpr float kBASELINE = 118.85f;
    static constexpr float kWALK_STOP = 15.0f;       // back: from the side line's end
    static constexpr float kWALK_STOP_Z = 103.85f;   // side: along the court
    static constexpr long kDODGE_AHEAD = 10;
    static constexpr float kDODGE_HEIGHT = 8.0f;
    static constexpr float kDODGE_X = 10.0f;
    static constexpr float kDODGE_Z = 30.0f;
    static constexpr int32_t kHOLD_IN = 60;
    static constexpr int32_t kHOLD_OUT = 200;
    static constexpr float kSIGNAL_BLEND = 0.05f;

    void setStatusPoint() override;
    void execSignal() override;

protected:
    // Places the umpire for the phase; watch is where its head looks at
    // status 1 (set later by the caller), normal the place outside status 11.
    void placeFor(long status, const _sSerial::_sVector3d& pos, float heading);
    // The call's signal waits 5 to 19 frames, when the umpire is ready.
    void signalWhenReady(bool ready);
    // A pending action is taken over only while ready and no signal is due.
    void takeOver();
    // The action steps both classes share (crouch, stand up, signal end,
    // walk); arrived: the walk has reached its line's end.
    void sharedSteps(bool arrived);
    // The left-arm variant of the side umpire's signal.
    virtual void mirrorSignal() {}
};

class lineUmpireBack : public lineUmpire {
public:
    void setPosition() override;
    void switchRally() override;
    void execJudgeServe() override;
    void execJudge() override;
    void execPersonal() override;
    // The ball 10 frames ahead flies at the umpire: it dodges.
    void checkDodge();
};

class lineUmpireSide : public lineUmpire {
public:
    void setPosition() override;
    void switchRally() override;
    void execJudgeServe() override;
    void execJudge() override;
    void execPersonal() override;

protected:
    void mirrorSignal() override;
};
