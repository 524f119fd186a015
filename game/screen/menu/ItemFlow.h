// What the menu's item screens share (the gear colour select, the new
// medals, the new or renewed gear and the new play style): each side's
// state on the screen, a side that joins as a versus challenger, the decide
// button and the count-down, the other-side pages of the per-side panels,
// the wait-please effect, the 2D light, and the hand-over to the next
// screen in the order versus request, medals, gear, play style.
#pragma once

#include <cstdint>

class costume_model;
class costume_model_manager;
class player;
class usrMenuLoop;

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

namespace item {

constexpr long kSIDES = 2;
// A side's state on an item screen.
constexpr int32_t kCHOOSES = 0;  // plays and has something here
constexpr int32_t kNOTHING = 1;  // plays with nothing here, or joined during the screen
constexpr int32_t kABSENT = 2;   // does not play
// The menu parent's children the item screens hand over to.
constexpr long kVERSUS_SELECT = 1;
constexpr long kCHARACTER_SELECT = 3;
constexpr long kGEARCOLOR = 5;
constexpr long kMEDAL = 6;
constexpr long kGEAR = 7;
constexpr long kPLAYSTYLE = 8;
constexpr long kARCADE_SELECT = 9;
constexpr long kTOP_ARCADE = 3;
// Pad bits: either shot button; the lever with its analog twin.
constexpr uint32_t kDECIDE = 0x400;
constexpr uint32_t kUP = 0x11;
constexpr uint32_t kDOWN = 0x22;
constexpr uint32_t kLEFT = 0x44;
constexpr uint32_t kRIGHT = 0x88;
// The second texture of the 2D light: the gear colour and gear screens',
// the medal screen's.
constexpr int kLIGHT_GEAR = 5;
constexpr int kLIGHT_MEDAL = 4;

// The root's menu parent; null outside the game.
usrMenuLoop* menu();
// The menu parent's preview manager, and a side's preview (null without a
// character).
costume_model_manager* models();
costume_model* preview(long side);
// A preview's stand and motion: mirrored for the left-handed character,
// placed on its side, face morphs on, the wear loop from the start frame.
void placePreview(costume_model& preview, long side, long chara, float startFrame);
// The side's panel was left open by an earlier item screen.
bool continues(long side);
// The player of a side (vs::getPlno); null without one.
player* playerOf(long side);
bool isPlaying(long side);
bool bothPlaying();
// The side whose player started the game (side 0 when none did).
long masterSide();
// The side's pad words; 0 without a pad.
uint32_t trigger(long side);
uint32_t held(long side);
// Trigger or repeat word.
uint32_t lever(long side);

// One resource of a start-up effect pair and a handle of it per side on
// the trunk; both released again by releaseSideHandles.
void makeSideHandles(int pair, int trunk, KScene::VkHandle* (&handles)[kSIDES], KScene::VkResource*& resource);
void releaseSideHandles(KScene::VkHandle* (&handles)[kSIDES], KScene::VkResource*& resource);
// A handle that stops and no longer shows.
void stopAndHide(KScene::VkHandle* handle);
// Branch commands of a handle that may be missing: a list for all of the
// branch's leaves, a start, an end.
void momentum(KScene::VkHandle* handle, int branch, int list);
void startBranch(KScene::VkHandle* handle, int branch);
void finishBranch(KScene::VkHandle* handle, int branch);

// The menu scene's 2D light over start-up file 3 and the given file.
void set2DLight(int second);
void startMusic();
// The shared end of init: the window-slide flag cleared, the question
// window set up; finishWindows is finish's part.
void initWindows();
void finishWindows();

// 2 when the side does not play, 0 when it has something here, else 1.
int32_t sideState(long side, bool hasItem);
// A panel's page telling of the other side at init: branch 49 when it does
// not play, 50 when it plays with nothing here, neither when it chooses too.
void showOtherSide(KScene::VkHandle* panel, long side, const int32_t (&states)[kSIDES]);
// A side that does not play and asks to join becomes state 1 and the other
// side's panel turns to its branch 50. True when a side joined.
bool join(int32_t (&states)[kSIDES], KScene::VkHandle* const (&panels)[kSIDES]);
// From the threshold on, the decide button (once the side's model is ready)
// or the count-down's end decides: a model that never gets ready still
// ends the choice.
bool decides(long side, int32_t countDown, int32_t threshold, bool ready = true);
// After a decision: while the other side still chooses, the wait-please
// effect plays (the 2P page for a decision on side 1).
void waitPlease(long side, const int32_t (&states)[kSIDES], const uint8_t (&decided)[kSIDES]);
void stopWaitPlease();
// One frame less while a side concerned has not decided; never below 0.
void countDown(int32_t& countDown, bool undecided);
// The window-slide sound, once for the menu until a screen's init clears it.
void windowSlide();
bool windowSlid();
// The frame of the close and switch steps: with both playing the smaller of
// the two sides' counters, else the game master's side's.
int32_t closeFrames(const int32_t (&frames)[kSIDES]);
// Sides the close step handles: state 0 sides with both playing, else the
// game master's side alone.
bool handles(long side, const int32_t (&states)[kSIDES]);
// Every side is in state 1 or 2 or has decided more than exitAfter frames
// ago; with the card test, the card units' cues have finished too.
bool done(const int32_t (&states)[kSIDES], const uint8_t (&decided)[kSIDES], const int32_t (&frames)[kSIDES],
          int32_t exitAfter, bool cards);

// What a player has on the later screens.
bool hasMedal(player* p);
bool hasGear(player* p);
bool hasPlaystyle(player* p);
// Whether the screen's item is there: for either side's player with both
// playing, else for the game master's.
bool anyHas(long screen, bool both);
// A pending versus request: the challenger's play starts and the versus
// select (doubles offered) or the character select follows. True when taken.
bool handOverVersus();
// The next item screen after this one whose item is there; -1 none.
long nextItem(long after, bool both);
void setChild(long child);
void setTop(long mode);
// The whole hand-over of shared step 7 from an item screen: the versus
// request, the next item screen, or the arcade (both playing) or the arcade
// select. close runs first when the target is no item screen.
void handOver(long after, bool both, void (*close)() = nullptr);

}  // namespace item
