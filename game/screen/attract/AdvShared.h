// What the attract screens share: the two input rules every attract screen
// tests first, and the end of the match set-up.
#pragma once

class usrAdvLoop;

namespace KScene {
class VkHandle;
}  // namespace KScene

namespace adv {

// A side asks to start a game.
bool startRequested();
// On a start request the game starts with the game-start sound: true when
// there was one.
bool startRequest();
// The top manager goes to the menu and the game starts, with the OK sound
// (the load screens) or the game-start sound.
void startGame(bool okSound);
// A coin this frame (the credit's sound).
bool coin();
// The match and its load are ended (both may run again).
void endMatch();
// Stopped and hidden at once, not destroyed.
void hide(KScene::VkHandle* h);

}  // namespace adv
