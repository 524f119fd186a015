// What the director's shot cameras (replay, ready, match, win and lose)
// read of the court and share: the stage's fixed camera positions by number,
// the search over a list of them, the framed players' points, the officials
// on court, and the settling of a spring camera onto its goals.
//
// The stage's camera file is outside data: a shot may name a number past
// its list. Such a number is never used: it fails as a candidate and is not
// the fallback of a search; with no number of a list on the stage the eye
// stays where it was.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "src/serial/Math.h"

namespace KScene {
class CameraPhysics;
}

namespace camshot {

using V3 = _sSerial::_sVector3d;
using Numbers = std::vector<int32_t>;

// The current stage's number; -1 without a court.
int32_t stage();
// True for the stages 0 to 7, which have lists of their own.
inline bool hasStageList(int32_t s) { return s >= 0 && s < 8; }
// Stage camera position `number` (1 is the first of the file), or null when
// the stage's list is shorter.
const V3* position(int32_t number);
// The number of the stage's camera positions.
int32_t positionCount();
// first, first + 1, ..., last appended to the list.
void append(Numbers& list, int32_t first, int32_t last);
bool inStages(int32_t s, std::initializer_list<int32_t> stages);

// The stage-chosen candidate lists of the searched shots: shot A, shot B
// (and the ready shot), the cut of the bounce-position shot, behind the
// player. The list of a family for the group (1: the draw 0 to 49, 2: 50
// to 99) and the stage; a stage without lists of its own takes 15 to 34.
enum { kFAMILY_A, kFAMILY_B, kFAMILY_CUT, kFAMILY_BEHIND };
Numbers stageList(int family, int group, int32_t stage);

// Values of the player in a slot; zero for a slot without a player.
V3 face(long slot);
V3 body(long slot);
V3 facing(long slot);
// The motion number its newest animation buffer plays; -1 without one.
int32_t motion(long slot);

// The officials on court (at most the manager's slots) and their places.
int32_t officialCount();
const V3& officialPosition(int32_t i);
// Whether any official on court stands within the radius of p (squared
// distance below radius squared).
bool nearOfficial(const V3& p, float radius);

// The ball's current position and the replayed ball's first bounce.
V3 ballPosition();
V3 bound1();

// The replay's slow-motion speed while its slow sequence runs (seq) or
// while slow motion is in effect (not seq), else 1.0: the shots step their
// springs by speed / 60 a frame.
float slowSpeed(bool seq);

// Twice: every spring's value onto its goal with zero velocity, then a step
// of no time (the first turns the target goal into the rotation's goal).
void settle(KScene::CameraPhysics& physics);

// Up to n candidates of the list from index start (wrapping), each placed
// at eye: the first that passes (test(number) true) is kept; when none
// passes, the last one tried that the stage has. The number used, or -1
// when the stage has none of them (eye as it was).
template <class Test>
int32_t search(const Numbers& list, uint32_t start, V3& eye, Test test) {
    const V3 before = eye;
    int32_t last = -1;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t number = list[(start + i) % n];
        const V3* p = position(number);
        if (p == nullptr) continue;
        eye = *p;
        last = number;
        if (test(number)) return number;
    }
    eye = last >= 0 ? *position(last) : before;
    return last;
}

}  // namespace camshot
