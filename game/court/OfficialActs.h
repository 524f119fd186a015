// What the concrete officials share: the ball, the match and the manager
// they watch, where the current flight first bounces, and starting,
// timing and placing their motions. Game thread only.
#pragma once

#include "src/serial/Math.h"

class ball;
class match;
class courtOfficial;
class courtOfficialManager;

namespace officialact {

constexpr float kPI = 3.14159265f;

ball* ballInPlay();
const match* theMatch();
courtOfficialManager* manager();
// The manager's phase, -1 without a manager.
long status();
// -1 below 0, else +1.
inline float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
// The singles or doubles side line by the match's kind.
float courtHalfWidth();
long playersOnCourt();
// The camera's mode word, -1 without a camera.
long cameraMode();

// The entry the ball is at on its computed flight (truncated, inside the
// table), or -1 when the ball is not on a flight.
long flightFrame(const ball& b);
// Where the flight first bounces and where its shot was struck; false when
// the bounce frame lies outside the flight's table.
bool firstBounce(const ball& b, _sSerial::_sVector3d& bounce, _sSerial::_sVector3d& struck);
// In the frame of the current flight's first bounce, true with its
// position and the flight's first entry (where the shot was struck).
bool atFirstBounce(_sSerial::_sVector3d& bounce, _sSerial::_sVector3d& struck);

// Motions of the official's own set (the umpires' or the ball persons'),
// from frame 0 at speed 1.
void start(courtOfficial& o, long entry, bool loop, float blend = 0.0f, float rotation = 0.0f);
// With the loop flag and start rotation of the entry's motion data record.
void startByRecord(courtOfficial& o, long entry, float blend = 0.0f);
// The newest motion has ended (or looped) this frame; never without a body.
bool ended(const courtOfficial& o);
// The root takes the place and heading; the stored place is the root's.
void place(courtOfficial& o, const _sSerial::_sVector3d& pos, float heading);
// A seat at the net moved 4.5 further from the centre line.
inline _sSerial::_sVector3d movedOutward(_sSerial::_sVector3d pos) {
    pos.x += 4.5f * sign(pos.x);
    return pos;
}

}  // namespace officialact
