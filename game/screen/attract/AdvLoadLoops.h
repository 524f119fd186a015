// The attract scenes' load screens (attract children 4, 6, 8 and 10): each
// sets up the players and the stage of its scene, steps the match's load
// while the last title picture stays on screen, animates the logos out on
// the first loaded frame and hands over to its scene after 50 loaded
// frames. A coin during the load returns to the title, a start request
// goes to the menu with the OK sound.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/MtrLoop.h"

class RandGen;

class usrAdvLoadLoop : public mtrLoop {
public:
    static constexpr long kHAND_OVER = 50;

    void exec() override;
    void finish() override {}

    bool isCoinSeen() const { return ucCoin_ != 0; }
    long getLoadedFrames() const { return slLoaded_; }

protected:
    // The scene screen that follows; whether the hand-over takes a capture
    // of the screen; whether the scene runs a motion script.
    virtual long scene() const = 0;
    virtual bool captures() const { return false; }
    virtual bool scripted() const { return false; }
    // Once per loaded frame, after the count (the introduction prepares
    // its effects); before either exit.
    virtual void loadedFrame() {}
    virtual void leave() {}
    // The round, attract play, the player manager reset and `players` on
    // court, each character with its roster record.
    static void setUpPlayers(long players, const long* characters, long round);
    // The stage index, the replay buffers, the scene set-up and the load.
    static void startLoad(long stage, bool resetFrames);

    uint8_t ucCoin_ = 0;
    int32_t slLoaded_ = 0;
};

// The demo match and the ranking board: a match of computer players on a
// stage drawn by the generator.
class usrAdvMatchLoadLoop : public usrAdvLoadLoop {
public:
    static constexpr long kCHARACTERS = 12;
    static constexpr int kSTAGES = 7;

    usrAdvMatchLoadLoop();
    ~usrAdvMatchLoadLoop() override;

    const RandGen& getStageGenerator() const { return *pStage_; }

protected:
    bool captures() const override { return true; }
    // Distinct characters of 0..11 for the players, a stage of 0..6.
    void setUp(long players, bool ranking);

private:
    std::unique_ptr<RandGen> pStage_;
};

class usrAdvDemoplayLoadLoop : public usrAdvMatchLoadLoop {
public:
    void init() override;

protected:
    long scene() const override { return 5; }
};

class usrAdvRankingLoadLoop : public usrAdvMatchLoadLoop {
public:
    void init() override;

protected:
    long scene() const override { return 9; }
};

class usrAdvHowtoplayLoadLoop : public usrAdvLoadLoop {
public:
    static constexpr long kSTAGE = 2;
    static constexpr long kSCRIPT = 3;

    void init() override;

protected:
    long scene() const override { return 7; }
    bool scripted() const override { return true; }
};

class usrAdvPlayerintroLoadLoop : public usrAdvLoadLoop {
public:
    static constexpr long kPREPARE = 51;
    // Characters in order of appearance, then the stage, by variant.
    static constexpr long kVARIANTS = 3;
    static constexpr long l_aslVariant[kVARIANTS][5] = {{2, 3, 10, 7, 4}, {4, 8, 11, 0, 6}, {6, 5, 9, 1, 0}};

    void init() override;
    bool isPrepared() const { return ucPrepared_ != 0; }

protected:
    long scene() const override { return 11; }
    bool scripted() const override { return true; }
    void loadedFrame() override;
    void leave() override;

private:
    uint8_t ucPrepared_ = 0;
};
