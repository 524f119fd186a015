// The screens of the rally and what follows it, shared by the arcade mode,
// the challenge mode and the attract demo match and ranking scene: the
// rally, the one-frame end of the point (scores and the card write at the
// end of a match) and the pause after the point, which chooses the next
// serve, the replay, the reactions or the mission result.
#pragma once

#include "game/core/MtrLoop.h"

class usrAcGameLoop : public mtrLoop {
public:
    void init() override;
    void exec() override;
    void finish() override {}

private:
    long slCounter_ = 0;
};

class usrAcJudgeLoop : public mtrLoop {
public:
    void init() override;
    void exec() override;
    void finish() override;

private:
    long slCounter_ = 0;
};

class usrAcPassLoop : public mtrLoop {
public:
    // What follows the pause.
    enum Next : long { kNEXT_START, kNEXT_WINLOSE, kNEXT_RESULT, kNEXT_REPLAY };
    static constexpr float kSLIDE_STEP = 2.0f;
    static constexpr float kSLIDE_END = 100.0f;

    void init() override;
    void exec() override;
    void finish() override;

    // The first matching rule: a second serve, the challenge cases, the
    // ranking scene, a replay point, else the reactions.
    static Next next();
    long getFrame() const { return slCounter_; }

private:
    long slCounter_ = 0;
};
