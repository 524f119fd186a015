// The match on a fresh headless root with the engine's generator seeded and
// a HUD that records the match's events; settings go through the root's
// backup.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud/Hud.h"
#include "game/match/Match.h"
#include "tests/support/HeadlessTennis.h"

class backup;
class ball;
class player;
class vs;

namespace testsupport {

struct MatchRules {
    long type = 0;
    long players = 2;
    long games = 6;
    long deuce = 7;
    long tiebreak = 0;
    long server = 0;
    // vs sides; -1 none.
    long master = -1;
    long challenger = -1;
    // Top loop mode: 3 arcade, 1 attract, 4 challenge.
    long mode = 3;
    int stage = -1;
    // Every slot plays with a card in use, so the card counters count.
    bool cards = false;
};

// The root's HUD, keeping every event the match hands it, in order (the
// HUD itself keeps only the latest bits).
class RecordingHud : public hud {
public:
    void setEvent(unsigned long event) override {
        events.push_back(static_cast<long>(event));
        hud::setEvent(event);
    }
    std::vector<long> events;
};

class MatchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Settings, sides and mode, then match::init.
    void start(const MatchRules& rules);
    void setMode(long mode);
    // One point for the slot: the point starts, is served and ends with the
    // ball's second bounce after the slot's shot.
    void point(long slot);
    // Points by the characters: '0' to '3' a point for that slot; 'A' and
    // 'B' four straight points for slot 0 or 1.
    void play(const std::string& sequence);
    long count(long event) const;
    // The events the match handed the HUD, in order.
    std::vector<long>& events() { return hud_->events; }

    match& m() { return *match_; }
    player& pl(long slot);
    // The root's first ball, which the match judges.
    ball& ball0();
    backup& settings();
    vs& sides();

    HeadlessTennis game_;
    match* match_ = nullptr;
    RecordingHud* hud_ = nullptr;
};

}  // namespace testsupport
