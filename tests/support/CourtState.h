// A court in a known state on the headless game root, for the tests of what
// watches the court (the camera director, the officials, the crowd): a
// match on a stage with its counts, players placed and facing, ball 0 at a
// place with a velocity or on a computed flight, and the stage's camera
// positions parsed from a camera text written here.
//
//     testsupport::CourtState court;
//     ASSERT_TRUE(court.start());
//     court.startMatch(2, 3);
//     court.setPlayer(0, {.position = {0, 0, 110}, .facing = 3.14159f});
//     court.setBall({0, 40, 0}, {0, 0, 2});
#pragma once

#include <string>
#include <vector>

#include "src/serial/Math.h"
#include "tests/support/HeadlessTennis.h"

class ball;
class match;
class player;

namespace testsupport {

class CourtState {
public:
    using V3 = _sSerial::_sVector3d;

    // The body (root bone) and the face stand this high above a player's
    // position.
    static constexpr float kBodyHeight = 9.0f;
    static constexpr float kFaceHeight = 16.0f;

    struct Player {
        V3 position{};
        // Radians about the vertical axis, 0 facing +z, pi/2 facing +x.
        float facing = 0.0f;
        // The move flag (the player is running).
        bool moving = false;
    };

    // The root on a fresh cabinet with the engine's generator seeded.
    bool start();
    void stop() { game_.stop(); }

    // Games of a set.
    static constexpr int kGames = 6;

    // An arcade match of 2 or 4 players on a stage (-1: none), kGames games
    // a set, set up by match::init (which decides, by the stage, whether the
    // camera starts reversed); every slot a person.
    void startMatch(long players, int stage);
    // Games won by the side (0 or 1) in the current set, four straight
    // points each.
    void winGames(long side, long games);

    // The player's place, facing, body and face points and move flag.
    void setPlayer(long slot, const Player& p);
    // One point of the current game won by the player in the slot (the
    // ball's second bounce after its stroke): the match's point player.
    void winPoint(long slot);
    // Ball 0 standing at a place with a velocity (court units per frame),
    // served or still waiting for the serve.
    void setBall(const V3& position, const V3& velocity, bool served = true);
    // Ball 0 on the flight computed from a shot at `from` with a velocity
    // per frame, `frames` frames along it.
    void setBallFlight(const V3& from, const V3& velocity, long frames, bool served = true);

    // The stage's camera positions, through the court's camera-file parser.
    void setCameraPositions(const std::vector<V3>& points);
    // A camera text of the points, one "x, y, z" line each, under a comment.
    static std::string cameraText(const std::vector<V3>& points);

    HeadlessTennis& game() { return game_; }
    match& theMatch();
    player& pl(long slot);
    ball& ball0();

private:
    HeadlessTennis game_;
};

}  // namespace testsupport
