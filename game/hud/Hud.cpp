/*
 * Runs the in-match display from two per-frame calls: exec ages the posted events and sets the
 * stadium clock, draw updates everything else. Match code posts events as bits through setEvent;
 * drawEvent picks one by priority, puts its message on the vk_game_info boards and refreshes the
 * stadium scoreboard. The same draw pass projects player positions to place the serve gauge and
 * pointer icons and to set the side plates' frames, and in challenge play steps the rest time and
 * result window. Timers count draw calls and mostly rest at -1. Apart from one attract demo, draw
 * does nothing until initGame sets active.
 */
#include "game/hud/Hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/MtrMath.h"
#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/hud/GameInfo.h"
#include "game/hud/HudPeers.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/RosterName.h"
#include "game/screen/ScreenParent.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Camera.h"
#include "src/system/System.h"

using KScene::VkHandle;

namespace {

// Indexed by character number 0 to 11, so the order must match the roster. Numbers 12 to 14 have
// no nation and take a whole name from the next table.
const char* const kNATIONS[12] = {"SUI", "USA", "ESP", "ARG", "GBR", "GER", "USA", "AUS", "CRO", "USA", "ESP", "FRA"};
const char* const kSPECIAL_BOARD_NAMES[3] = {"EDIT", "KING", "DUKE"};
const char kBLANK_NAME[hud::kNAME_LENGTH + 1] = "                  ";

// The stadium's speed in whole units; a speed beyond any shot stays in range.
int stadiumSpeed(uint32_t value) {
    // The cap comes before the cast, because converting a float outside int's range is undefined.
    return static_cast<int>(std::min(static_cast<float>(value) * hud::kSPEED_FACTOR, 99999.0f));
}

// The board texts of a character: "<initials> <SURNAME>" padded to 15.
void makeBoardName(long character, char out[hud::kNAME_LENGTH + 1]) {
    std::string s;
    // No range check here: the number must be 0 to 14, as both tables are indexed directly.
    // boardName does the checking for outside callers.
    if (character >= 12) {
        s = kSPECIAL_BOARD_NAMES[character - 12];
    } else {
        const tnsRosterName n = tnsRosterName::of(character);
        const std::string initials = n.initials();
        std::string last = n.surname;
        // The unsigned char cast is needed because toupper is undefined for negative char values.
        for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        s = initials.empty() ? last : initials + " " + last;
    }
    // A roster name gets 15 columns and then a three-letter nation, 18 characters in all, while a
    // special name is padded to the full length at once. Either way the string must hold
    // kNAME_LENGTH characters, since the memcpy below reads that many. A longer surname is cut by
    // the resize, which keeps the nation in its column.
    const size_t width = character >= 12 ? hud::kNAME_LENGTH : 15;
    s.resize(width, ' ');
    if (character < 12) s += kNATIONS[character];
    std::memcpy(out, s.data(), hud::kNAME_LENGTH);
    out[hud::kNAME_LENGTH] = '\0';
}

// All three conditions must hold; drawServePower shows the gauge as long as at least one player on
// court meets them.
bool isChargingServe(const player* p) {
    return p->cServe_seq != 0 && p->cServe_seq != 4 && p->motion_state != 15;
}

// Zero gives 0, so a player standing exactly on the centre line gets no sideways shift in
// drawPlayerTag.
float sign(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

}  // namespace

char hud::score_board_name_[kCHARACTERS][kNAME_LENGTH + 1] = {};

// Must run before boardName is used, since the table starts as empty strings; init calls it first.
void hud::makeScoreBoardNames() {
    for (int c = 0; c < kCHARACTERS; ++c) makeBoardName(c, score_board_name_[c]);
}

// A number outside the table gives a blank name of full width, not an empty string, so the columns
// of the board stay filled.
const char* hud::boardName(long character) {
    return character >= 0 && character < kCHARACTERS ? score_board_name_[character] : kBLANK_NAME;
}

// A slot's stadium-board name; singles leave the partners' lines empty.
std::string hud::slotBoardName(long slot) {
    if (!hudPeers::isDoubles() && slot >= 2) return "";
    return boardName(matchPeers::playerAt(slot)->slChara);
}

hud::hud() { init(); }

void hud::init() {
    makeScoreBoardNames();
    active = 0;
    challenge = ChallengeRecord{};
    // -1 matches no real rest time, so stepChallengeSound takes the first value it sees as a
    // change.
    challenge.restTime = -1;
    speedCount = -1;
    speedValue = 0;
    sceneMode = false;
    deuceCount = 0;
    for (tagHud_Pos& p : iconPos) p = {0.0f, 0.0f};
    plateValue[0] = plateValue[1] = 0.0f;
    boardCountdown = -1;
    boardSide = -1;
    gaugeShown = false;
    gaugeMax_ = false;
    eventTimer = -1;
    eventBits = 0;
    eventShown = false;
    shownEvent = -1;
    challengeResultShown = shotResultShown = false;
    tagsHidden = false;
    eventAge = 0;
    lastRestTime = -1;
    resultSet_ = resultDrawn_ = statRunning_ = false;
}

// Resets the per-game display state, then writes a fresh 0-0 score to the stadium board. Without a
// court or a match the state is still reset and only the board is left alone. The speed and board
// countdowns are not touched here; init sets those.
void hud::initGame() {
    active = 1;
    if (matchPeers::isChallengePlay()) {
        challenge = ChallengeRecord{};
        challenge.restTime = -1;
        resultSet_ = resultDrawn_ = statRunning_ = false;
    }
    deuceCount = 0;
    sceneMode = false;
    tagsHidden = false;
    for (tagHud_Pos& p : iconPos) p = {0.0f, 0.0f};
    plateValue[0] = plateValue[1] = 0.0f;
    eventBits = 0;
    eventShown = false;
    shownEvent = -1;
    eventTimer = -1;
    eventAge = 0;
    field* f = hudPeers::court();
    const match* m = hudPeers::theMatch();
    if (f == nullptr || m == nullptr) return;
    // Slots 0 and 2 form side 0, slots 1 and 3 side 1, so the low bit of the server's slot is the
    // serving side.
    f->setScore(static_cast<int>(m->getServer() & 1), slotBoardName(0), slotBoardName(2), slotBoardName(1),
                slotBoardName(3), " 0", " 0", '0', '0');
    f->setSpeed(0);
}

void hud::finishGame() {
    active = 0;
    eventAge = 0;
}

// Adds the event to the pending bits and restarts their age, so one new event also keeps the
// earlier ones alive. Event 0 first drops whatever was pending. Numbers from 32 up are refused,
// because the shift would leave the 32-bit mask.
void hud::setEvent(unsigned long event) {
    if (event >= 32) return;
    if (event == 0) eventBits = 0;
    eventAge = 0;
    eventBits |= 1u << event;
}

void hud::exec() {
    // Bits are dropped together once kEVENT_AGE frames pass without a new event; drawEvent then
    // sees -1 and gets ready for the next one.
    if (++eventAge > kEVENT_AGE) eventBits = 0;
    const uint32_t frame = _sSystem::ulCount.load();
    if (frame % 60 != 0) return;
    const player* master = hudPeers::gameMaster();
    // With a game master the clock shows that player's stage time, otherwise seconds derived from
    // the frame counter. Minutes have one digit and wrap at ten: 754 seconds gives 12 minutes 34,
    // shown as 2 and 34.
    const long t = master != nullptr ? master->getPlay_time_stage() : static_cast<long>(frame / 60);
    if (field* f = hudPeers::court()) f->setTimer(static_cast<int>(t / 60 % 10), static_cast<int>(t % 60));
}

void hud::draw() {
    if (matchPeers::isAttractPlay() && g_pTennis != nullptr) {
        const auto* attract = dynamic_cast<const usrAdvLoop*>(g_pTennis->pLoop_[1]);
        const long kind = attract != nullptr ? attract->getAdvdemo() : -1;
        if (kind == 2 || kind == 4) return;
        // This demo kind shows just the stadium board, so the speed countdown is stepped here
        // instead of in stepSpeed. The speed is written once, at the full count, and the count
        // then rests at 0.
        if (kind == 3) {
            setElectricBulletinBoardScore();
            if (speedCount == kSPEED_COUNT)
                if (field* f = hudPeers::court()) f->setSpeed(stadiumSpeed(speedValue));
            if (speedCount > 0) --speedCount;
            return;
        }
    }
    if (active == 0) return;
    drawEvent();
    const replay* r = g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr;
    if (r == nullptr || !r->isPlaying()) drawServePower();
    // Comes before the plates, because it may set tagsHidden and the plates must then be skipped
    // in the same frame.
    if (!sceneMode) checkDrawPlayerTag();
    if (matchPeers::isChallengePlay()) drawChallenge();
    if (!sceneMode && !tagsHidden) drawGameInfoPlate();
}

// ---- events ---------------------------------------------------------------------

long hud::chooseEvent(uint32_t bits) {
    // Picks one event from the pending bits; later tests override earlier ones. Among 1 to 7 the
    // highest number wins. Event 9, the plain score, beats those except 2 and 5, whose message
    // stays up until drawEvent's timer brings the score. The last list runs from weakest to
    // strongest, so its order matters: bits 3 and 9 give 9, bits 5 and 9 give 5, and bits 9, 10
    // and 12 give 12.
    long e = -1;
    for (long n = 1; n <= 7; ++n)
        if (bits & (1u << n)) e = n;
    if ((bits & (1u << 9)) && e != 2 && e != 5) e = 9;
    for (long n : {10L, 11L, 0L, 8L, 12L, 13L})
        if (bits & (1u << n)) e = n;
    return e;
}

void hud::showScore() {
    vk_game_info* gi = hudPeers::boards();
    const match* m = hudPeers::theMatch();
    if (gi == nullptr || m == nullptr) return;
    if (m->isTiebreak()) gi->setTieBreakScore();
    else gi->setPointScore();
}

// Performs an event's one-time action; drawEvent calls it once when the event is picked. Numbers
// without a case change nothing on these boards, yet still count as shown.
void hud::showEvent(long event) {
    vk_game_info* gi = hudPeers::boards();
    const match* m = hudPeers::theMatch();
    if (gi == nullptr || m == nullptr) return;
    switch (event) {
    case 1:
        // No eventTimer is set here, unlike the next three messages, so nothing timed follows a
        // single fault.
        gi->setText(1, "FAULT");
        gi->startCenterInfoBoard();
        break;
    case 2:
    case 3:
    case 5:
        gi->setText(1, event == 2 ? "DOUBLE FAULT" : event == 3 ? "LET" : "OUT");
        gi->startCenterInfoBoard();
        // When this runs out, drawEvent takes the message down and shows the score, or after a let
        // the service call.
        eventTimer = kEVENT_TIME;
        break;
    case 8: {
        // Counts the deuces of the current game for the message: the first reads "DEUCE", the
        // second "DEUCE 2", and the number stops at kDEUCE_MAX. Events 10, 11 and 12 set it back
        // to zero.
        deuceCount = std::min(deuceCount + 1, kDEUCE_MAX);
        gi->clearChampionship();
        const bool limitReached = m->isDeuce_limit_on() && m->isDeuce_limit();
        // The deuce message needs deuce play switched on and its limit, if there is one, not yet
        // reached; otherwise the no-advantage score is shown.
        if (m->isDeuce_on() && !limitReached) {
            char text[vk_game_info::kTEXT];
            if (deuceCount <= 1) std::snprintf(text, sizeof text, "DEUCE");
            else std::snprintf(text, sizeof text, "DEUCE %ld", deuceCount);
            gi->setText(1, text);
            gi->startCenterInfoBoard();
            gi->setDeuceScoreToPointBoard();
            gi->clearScorePending();
        } else {
            gi->setNoAdvantageScore();
        }
        break;
    }
    case 9:
        showScore();
        break;
    case 10:
        gi->setGameScore();
        gi->clearChampionship();
        deuceCount = 0;
        break;
    case 11:
        deuceCount = 0;
        break;
    case 12:
        gi->setGameScore();
        deuceCount = 0;
        break;
    default:
        break;
    }
}

// Runs the speed meter. Setting speedCount to kSPEED_COUNT starts it; any value outside 1 to
// kSPEED_COUNT means idle. On the first frame the stadium board gets the full speed at once, while
// the meter's number climbs from 0 to it over kSPEED_RAMP frames and then holds until the count
// ends.
void hud::stepSpeed() {
    if (speedCount < 1 || speedCount > kSPEED_COUNT) return;
    vk_game_info* gi = hudPeers::boards();
    const float full = static_cast<float>(speedValue) * kSPEED_FACTOR;
    if (speedCount == kSPEED_COUNT) {
        if (field* f = hudPeers::court()) f->setSpeed(stadiumSpeed(speedValue));
        if (gi != nullptr && gi->board(vk_game_info::kCENTER) != nullptr)
            gi->board(vk_game_info::kCENTER)->startBranch(1);
    }
    const float t = std::min(static_cast<float>(kSPEED_COUNT - speedCount) / static_cast<float>(kSPEED_RAMP), 1.0f);
    float shown = t * full;
    const backup* store = matchPeers::backupOf();
    // Only the meter follows the mph setting; the stadium board was given the unconverted value
    // above.
    if (store != nullptr && store->isMph()) shown /= kMPH;
    if (gi != nullptr) {
        char text[vk_game_info::kTEXT];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::clamp(shown, 0.0f, 99999.0f)));
        gi->setText(4, text);
    }
    if (--speedCount == 0) {
        if (gi != nullptr) gi->finishSpeedMeter();
        speedCount = -1;
    }
}

void hud::drawEvent() {
    vk_game_info* gi = hudPeers::boards();
    const match* m = hudPeers::theMatch();
    if (gi == nullptr || m == nullptr || !gi->isEnable()) return;
    const long pending = chooseEvent(eventBits);
    // eventShown makes each picked event act once, although its bit stays pending for many frames.
    if (pending != -1 && !eventShown) {
        eventShown = true;
        shownEvent = pending;
        showEvent(pending);
        if (pending != 12) setElectricBulletinBoardScore();
    }
    if (!gi->isChallenge()) {
        VkHandle* center = gi->board(vk_game_info::kCENTER);
        // Switches the centre board when ten frames of the countdown are left, by the side stored
        // in boardSide.
        if (boardCountdown == 10 && center != nullptr) center->setCurrentMomentumId(boardSide == 1 ? 14 : 15, -1, 1);
        if (boardCountdown >= 0) --boardCountdown;
        // True for a single frame, since the timer goes on to -1 below and rests there. The
        // follow-up depends on shownEvent at this moment: if another event has taken over
        // meanwhile, the board is closed but neither the score nor the service call is shown.
        if (eventTimer == 0) {
            if (center != nullptr) {
                center->finishBranch(4);
                center->finishBranch(5);
            }
            if (shownEvent == 2 || shownEvent == 5) {
                showScore();
            } else if (shownEvent == 3) {
                gi->setText(1, m->isFault() ? "2ND SERVICE" : "1ST SERVICE");
                gi->startCenterInfoBoard();
            }
        }
        if (eventTimer >= 0) --eventTimer;
        // A different choice, or none once the bits expire, releases the latch. The new event is
        // therefore shown on the next frame, not on this one.
        if (pending != shownEvent) {
            eventShown = false;
            shownEvent = -1;
        }
    }
    stepSpeed();
    // Keeps the tie-break score up for a set number of frames, then erases it. The count stands
    // still while sceneMode is on.
    if (m->isTiebreak() && !sceneMode && gi->getTieBreakCounter() >= 0) {
        const int n = gi->getTieBreakCounter() - 1;
        gi->setTieBreakCounter(n);
        if (n == 0) {
            boardSide = -1;
            gi->eraseCenterInfoBoard();
            gi->setTieBreakCounter(-1);
        }
    }
}

// ---- stadium board --------------------------------------------------------------

void hud::setElectricBulletinBoardScore() {
    field* f = hudPeers::court();
    const match* m = hudPeers::theMatch();
    if (f == nullptr || m == nullptr) return;
    const long p[2] = {m->getPoints(0), m->getPoints(1)};
    char points[2][8];
    if (m->isTiebreak()) {
        for (int s = 0; s < 2; ++s) {
            // Tie-break points are plain numbers, capped at kDEUCE_MAX and padded to two columns,
            // so 7 becomes " 7".
            const long n = std::min(p[s], kDEUCE_MAX);
            std::snprintf(points[s], sizeof points[s], n < 10 ? " %ld" : "%ld", n);
        }
    } else if (p[0] <= 3 && p[1] <= 3) {
        static const char* const kCALLS[4] = {" 0", "15", "30", "40"};
        for (int s = 0; s < 2; ++s) std::snprintf(points[s], sizeof points[s], "%s", kCALLS[std::max(p[s], 0L)]);
    } else {
        // Past 40-all only the lead matters: 5-4 gives " A" and "40", 4-4 gives "40" on both
        // sides.
        for (int s = 0; s < 2; ++s) std::snprintf(points[s], sizeof points[s], "%s", p[s] > p[s ^ 1] ? " A" : "40");
    }
    // The board takes a single character per side, so games are held to 0 to 9 before being turned
    // into a digit.
    auto games = [&](int side) { return static_cast<char>('0' + std::clamp(m->getGames(side), 0L, 9L)); };
    f->setScore(static_cast<int>(m->getServer() & 1), slotBoardName(0), slotBoardName(2), slotBoardName(1),
                slotBoardName(3), points[0], points[1], games(0), games(1));
}

// ---- screen positions -----------------------------------------------------------

tagHud_Pos hud::getScreenPosFrom3DPos(const _sSerial::_sVector3d& v) const {
    const camera* director = hudPeers::director();
    if (director == nullptr) return {0.0f, 0.0f};
    const _sCamera* cam = const_cast<camera*>(director)->getCamera();
    const _sSerial::_sMatrix34& view = cam->mtxView;
    float e[4];
    for (int r = 0; r < 3; ++r) e[r] = view.m[r][0] * v.x + view.m[r][1] * v.y + view.m[r][2] * v.z + view.m[r][3];
    e[3] = 1.0f;
    float c[4];
    for (int r = 0; r < 4; ++r)
        c[r] = cam->mtxProj.m[r][0] * e[0] + cam->mtxProj.m[r][1] * e[1] + cam->mtxProj.m[r][2] * e[2] +
               cam->mtxProj.m[r][3] * e[3];
    // A zero w is replaced by a tiny value to avoid dividing by zero; the point then lands far off
    // screen.
    const float w = c[3] != 0.0f ? c[3] : 1.1920929e-07f;
    tagHud_Pos out{c[0] / w * 480.0f, c[1] / w * 360.0f};
    // Outside wide mode x is stretched by 4/3.
    if (!tennis::bWide_) out.x *= 1.3333334f;
    return out;
}

// Overlap test with y upwards, so top must be greater than bottom. Squares that merely touch along
// an edge do not collide.
bool hud::squareCollision(tagHud_Square a, tagHud_Square b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// ---- serve gauge ----------------------------------------------------------------

void hud::drawServePower() {
    vk_game_info* gi = hudPeers::boards();
    if (gi == nullptr) return;
    VkHandle* gauge = gi->gauge(0);
    VkHandle* gaugeMax = gi->gauge(1);
    bool any = false;
    for (long slot = 0; slot < hudPeers::onCourt(); ++slot) {
        const player* p = matchPeers::playerAt(slot);
        if (!isChargingServe(p)) continue;
        any = true;
        if (!gaugeShown) {
            for (VkHandle* h : {gauge, gaugeMax})
                if (h != nullptr) h->play();
            if (gaugeMax != nullptr) {
                // Ended right after play so that these two branches appear only when the power
                // reaches full.
                gaugeMax->finishBranch(9);
                gaugeMax->finishBranch(10);
            }
            const tagHud_Pos pos = getScreenPosFrom3DPos(p->vPos);
            const bool upper = pos.y > 0.0f;
            const bool left = pos.x < 0.0f;
            // Shifts the gauge from the player towards the middle of the screen, and upwards in
            // the lower half. A player at (-200, 100) gets it at (-150, 100), one at (100, -150)
            // at (40, -80).
            const float dx = upper ? (left ? 50.0f : -50.0f) : (left ? 80.0f : -60.0f);
            const float dy = upper ? 0.0f : 70.0f;
            _sSerial::_sMatrix44 mat = _sSerial::_sMatrix44::unit;
            mat.m[0][3] = pos.x + dx;
            mat.m[1][3] = pos.y + dy;
            for (VkHandle* h : {gauge, gaugeMax})
                if (h != nullptr) h->setMatrix(mat);
            gaugeShown = true;
            gaugeMax_ = false;
        }
        // Power 0 to 1 maps to effect frame 0 to 100. The clamp makes any overcharge land exactly
        // on 100, which the full-gauge test below relies on.
        const float frame = std::clamp(p->fServe_power, 0.0f, 1.0f) * 100.0f;
        if (gauge != nullptr) gauge->setFrame(frame);
        // gaugeMax_ remembers the state, so the branches start or end only when the power crosses
        // full and are not restarted every frame.
        if (frame >= 100.0f && !gaugeMax_) {
            if (gaugeMax != nullptr) {
                gaugeMax->startBranch(9);
                gaugeMax->startBranch(10);
            }
            gaugeMax_ = true;
        } else if (frame < 100.0f && gaugeMax_) {
            if (gaugeMax != nullptr) {
                gaugeMax->finishBranch(9);
                gaugeMax->finishBranch(10);
            }
            gaugeMax_ = false;
        }
    }
    if (any) return;
    for (VkHandle* h : {gauge, gaugeMax}) {
        if (h == nullptr) continue;
        h->running = false;
        h->visible = false;
    }
    // Clearing both flags makes the next serve play the gauge again and place it by the new
    // server.
    gaugeShown = false;
    gaugeMax_ = false;
}

// ---- player tags ----------------------------------------------------------------

void hud::checkDrawPlayerTag() {
    vk_game_info* gi = hudPeers::boards();
    const camera* director = hudPeers::director();
    if (gi == nullptr || director == nullptr) return;
    VkHandle* center = gi->board(vk_game_info::kCENTER);
    if (director->slMode != camera::kMODE_READY || matchPeers::isChallengePlay()) {
        if (tagsHidden) {
            gi->initGameInfo();
            for (int slot = 0; slot < hudPeers::onCourt(); ++slot) gi->initPlayerIcon(slot, true);
            if (center != nullptr) center->setCurrentMomentumId(0, -1, 0);
            gi->finishCenterInfoBoard();
            tagsHidden = false;
        }
        drawPlayerTag();
        return;
    }
    if (tagsHidden) return;
    gi->finishPlayerIcon();
    gi->finishCenterInfoBoard();
    gi->startCenterInfoBoard();
    if (center != nullptr) center->setCurrentMomentumId(0, -1, 1);
    gi->setText(1, "MATCH POINT");
    gi->checkChampionshipPoint();
    tagsHidden = true;
}

// Shows the pointer icons while at least one player on court has a tag in state 1 or 2; one such
// player is enough to update the icons of all.
void hud::drawPlayerTag() {
    vk_game_info* gi = hudPeers::boards();
    const match* m = hudPeers::theMatch();
    camera* director = hudPeers::director();
    if (gi == nullptr || m == nullptr || director == nullptr || m->isStatus_demo()) return;
    const long players = hudPeers::onCourt();
    bool marked = false;
    for (long slot = 0; slot < players; ++slot) {
        const player* p = matchPeers::playerAt(slot);
        marked = marked || (p->tag && (p->tag_state == 1 || p->tag_state == 2));
    }
    if (!marked) {
        // Read before finishPlayerIcon, so the tie-break test sees whether icons were up before
        // that call.
        const bool started = gi->isIconsStarted();
        gi->finishPlayerIcon();
        if (m->isTiebreak() && started) {
            gi->finishCenterInfoBoard();
            gi->setTieBreakCounter(-1);
        }
        return;
    }
    if (!gi->isIconsStarted()) gi->startPlayerIcon();
    for (long slot = 0; slot < players; ++slot) {
        const player* p = matchPeers::playerAt(slot);
        // The icon aims at a point 15 units high and 15 units nearer the centre line than the
        // player: x of 100 becomes 85, -100 becomes -85.
        const _sSerial::_sVector3d at{p->vPos.x - 15.0f * sign(p->vPos.x), 15.0f, p->vPos.z};
        mtrMath::vecToScr_check(at, &iconPos[slot].x, &iconPos[slot].y, director->getCamera());
        if (!gi->isIconsPlaced()) gi->initPlayerIcon(static_cast<int>(slot), false);
        else setPlayerIcon(static_cast<int>(slot));
    }
    // Set only after the loop, so that every slot gets its first setup in the same pass; later
    // frames just move the icons.
    gi->setIconsPlaced(true);
}

void hud::setPlayerIcon(int plno) {
    vk_game_info* gi = hudPeers::boards();
    if (gi == nullptr || plno < 0 || plno > 3) return;
    const int n = vk_game_info::iconOf(matchPeers::playerAt(plno));
    if (n >= 0) gi->placeIcon(n, iconPos[plno].x, iconPos[plno].y);
}

// ---- info plates ----------------------------------------------------------------

void hud::drawGameInfoPlate() {
    vk_game_info* gi = hudPeers::boards();
    if (gi == nullptr) return;
    struct Side {
        tagHud_Square area;
        tagHud_Square corner;
        float px, py;
    };
    // Squares read left, top, right, bottom. The area is where a player starts to matter, the
    // corner forces the full value, and the last two numbers are the point distance is measured
    // from.
    static const Side kSIDES[2] = {
        {{-480.0f, 360.0f, -100.0f, 95.0f}, {-480.0f, 360.0f, -250.0f, 245.0f}, -365.0f, 115.0f},
        {{100.0f, 360.0f, 480.0f, 95.0f}, {250.0f, 360.0f, 480.0f, 245.0f}, 365.0f, 115.0f},
    };
    float value[2] = {0.0f, 0.0f};
    float nearest[2] = {350.0f, 350.0f};
    for (long slot = 0; slot < hudPeers::onCourt(); ++slot) {
        const tagHud_Pos pos = getScreenPosFrom3DPos(matchPeers::playerAt(slot)->vPos);
        const tagHud_Square box{pos.x - 20.0f, pos.y + 70.0f, pos.x + 20.0f, pos.y};
        const float cx = pos.x;
        const float cy = pos.y + 35.0f;
        for (int s = 0; s < 2; ++s) {
            const Side& side = kSIDES[s];
            if (!squareCollision(box, side.area)) continue;
            if (squareCollision(box, side.corner)) {
                value[s] = 100.0f;
                continue;
            }
            const float d = std::hypot(cx - side.px, cy - side.py);
            if (d >= nearest[s]) continue;
            nearest[s] = d;
            // Falls linearly with distance: 170 or nearer gives 100, 235 gives 50, 300 gives 0.
            // Beyond that the result is negative and is ignored.
            const float v = 100.0f - (d - 170.0f) / 1.3f;
            // The max keeps a corner hit by an earlier player from being lowered by a later one.
            if (v >= 0.0f) value[s] = std::max(value[s], std::min(v, 100.0f));
        }
    }
    const bool challengePlay = gi->isChallenge();
    // Index 0 the left plate, 1 the right one.
    for (int s = 0; s < 2; ++s) {
        if (value[s] == plateValue[s]) continue;
        // Challenge play has a single info board, driven by the left value; the right value then
        // has no handle to go to.
        VkHandle* h = challengePlay ? (s == 0 ? gi->challengeBoard(vk_game_info::kCH_INFO_BOARD) : nullptr)
                                    : gi->board(s == 0 ? vk_game_info::kLEFT_PLATE : vk_game_info::kRIGHT_PLATE);
        if (h != nullptr) h->setFrame(value[s]);
        plateValue[s] = value[s];
    }
}

// ---- challenge play -------------------------------------------------------------

void hud::init_drawChallenge() {
    challenge.statCounter = -1;
    statRunning_ = false;
    challengeResultShown = shotResultShown = false;
}

// Plays the warning at 900 frames, then one sound at each of the last ten full seconds, at 60
// frames a second. It compares with the previously stored time, so a stopped clock does not repeat
// the sound; it must run before drawChallenge_stat stores the new time.
void hud::stepChallengeSound(long rest) {
    if (rest == challenge.restTime) return;
    if (rest == 900) hudPeers::playSe(6, 10);
    for (long k = 1; k <= 10; ++k)
        if (rest == 60 * k) hudPeers::playSe(7, 9);
}

void hud::drawChallenge() {
    drawChallenge_stat();
    drawChallenge_result();
    drawChallenge_result_ball();
}

// Shows the rest time and, while challenge child 5 is up, animates it to the new total. The
// counter holds the old time until frame 30, blends up to frame 60, then shows the real time
// again. Leaving the child clears statRunning_, so the next entry counts from 0.
void hud::drawChallenge_stat() {
    vk_game_info* gi = hudPeers::boards();
    const ch_match* ch = matchPeers::challenge();
    if (gi == nullptr || ch == nullptr) return;
    const long rest = ch->getRest_time();
    stepChallengeSound(rest);
    lastRestTime = rest;
    if (screen::inChallengeChild(5)) {
        challenge.statCounter = statRunning_ ? challenge.statCounter + 1 : 0;
        statRunning_ = true;
    } else {
        statRunning_ = false;
    }
    const long c = challenge.statCounter;
    if (!statRunning_ || c > 60) {
        gi->showRestTime(rest);
    } else if (c <= 1) {
        challenge.restTime = rest;
        gi->showRestTime(rest);
    } else if (c < 30) {
        gi->showRestTime(challenge.restTime);
    } else {
        const long total = ch->calcTotal_rest_time();
        // The blend starts from the held time only if that is below the total. With 1200 held, a
        // total of 1500 and c at 45, u is 0.5, so 1350 is shown with a bonus of 150 left; at 60
        // the bonus reaches 0.
        const long copy = challenge.restTime < total ? challenge.restTime : rest;
        const float u = static_cast<float>(c - 30) / 30.0f;
        const long shown = static_cast<long>(static_cast<float>(copy) * (1.0f - u) + static_cast<float>(total) * u);
        gi->showRestTime(shown);
        gi->showTimeBonus(total - shown);
        if (c % 2 == 0 && std::labs(shown - total) > 2) hudPeers::playSe(0, 16);
        if (c == 60)
            if (VkHandle* h = gi->challengeBoard(vk_game_info::kCH_TIME_COUNT)) {
                h->setCurrentMomentumId(9, -1, 2);
                h->setCurrentMomentumId(10, -1, 2);
            }
    }
    // Not updated during the animation, because the stored time is what the blend starts from.
    if (!statRunning_) challenge.restTime = rest;
}

// Takes the score once per result. Without the resultSet_ check a second call would copy the new
// score into prevScore, and isFinished_result would see no change. resetResult opens the way for
// the next result.
void hud::setResult() {
    if (resultSet_) return;
    const ch_match* ch = matchPeers::challenge();
    if (ch == nullptr) return;
    resultSet_ = true;
    challenge.prevScore = challenge.score;
    // Keeps the low 32 bits as a signed value, whatever the width of long.
    challenge.score = static_cast<long>(static_cast<int32_t>(ch->calcPoint_score() & 0xFFFFFFFF));
    challenge.resultCounter = 0;
}

void hud::resetResult() {
    resultSet_ = false;
    challenge.resultCounter = 0;
}

// Ends at once when the score did not change, unless the shot kind is 4; otherwise it waits until
// the counter passes 60. That counter advances only in drawChallenge_result while challenge child
// 10 is up.
bool hud::isFinished_result() const {
    if (challenge.resultCounter > 60) return true;
    return challenge.shotKind != 4 && challenge.score == challenge.prevScore;
}

void hud::drawChallenge_result() {
    vk_game_info* gi = hudPeers::boards();
    const ch_match* ch = matchPeers::challenge();
    if (gi == nullptr || ch == nullptr) return;
    VkHandle* window = gi->challengeBoard(vk_game_info::kCH_INFO_WINDOW);
    // After resetResult the window is hidden on the next draw, not by the reset itself.
    if (!resultSet_) {
        if (resultDrawn_ && window != nullptr) {
            window->running = false;
            window->visible = false;
        }
        resultDrawn_ = false;
        return;
    }
    // Set up once per result, reading shotKind at that moment. setResult_ball must have supplied
    // the kind by then, and drawChallenge_result_ball clears it again after 60 frames.
    if (!resultDrawn_) {
        resultDrawn_ = true;
        for (int i = 0; i < 2; ++i)
            if (VkHandle* g = gi->gauge(i)) {
                g->running = false;
                g->visible = false;
            }
        if (window != nullptr) {
            window->play();
            const long kind = challenge.shotKind;
            if (kind == 2 || kind == 3) {
                for (int b : {1, 3, 5, 8, 9}) window->finishBranch(b);
                if (kind == 3) vk_util::changeCurrentModel(window, 6, -1, 1);
            } else if (kind == 1 || kind == 4) {
                for (int b : {2, 4, 6}) window->finishBranch(b);
                if (VkHandle* problem = gi->challengeBoard(vk_game_info::kCH_PROBLEM))
                    problem->setCurrentMomentumId(static_cast<int>(ch->getSuccess_num() + 10), -1, 1);
                if (kind == 4) vk_util::changeCurrentModel(window, 5, -1, 1);
            }
        }
    }
    if (screen::inChallengeChild(10)) {
        ++challenge.resultCounter;
        const long c = challenge.resultCounter;
        if (c >= 30 && c < 60 && c % 2 == 0) hudPeers::playSe(0, 16);
    }
}

void hud::drawChallenge_result_ball() {
    // Once the 60 frames are over, the kind returns to 0 and the achievement effect may play
    // again.
    if (challenge.shotTimer > 0 && --challenge.shotTimer == 0) {
        challenge.shotKind = 0;
        shotResultShown = false;
    }
}

// Records the shot's kind and restarts its 60-frame life. Kind 1 also plays the achievement effect
// above the game master, but not again while shotResultShown is still set. If a needed object is
// absent the kind is kept and only the effect is skipped.
void hud::setResult_ball(long kind) {
    challenge.shotKind = kind;
    challenge.shotTimer = 60;
    if (kind != 1 || shotResultShown) return;
    vk_game_info* gi = hudPeers::boards();
    const ch_match* ch = matchPeers::challenge();
    const player* master = hudPeers::gameMaster();
    if (gi == nullptr || ch == nullptr || master == nullptr) return;
    VkHandle* h = gi->challengeBoard(vk_game_info::kCH_ACHIEVE);
    if (h == nullptr) return;
    const tagHud_Pos pos = getScreenPosFrom3DPos(master->vPos);
    _sSerial::_sMatrix44 mat = _sSerial::_sMatrix44::unit;
    mat.m[0][3] = pos.x;
    mat.m[1][3] = pos.y + 180.0f;
    h->setMatrix(mat);
    h->play();
    h->setCurrentMomentumId(14, -1, static_cast<int>(ch->getCount()));
    shotResultShown = true;
}
