// game: the match in progress as the screens see it: set-up (setting,
// init), the start of every point (restart), one frame of play and its draw
// (exec), and the end of a match (release_for_next, finish). gameload loads
// what a match needs in four stages spread over frames: the court stage,
// the players, the crowd and the officials. The root owns one of each.
#pragma once

#include <cstdint>

class game {
public:
    game() = default;
    ~game();
    game(const game&) = delete;
    game& operator=(const game&) = delete;

    void setting();
    void init();
    void exec();
    void restart(bool full);
    void restartPlusVk(bool full);
    void release_for_next();
    void finish();
    long getFrame() const { return slFrame_; }

private:
    int32_t slFrame_ = 0;
};

class gameload {
public:
    static constexpr int32_t kDONE_FIELD = 0x1;
    static constexpr int32_t kDONE_PLAYER = 0x2;
    static constexpr int32_t kDONE_AUDIENCE = 0x4;
    static constexpr int32_t kDONE_OFFICIAL = 0x8;
    static constexpr int32_t kDONE_ALL = 0xF;

    void init();
    bool exec();
    void finish();
    void release_for_next() {}
    int32_t getDone() const { return slDone_; }
    long getFrame() const { return slFrame_; }

private:
    int32_t slDone_ = 0;
    int32_t slFrame_ = 0;
};
