// The ball persons. ballPersonBack (two behind each baseline) stand during
// the points and, after a point, those at the next server's end offer a
// ball. ballPersonSide (two beside the net) squat during the points; after
// a point one of them runs to where it can catch the ball, picks it up,
// carries it in its right hand back to its place and squats again. Who
// does what is the manager's choice through the duty bits; ballPerson
// holds the chase both classes share and adds no fields. Game thread only.
#pragma once

#include "game/court/CourtOfficial.h"

class ballPerson : public courtOfficial {
public:
    // Duty bits.
    enum : int32_t {
        kCANDIDATE = 1 << 0,  // a side ball person that may be sent
        kOFFER = 1 << 1,      // back: the ball-offer pose
        kCHASE = 1 << 2,      // run for the ball
    };
    // Actions of the chase (1 starts the back class's chase too; 2 is the
    // back class's offer pose).
    enum : int32_t {
        kCHASE_START,
        kSTANDING,
        kOFFERING,
        kCHASE_WAIT,
        kSTARTING,
        kRUNNING,
        kCATCHING,
        kRETURNING,
        kSTOPPING,
        kDONE,
    };
    // Ball-person motion entries.
    enum : long { kSTAND_LOOP = 0, kSQUAT_LOOP = 1, kRUN_LOOP = 3, kOFFER_BALL = 11, kOFFER_EMPTY = 13 };
    // Squared distance of the hand to the ball that catches it.
    static constexpr float kCATCH_DISTANCE2 = 4.0f;
    static constexpr float kCATCH_BLEND = 0.2f;
    static constexpr float kSTOP_BLEND = 0.1f;
    static constexpr float kOFFER_BLEND = 0.05f;
    // How far ahead along its heading the stopped ball person faces.
    static constexpr float kFACE_AHEAD = 1000.0f;

protected:
    // One frame of the chase; side picks the squatting start and end.
    void chaseSteps(bool side);
};

class ballPersonBack : public ballPerson {
public:
    void setPosition() override;
    void execPersonal() override;
};

class ballPersonSide : public ballPerson {
public:
    // The x of the place at the ends between games.
    static constexpr float kINTERVAL_X = 79.85f;
    static constexpr float kSERVICE_LINE = 64.0f;

    void setPosition() override;
    void initDetail() override;
    void execPersonal() override;
};
