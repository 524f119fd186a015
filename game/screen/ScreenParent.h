// What the match-flow screens ask of the mode they run in. They serve the
// arcade mode, the challenge mode and the attract demo match and ranking
// scene, and find their parent's manager each time they hand over: in the
// attract mode the ranking scene's or the demo match's manager with ids one
// below the arcade's, in the challenge mode the challenge parent's with ids
// two above, in every other mode the arcade parent's.
#pragma once

class mtrLoopManager;
class pad;
namespace KScene {
class VkHandle;
}  // namespace KScene

namespace screen {

// The top loop manager's mode (1 attract, 3 arcade, 4 challenge).
bool inTopMode(long mode);
// The attract mode's ranking scene (the attract scene 3).
bool isRankingScene();
// A versus request is pending and joining is not stopped: the match-flow
// screens hold where they are while the arcade parent hands over.
bool isVersusHold();

struct Parent {
    mtrLoopManager* manager = nullptr;
    // Added to an arcade id.
    long offset = 0;
};
Parent findParent();
// Switches the parent's manager to the screen that has this id in the
// arcade mode; nothing when the mode has no such manager.
void setMode(long arcadeId);

// The challenge parent's child manager is on this child (the HUD's
// counters and the judge's clock follow it); false outside the mode.
bool inChallengeChild(long id);

// The day's mission count kept by the challenge judge; 0 without one.
long challengeDay();

// The pad of a player record's port: null outside the root's four (a
// computer player carries port 4), so such a port reads no input.
const pad* padOfPort(long port);

// The new-challenger interrupt the arcade and the challenge parents run
// while a versus request waits (joining not stopped, the game master not
// continuing): the announcement and its music started once, the screen
// capture faded in over frames 140-149 and taken at 150, and at 151 the
// announcement gone and the top manager sent to the menu.
struct ChallengerInterrupt {
    static constexpr long kCAPTURE_FADE = 140;
    static constexpr long kCAPTURE = 150;
    static constexpr long kHAND_OVER = 151;
    enum Step { kNONE, kRUNNING, kCAPTURED, kHANDED_OVER };
    // One frame over the parent's frame count and announcement handle.
    static Step step(long& frames, KScene::VkHandle*& announcement);
};

}  // namespace screen
