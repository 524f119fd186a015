/*
 * Builds the boards, name plates, player icons and challenge panels of a match, and writes scores
 * and messages to them. init chooses between the normal and the challenge set and binds the text
 * variants; initGameInfo or initChallengeGameInfo then fills them from the match, and the score
 * setters update them as play goes on. Texts travel through numbered slots whose buffers the bound
 * variants point to, so writing a slot is enough to change them. The previous points and games are
 * kept so that the centre board gets old and new values together.
 */
#include "game/hud/GameInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/hud/Hud.h"
#include "game/hud/HudPeers.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/player/Player.h"
#include "game/player/RosterName.h"
#include "sceneframe/VkManager.h"

using KScene::VkHandle;
using KScene::VkManager;
using KScene::VkResource;

namespace {

// Start-up file list pairs of the boards.
constexpr int kPAIR_BOARDS = 114;
constexpr int kPAIR_ICONS = 116;
constexpr int kPAIR_GAUGE = 118;
constexpr int kPAIR_TEST = 120;
// In the order of the first four challenge handles. The fifth, the info board, comes from the
// boards pair instead.
constexpr int kPAIR_CHALLENGE[4] = {106, 108, 110, 112};
constexpr unsigned long kROW_PROBLEM = 8;
constexpr unsigned long kROW_PROBLEM_OTHER = 23;
// Where each category's texts begin; the level is added. The bases lie 13 apart, so a level above
// 12 would run into another category's texts: category 3 starts at 1 and category 2 at 14.
constexpr int kMISSION_BASE[4] = {27, 40, 14, 1};

// Branches of the centre board in the effect set we ship.
constexpr int kBR_MESSAGE_FRAME = 3;
constexpr int kBR_MESSAGE[2] = {4, 5};
constexpr int kBR_SIDE[2] = {14, 15};
constexpr int kBR_SPEED = 1;
constexpr int kBR_POINTS = 2;
constexpr int kBR_SERVE_MARK = 6;
constexpr int kBR_SERVE_CHANGE = 7;
constexpr int kBR_ROUND[2] = {12, 13};
// Branches of a plate: the straight-wins line and the player type model.
constexpr int kBR_WINS = 8;
constexpr int kBR_TYPE = 3;
// Branches of a pointer icon: facing and card mark.
constexpr int kBR_FACING = 1;
constexpr int kBR_CARD = 2;

VkManager* manager() { return VkManager::instance_.load(std::memory_order_acquire); }

VkResource* makeResource(int pair) {
    VkResource* r = nullptr;
    vk_util::createResource(pair, &r);
    return r;
}

// Gives null for a missing resource or manager, which is why the code below tests handles before
// using them.
VkHandle* makeHandle(VkResource* r, int trunk) {
    VkManager* m = manager();
    return r != nullptr && m != nullptr ? m->createHandle(r, trunk) : nullptr;
}

// Clears the two flags and keeps the handle, so an icon hidden this way can be played again by
// startPlayerIcon.
void stopAndHide(VkHandle* h) {
    if (h == nullptr) return;
    h->running = false;
    h->visible = false;
}

// Out must hold kTEXT bytes. Longer text is cut and still terminated, and null reads as empty.
void cut(char* out, const char* in) {
    std::snprintf(out, vk_game_info::kTEXT, "%s", in != nullptr ? in : "");
}

// Characters 0..11 show their roster names, the others names of their own.
constexpr long kNAMED = tnsRosterName::kNAMED;

const char* const kSPECIAL_NAMES[3] = {"Edit Char", "King", "Duke"};
const char* const kBUG_NAME = "Bug Char";

}  // namespace

vk_game_info::vk_game_info() = default;

vk_game_info::~vk_game_info() { finish(); }

// ---- set-up ---------------------------------------------------------------------

void vk_game_info::init() {
    // Settled before anything is built: center, plateOf and most of the score setters choose by
    // this flag, so it has to match the set of handles created below.
    challenge_ = matchPeers::isChallengePlay();
    // Lets init run again for the next match without leaking the previous set.
    destroyAll();

    iconResource_ = makeResource(kPAIR_ICONS);
    for (VkHandle*& h : icons_) h = makeHandle(iconResource_, 0);
    gaugeResource_ = makeResource(kPAIR_GAUGE);
    // Both gauges share one resource and differ by trunk: gauge 0 takes trunk 0, gauge 1 takes
    // trunk 1.
    for (int i = 0; i < 2; ++i) gauges_[i] = makeHandle(gaugeResource_, i);
    testResource_ = makeResource(kPAIR_TEST);
    test_ = makeHandle(testResource_, 0);
    if (challenge_) {
        for (int i = 0; i < 4; ++i) {
            chResources_[i] = makeResource(kPAIR_CHALLENGE[i]);
            chHandles_[i] = makeHandle(chResources_[i], 0);
        }
        chResources_[kCH_INFO_BOARD] = makeResource(kPAIR_BOARDS);
        // A challenge takes just trunk 1 of the boards pair, where a normal match makes a handle
        // for each board.
        chHandles_[kCH_INFO_BOARD] = makeHandle(chResources_[kCH_INFO_BOARD], 1);
    } else {
        boardResource_ = makeResource(kPAIR_BOARDS);
        for (int i = 0; i < kBOARDS; ++i) boards_[i] = makeHandle(boardResource_, i);
    }

    const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    // Needs the board handles made above, since the variants are bound to the centre board here.
    vk_util::setupDefaultFont(kROW_GAME_INFO, variants_, center());
    // Kept so that setText can tell which slots have a variant behind them.
    variantCount_ = variants_ != nullptr && lang != nullptr ? lang->getNbVariant(kROW_GAME_INFO) : 0;
    // The plates are given the same array as the centre board, so a single setText serves the
    // three boards. A non-null array also means the language manager was there, so lang can be
    // used.
    if (variants_ != nullptr && !challenge_) {
        for (int role : {kLEFT_PLATE, kRIGHT_PLATE})
            if (boards_[role] != nullptr)
                boards_[role]->setTextData(lang->getKeyWord(kROW_GAME_INFO), variants_,
                                           static_cast<int>(variantCount_));
    }
    // Both icons are bound to this object's own copies, which have to be filled before the binding
    // below.
    names_[0] = *vk_util::pStr_name_1p_;
    names_[1] = *vk_util::pStr_name_2p_;
    for (VkHandle* h : icons_)
        if (h != nullptr) h->setTextData("PlayersName", names_, 2);
    if (challenge_) {
        chResult_ = new _sFontDef::Variant[1]();
        chResult_[0].type = _sFontDef::kTYPE_STRING;
        // Points at the bonus_ buffer itself, so showTimeBonus has only to rewrite the characters.
        chResult_[0].value.str = bonus_;
        if (chHandles_[kCH_INFO_WINDOW] != nullptr)
            chHandles_[kCH_INFO_WINDOW]->setTextData("Result_GameWindow", chResult_, 1);
        // The same row is loaded twice because initChallengeGameInfo replaces different entries:
        // number 0 for the time panel and number 7 for the problem panel.
        vk_util::setupDefaultFont(kROW_PROBLEM, chTime_, chHandles_[kCH_TIME_COUNT]);
        vk_util::setupDefaultFont(kROW_PROBLEM, chProblem_, chHandles_[kCH_PROBLEM]);
    }

    // Besides emptying the texts, this points each variant that has a slot at its buffer, so it
    // must come after the row is loaded, or the row's own data would replace the pointers.
    for (int s = 0; s < kSLOTS; ++s) setText(s, "");
    setText(2, "0");
    setText(3, "0");
    for (int s : {21, 22, 24, 25}) writeNumber(s, 0);
    championship_ = scorePending_ = iconsPlaced_ = iconsStarted_ = false;
    enabled_ = false;
    ends_ = false;
    fresh_ = true;
    // Here and in the next two lines -1 means nothing shown yet, which keeps the first serve mark
    // and the first game balls from playing a change animation.
    tieBreakCounter_ = -1;
    prevServerSide_ = -1;
    ballsShown_[0] = ballsShown_[1] = -1;
    prevPoints_[0] = prevPoints_[1] = 0;
    // Without a match the earlier counts stay; initGameInfo reads them again before play.
    if (const match* m = hudPeers::theMatch()) {
        prevGames_[0] = m->getGames(0);
        prevGames_[1] = m->getGames(1);
    }
}

// Can be called repeatedly, since null handles are skipped and the members are nulled afterwards.
// The variant arrays go last, after the handles that were bound to them.
void vk_game_info::destroyAll() {
    VkHandle* handles[] = {boards_[0], boards_[1], boards_[2], icons_[0], icons_[1], gauges_[0], gauges_[1], test_,
                           chHandles_[0], chHandles_[1], chHandles_[2], chHandles_[3], chHandles_[4]};
    // Works on local copies of the pointers, so the members have to be cleared separately below.
    for (VkHandle*& h : handles) vk_util::destroy(h);
    for (VkHandle*& h : boards_) h = nullptr;
    for (VkHandle*& h : icons_) h = nullptr;
    for (VkHandle*& h : gauges_) h = nullptr;
    for (VkHandle*& h : chHandles_) h = nullptr;
    test_ = nullptr;
    // Handles before their resources.
    VkResource* resources[] = {boardResource_, iconResource_, gaugeResource_, testResource_, chResources_[0],
                               chResources_[1], chResources_[2], chResources_[3], chResources_[4]};
    // The handles are already gone, but destroyVelkoraData walks two arrays of equal length, so it
    // gets nulls for them. The count 9 must follow the resource list: four shared resources and
    // five challenge ones.
    VkHandle* none[9] = {};
    vk_util::destroyVelkoraData(9, none, resources);
    boardResource_ = iconResource_ = gaugeResource_ = testResource_ = nullptr;
    for (VkResource*& r : chResources_) r = nullptr;
    delete[] variants_;
    variants_ = nullptr;
    variantCount_ = 0;
    delete[] chResult_;
    chResult_ = nullptr;
    delete[] chTime_;
    chTime_ = nullptr;
    delete[] chProblem_;
    chProblem_ = nullptr;
}

void vk_game_info::finish() {
    destroyAll();
    enabled_ = false;
}

VkHandle* vk_game_info::board(int role) const { return role >= 0 && role < kBOARDS ? boards_[role] : nullptr; }

VkHandle* vk_game_info::challengeBoard(int role) const {
    return role >= 0 && role < kCH_HANDLES ? chHandles_[role] : nullptr;
}

// The one board that both modes have; in a challenge its place is taken by the info board.
VkHandle* vk_game_info::center() const { return challenge_ ? chHandles_[kCH_INFO_BOARD] : boards_[kCENTER]; }

VkHandle* vk_game_info::plateOf(int side) const {
    // Challenge play has no plates, and the helpers taking the result accept null.
    if (challenge_) return nullptr;
    // Picks the left plate when the side is the one shown first. With side0First_ false, side 0
    // gets the right plate and side 1 the left. Valid once initGameInfo has set the flag.
    const bool first = side0First_ == ((side & 1) == 0);
    return boards_[first ? kLEFT_PLATE : kRIGHT_PLATE];
}

// Like hide and start below, ignores a null handle, so callers need not know whether a board could
// be created.
void vk_game_info::momentum(VkHandle* h, int branch, int n) {
    if (h != nullptr) h->setCurrentMomentumId(branch, -1, n);
}

void vk_game_info::hide(VkHandle* h, int branch) {
    if (h != nullptr) h->finishBranch(branch);
}

void vk_game_info::start(VkHandle* h, int branch) {
    if (h != nullptr) h->startBranch(branch);
}

// ---- texts ----------------------------------------------------------------------

void vk_game_info::setText(int slot, const char* text) {
    if (slot < 0 || slot >= kSLOTS) return;
    // The text is kept even if no variant exists for the slot, so text() can still return it.
    cut(text_[slot], text);
    if (variants_ != nullptr && static_cast<unsigned long>(slot) < variantCount_) {
        // Type and pointer are set together, as the language row may have left another kind of
        // value in this variant.
        variants_[slot].type = _sFontDef::kTYPE_STRING;
        variants_[slot].value.str = text_[slot];
    }
}

const char* vk_game_info::text(int slot) const { return slot >= 0 && slot < kSLOTS ? text_[slot] : ""; }

void vk_game_info::writeNumber(int slot, long n) {
    char buffer[kTEXT];
    std::snprintf(buffer, sizeof buffer, "%ld", n);
    setText(slot, buffer);
}

void vk_game_info::setPointSlots(const char* side0, const char* side1) {
    // A real score has been written, so openFreshBoard no longer applies. resetPointScore writes
    // its zeros directly and leaves the flag alone.
    fresh_ = false;
    // Slot 2 belongs to the side shown first and slot 3 to the other. With side 1 first, a call
    // with "15" and "30" puts "30" in slot 2.
    setText(side0First_ ? 2 : 3, side0);
    setText(side0First_ ? 3 : 2, side1);
}

void vk_game_info::sideMessage(const char* what, long side) {
    // The player is used without a null test, so both sides must have one before a message is
    // written.
    const player* p = matchPeers::playerAt(side & 1);
    const bool com = p->slPlayer == 4;
    const char* who;
    // Doubles name the whole side and do not tell player 1 from player 2. In singles, "POINT" for
    // a computer side becomes "POINT COM".
    if (hudPeers::isDoubles()) who = com ? "COM/COM" : "1P/2P";
    else who = com ? "COM" : p->slPlayer == 1 ? "2P" : "1P";
    char buffer[kTEXT];
    std::snprintf(buffer, sizeof buffer, "%s %s", what, who);
    setText(1, buffer);
}

// ---- centre board ---------------------------------------------------------------

void vk_game_info::startCenterInfoBoardAll() {
    if (challenge_) return;
    for (int b : {kBR_MESSAGE_FRAME, kBR_MESSAGE[0], kBR_MESSAGE[1], kBR_SIDE[0], kBR_SIDE[1]}) start(center(), b);
}

// Restarts the two message lines without the frame and the side scores. The advantage and
// no-advantage displays use it, as they have no old and new numbers to show.
void vk_game_info::startCenterInfoBoard() {
    if (challenge_) return;
    for (int b : kBR_MESSAGE) start(center(), b);
}

void vk_game_info::finishCenterInfoBoard() {
    if (challenge_) return;
    for (int b : {kBR_MESSAGE_FRAME, kBR_MESSAGE[0], kBR_MESSAGE[1], kBR_SIDE[0], kBR_SIDE[1]}) hide(center(), b);
}

// Moves the branches on to other momentum ids instead of finishing them as finishCenterInfoBoard
// does. The side recorded in boardSide takes id 4 where the other takes 2, and the first message
// line takes 6 after a championship point.
void vk_game_info::eraseCenterInfoBoard() {
    if (challenge_) return;
    const hud* h = hudPeers::theHud();
    const long side = h != nullptr ? h->boardSide : -1;
    momentum(center(), kBR_MESSAGE_FRAME, 2);
    momentum(center(), kBR_MESSAGE[0], championship_ ? 6 : 3);
    momentum(center(), kBR_MESSAGE[1], 3);
    momentum(center(), kBR_SIDE[0], side == 1 ? 4 : 2);
    momentum(center(), kBR_SIDE[1], side == 2 ? 4 : 2);
}

void vk_game_info::resetPointScore() {
    setText(2, "0");
    setText(3, "0");
    prevPoints_[0] = prevPoints_[1] = 0;
}

bool vk_game_info::openFreshBoard() {
    // Applies until setPointSlots has run once since init; the return value tells the caller
    // whether the board was opened.
    if (challenge_ || !fresh_) return false;
    for (int b : {kBR_MESSAGE_FRAME, kBR_SIDE[0], kBR_SIDE[1]}) start(center(), b);
    // Copies: setText cuts into the slot's own buffer.
    char left[kTEXT];
    char right[kTEXT];
    std::snprintf(left, sizeof left, "%s", text(2));
    std::snprintf(right, sizeof right, "%s", text(3));
    // Only the old-value slots are filled, from the two point slots; 22 and 25 keep what they had.
    setText(21, left);
    setText(24, right);
    return true;
}

// Slots 21 and 22 hold the left side's old and new value, 24 and 25 the right side's. Going from
// 15-15 to 30-15 writes 15, 30, 15, 15 and sets boardSide to 1.
void vk_game_info::setCenterBoardToPointScore(int newLeft, int newRight, int oldLeft, int oldRight) {
    if (challenge_) return;
    writeNumber(21, oldLeft);
    writeNumber(22, newLeft);
    writeNumber(24, oldRight);
    writeNumber(25, newRight);
    // An unchanged left value is taken to mean that the right side scored, so callers must pass
    // old values from before the point.
    if (hud* h = hudPeers::theHud()) h->boardSide = newLeft == oldLeft ? 2 : 1;
}

void vk_game_info::finishSpeedMeter() { hide(center(), kBR_SPEED); }

void vk_game_info::finishPointBoard() { hide(center(), kBR_POINTS); }

void vk_game_info::finishStageBoard() {
    for (int b : kBR_ROUND) hide(center(), b);
}

void vk_game_info::setCurrentGameBall() {
    if (challenge_) return;
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return;
    for (int side = 0; side < 2; ++side) {
        const long games = m->getGames(side);
        VkHandle* plate = plateOf(side);
        // Ball i is lit while i is below the games won: two games light balls 0 and 1.
        for (int i = 0; i < kBALLS; ++i) momentum(plate, kBALL_BRANCH + i, i < games ? 1 : 0);
        // The centre animation starts only when a known count changes. Side 0 uses branches from
        // 20 and side 1 from 30, so side 1 reaching two games starts branch 32.
        if (ballsShown_[side] != -1 && ballsShown_[side] != games)
            start(center(), static_cast<int>(games + (side == 0 ? 20 : 30)));
        ballsShown_[side] = games;
    }
}

// ---- scores and messages --------------------------------------------------------

int vk_game_info::numToPoint(unsigned char points) {
    static const int kPOINTS[4] = {0, 15, 30, 40};
    // Counts past 3 read 0, so deuce scores have to be shown by another path.
    return points < 4 ? kPOINTS[points] : 0;
}

void vk_game_info::showMatchPoint(unsigned char n) {
    char buffer[kTEXT];
    // One point, or none, is shown without a number; more are counted, as in "MATCH POINT 3".
    if (n <= 1) std::snprintf(buffer, sizeof buffer, "MATCH POINT");
    else std::snprintf(buffer, sizeof buffer, "MATCH POINT %d", n);
    setText(1, buffer);
}

void vk_game_info::showBreakPoint(unsigned char n) {
    char buffer[kTEXT];
    if (n <= 1) std::snprintf(buffer, sizeof buffer, "BREAK POINT");
    else std::snprintf(buffer, sizeof buffer, "BREAK POINT %d", n);
    setText(1, buffer);
}

// Writes the message itself and returns true if a side can win the match with the next point. At
// most one side can pass, because it must be ahead.
bool vk_game_info::checkMatchPoint() {
    if (challenge_) return false;
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return false;
    const long G = m->getSetting_games();
    const long g[2] = {m->getGames_now(0), m->getGames_now(1)};
    const long p[2] = {m->getPoints(0), m->getPoints(1)};
    const bool tiebreak = m->isTiebreak();
    for (int s = 0; s < 2; ++s) {
        const long mine = p[s];
        const long theirs = p[s ^ 1];
        if (mine <= theirs) continue;
        // A tie break needs at least 6 points. A normal game needs 3 points and one game missing
        // from the target. At 40-15 that is 3 against 1, giving "MATCH POINT 2".
        if (tiebreak ? mine > 5 : (G - g[s] == 1 && mine > 2)) {
            // Capped before the cast, as a lead of 257 would otherwise wrap to 1.
            showMatchPoint(static_cast<unsigned char>(std::min<long>(mine - theirs, 255)));
            return true;
        }
    }
    return false;
}

void vk_game_info::checkChampionshipPoint() {
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return;
    if (matchPeers::gameType() == 1 || matchPeers::isAttractPlay()) return;
    const long players = matchPeers::playersOnCourt();
    const long round = m->getRound();
    // Round 4 with two players or round 2 with four counts as the championship round; game type 1
    // and attract play have already been left out.
    if ((players == 2 && round == 4) || (players == 4 && round == 2)) {
        momentum(center(), kBR_MESSAGE[0], 4);
        championship_ = true;
    }
}

void vk_game_info::setDeuceScoreToPointBoard() { setPointSlots("40", "40"); }

void vk_game_info::setNoAdvantageScore() {
    if (challenge_) return;
    setText(1, "NO ADVANTAGE");
    startCenterInfoBoard();
    // Cleared because the score goes on the board right here.
    scorePending_ = false;
    setDeuceScoreToPointBoard();
}

void vk_game_info::setPointScore() {
    if (challenge_) return;
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return;
    const long p[2] = {m->getPoints(0), m->getPoints(1)};
    const long server = m->getServer() & 1;
    // Comes before the break point test because both messages use slot 1, and a match point takes
    // precedence.
    const bool matchPoint = checkMatchPoint();
    bool breakPoint = false;
    if (!matchPoint) {
        const long receiver = server ^ 1;
        // The receiver has at least 3 points and leads: server 1, receiver 3 gives "BREAK POINT
        // 2".
        if (p[receiver] > 2 && p[server] < p[receiver]) {
            breakPoint = true;
            showBreakPoint(static_cast<unsigned char>(std::min<long>(p[receiver] - p[server], 255)));
        }
    }
    // Both sides have reached 40, so the point table no longer applies.
    if (p[0] > 2 && p[1] > 2) {
        if (!m->isDeuce_on()) {
            setNoAdvantageScore();
        } else {
            const long leader = p[0] > p[1] ? 0 : 1;
            setPointSlots(leader == 0 ? "A" : "", leader == 1 ? "A" : "");
            // The advantage message must not overwrite a match or break point already in slot 1.
            if (!matchPoint && !breakPoint && !championship_) sideMessage("ADV", leader);
            startCenterInfoBoard();
            scorePending_ = false;
        }
    } else {
        char a[kTEXT];
        char b[kTEXT];
        // Capping at 255 keeps the cast from wrapping: 257 would become 1 and read 15, while 255
        // reads 0.
        std::snprintf(a, sizeof a, "%d", numToPoint(static_cast<unsigned char>(std::min<long>(p[0], 255))));
        std::snprintf(b, sizeof b, "%d", numToPoint(static_cast<unsigned char>(std::min<long>(p[1], 255))));
        setPointSlots(a, b);
        if (!matchPoint && !breakPoint && m->getPoint_player() >= 0) sideMessage("POINT", m->getPoint_player() & 1);
        const long receiver = server ^ 1;
        auto value = [](long points) { return numToPoint(static_cast<unsigned char>(std::min<long>(points, 255))); };
        // The server goes on the left of the centre board, whichever side it is, so old and new
        // values are both picked by server and receiver. The point slots above go by court side
        // instead.
        setCenterBoardToPointScore(value(p[server]), value(p[receiver]), value(prevPoints_[server]),
                                   value(prevPoints_[receiver]));
        startCenterInfoBoardAll();
    }
    // Stored after the board has used the old values; doing this earlier would show the new score
    // as the old one.
    prevPoints_[0] = p[0];
    prevPoints_[1] = p[1];
    if (hud* h = hudPeers::theHud()) h->boardCountdown = kBOARD_COUNTDOWN;
    // Runs last, so the championship branch setting lands on message lines that have already been
    // started.
    if (matchPoint) checkChampionshipPoint();
}

void vk_game_info::setGameScore() {
    if (challenge_) return;
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return;
    if (m->getPoint_player() >= 0) sideMessage("GAME", m->getPoint_player() & 1);
    const long g[2] = {m->getGames(0), m->getGames(1)};
    // Games are passed as side 0, then side 1, with no swap for the server. From 2-1 to 3-1 the
    // left slots get 2 and 3 and boardSide becomes 1.
    setCenterBoardToPointScore(static_cast<int>(g[0]), static_cast<int>(g[1]), static_cast<int>(prevGames_[0]),
                               static_cast<int>(prevGames_[1]));
    startCenterInfoBoardAll();
    prevGames_[0] = g[0];
    prevGames_[1] = g[1];
    // The next game starts from 0-0, so the finished game's points must not appear as old values.
    prevPoints_[0] = prevPoints_[1] = 0;
    if (hud* h = hudPeers::theHud()) h->boardCountdown = kBOARD_COUNTDOWN;
}

void vk_game_info::setTieBreakScoreLeftBottom() {
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return;
    char a[kTEXT];
    char b[kTEXT];
    // Tie break points are written as plain numbers, held at hud::kDEUCE_MAX, and not turned into
    // 15, 30 and 40.
    std::snprintf(a, sizeof a, "%ld", std::min<long>(m->getPoints(0), hud::kDEUCE_MAX));
    std::snprintf(b, sizeof b, "%ld", std::min<long>(m->getPoints(1), hud::kDEUCE_MAX));
    setPointSlots(a, b);
}

void vk_game_info::setTieBreakScore() {
    if (challenge_) return;
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return;
    const long c[2] = {std::min<long>(m->getPoints(0), hud::kDEUCE_MAX), std::min<long>(m->getPoints(1), hud::kDEUCE_MAX)};
    setTieBreakScoreLeftBottom();
    // The point message is written only when checkMatchPoint has not already filled slot 1.
    if (!checkMatchPoint() && m->getPoint_player() >= 0) sideMessage("POINT", m->getPoint_player() & 1);
    long leader;
    // The side that led before the point goes on the left; from a tie, the side leading now. From
    // 4-3 to 4-4, side 0 stays left with 4 and 4, the right goes 3 to 4, and boardSide becomes 2.
    if (prevPoints_[0] != prevPoints_[1]) leader = prevPoints_[0] > prevPoints_[1] ? 0 : 1;
    else leader = c[0] > c[1] ? 0 : 1;
    const long other = leader ^ 1;
    setCenterBoardToPointScore(static_cast<int>(c[leader]), static_cast<int>(c[other]),
                               static_cast<int>(prevPoints_[leader]), static_cast<int>(prevPoints_[other]));
    startCenterInfoBoardAll();
    // The capped counts are stored, so old and new values are held to the same limit next time.
    prevPoints_[0] = c[0];
    prevPoints_[1] = c[1];
    if (hud* h = hudPeers::theHud()) h->boardCountdown = kBOARD_COUNTDOWN;
}

// ---- players --------------------------------------------------------------------

const char* vk_game_info::getPlayerName(long character) {
    // Each named character has its own static buffer, so the returned pointer stays valid and
    // asking for another name does not overwrite it.
    static char names[kNAMED][kTEXT];
    if (character < 0 || character > 14) return kBUG_NAME;
    // Characters from kNAMED up to 14 take a fixed name; the range test above keeps the index
    // within the three.
    if (character >= kNAMED) return kSPECIAL_NAMES[character - kNAMED];
    cut(names[character], tnsRosterName::of(character).surname.c_str());
    return names[character];
}

const char* vk_game_info::getPlayerNameWithInitial(long character) {
    static char names[kNAMED][kTEXT];
    if (character < 0 || character > 14) return kBUG_NAME;
    if (character >= kNAMED) return kSPECIAL_NAMES[character - kNAMED];
    const tnsRosterName n = tnsRosterName::of(character);
    std::string s = n.initials();
    // The space is added only if there are initials, so a bare surname does not start with a
    // blank.
    if (!s.empty()) s += ' ';
    s += n.surname;
    cut(names[character], s.c_str());
    return names[character];
}

void vk_game_info::setCharacterNameAndPlaystyle(player* p, int nameSlot, int styleSlot) {
    if (p == nullptr) return;
    setText(nameSlot, getPlayerName(p->slChara));
    // Without a card the style is the character number plus 1: character 1 gives style 2, whose
    // text is "Big Server". A card brings its own style.
    const unsigned long style = p->isUse_card() ? static_cast<unsigned long>(p->card_data.playstyle())
                                                : static_cast<unsigned long>(p->slChara + 1);
    setText(styleSlot, vk_util::getPlaystyleStr(style));
}

void vk_game_info::setPlayerTypeToPointBoard(player* p, int side) {
    if (p == nullptr) return;
    const char* type = "1P";
    if (p->slPlayer == 1) {
        type = "2P";
    } else if (p->slPlayer == 4) {
        type = "COM";
        // Only a computer player changes the model; the other types are told apart by the text
        // alone.
        vk_util::changeCurrentModel(plateOf(side), kBR_TYPE, -1, 1);
    }
    // The slot follows where the player stands at this moment, so the position must be set before
    // the call.
    setText(isFirstSide(p) ? 10 : 11, type);
}

void vk_game_info::setStraightWins(player* p, int handle, int buffer, int slot) {
    // Handle 0 stands for the challenge info board; other values are board roles.
    VkHandle* h = handle == 0 ? chHandles_[kCH_INFO_BOARD] : board(handle);
    if (p == nullptr || buffer < 0 || buffer > 1) return;
    const long n = p->getVs_straightwin();
    // No run of wins finishes the line, so a previous player's streak does not stay on the plate.
    if (n <= 0) {
        hide(h, kBR_WINS);
        return;
    }
    char line[64];
    if (n == 1) std::snprintf(line, sizeof line, "1 WIN!");
    else std::snprintf(line, sizeof line, "%ld STRAIGHT WINS!", n);
    cut(wins_[buffer], line);
    setText(slot, wins_[buffer]);
    start(h, kBR_WINS);
    // Must follow the start of the branch, so that the card look is applied to the line now
    // running.
    if (p->isUse_card()) momentum(h, kBR_WINS, 2);
}

void vk_game_info::showStraightWins() {
    auto plateRole = [this](int side) {
        const bool first = side0First_ == (side == 0);
        return first ? static_cast<int>(kLEFT_PLATE) : static_cast<int>(kRIGHT_PLATE);
    };
    // Outside top mode 3 just the game master's streak is shown, in slot 0, on the info board or
    // on the plate of their side.
    if (!matchPeers::isTopMode(3)) {
        player* master = hudPeers::gameMaster();
        if (master != nullptr) setStraightWins(master, challenge_ ? 0 : plateRole(master->slPlno & 1), 0, 0);
        return;
    }
    // Doubles show no streaks, and both lines are finished in case they were running.
    if (hudPeers::isDoubles()) {
        hide(board(plateRole(0)), kBR_WINS);
        hide(board(plateRole(1)), kBR_WINS);
        return;
    }
    player* p0 = matchPeers::playerAt(0);
    player* p1 = matchPeers::playerAt(1);
    // A streak is shown only where the player number matches the side: player 0 on side 0, player
    // 1 on side 1. Side 1 uses its own buffer and slot 18, so both can show at once.
    if (p0->slPlayer == 0) setStraightWins(p0, plateRole(0), 0, 0);
    else hide(board(plateRole(0)), kBR_WINS);
    if (p1->slPlayer == 1) setStraightWins(p1, plateRole(1), 1, 18);
    else hide(board(plateRole(1)), kBR_WINS);
}

long vk_game_info::getReverseStage() {
    const long stage = matchPeers::stageNumber();
    return stage == 0 || stage == 3 || stage == 5 ? 1 : 0;
}

bool vk_game_info::isFirstSide(const player* p) const {
    if (p == nullptr) return true;
    // The stage's orientation and the ends_ flag cancel each other out. On stage 1 with ends_
    // false they agree, and negative z is first; on stage 0 they differ, and positive z is first.
    // A z of exactly 0 is never first.
    const bool same = (getReverseStage() != 0) == ends_;
    const float z = p->vPos.z;
    return (same && z < 0.0f) || (!same && z > 0.0f);
}

int vk_game_info::iconOf(const player* p) {
    // Computer players have no icon, and -1 makes initPlayerIcon stop early.
    if (p == nullptr || p->slPlayer == 4) return -1;
    return p->slPlayer == 1 ? 1 : 0;
}

void vk_game_info::placeIcon(int n, float x, float y) {
    VkHandle* h = icon(n);
    if (h == nullptr) return;
    // Starts from the unit matrix, so just the position in the last column changes and earlier
    // placements do not add up.
    _sSerial::_sMatrix44 m = _sSerial::_sMatrix44::unit;
    m.m[0][3] = x;
    m.m[1][3] = y;
    h->setMatrix(m);
}

void vk_game_info::moveRightPlayerIcon(int n, bool card, bool restart) {
    VkHandle* h = icon(n);
    if (h == nullptr) return;
    // With restart false the icon keeps its current run and only its facing and card mark change.
    if (restart) h->play();
    momentum(h, kBR_FACING, 0);
    if (card) start(h, kBR_CARD);
    else hide(h, kBR_CARD);
}

void vk_game_info::moveLeftPlayerIcon(int n, bool card, bool restart) {
    VkHandle* h = icon(n);
    if (h == nullptr) return;
    if (restart) h->play();
    momentum(h, kBR_FACING, 1);
    if (card) start(h, kBR_CARD);
    else hide(h, kBR_CARD);
}

void vk_game_info::initPlayerIcon(int plno, bool restart) {
    const player* p = matchPeers::playerAt(plno);
    const int n = iconOf(p);
    const hud* h = hudPeers::theHud();
    if (n < 0 || h == nullptr) return;
    const tagHud_Pos pos = h->getScreenPosFrom3DPos(p->vPos);
    const bool upper = pos.y > 0.0f;
    const bool left = pos.x < 0.0f;
    // The icon is shifted sideways, towards the middle on the left and right halves alike, and
    // always up. A player at (-100, 80) gets it at (-80, 130); one at (100, -60) gets it at (70,
    // 40).
    const float dx = upper ? (left ? 20.0f : -20.0f) : (left ? 50.0f : -30.0f);
    const float dy = upper ? 50.0f : 100.0f;
    placeIcon(n, pos.x + dx, pos.y + dy);
    // The icon's facing follows the half of the screen: a player on the left gets facing 0, one on
    // the right facing 1.
    if (left) moveRightPlayerIcon(n, p->isUse_card(), restart);
    else moveLeftPlayerIcon(n, p->isUse_card(), restart);
}

void vk_game_info::startPlayerIcon() {
    for (VkHandle* h : icons_)
        if (h != nullptr) h->play();
    iconsStarted_ = true;
}

void vk_game_info::finishPlayerIcon() {
    for (VkHandle* h : icons_) stopAndHide(h);
    iconsStarted_ = false;
}

void vk_game_info::clearGameInfo() {
    for (VkHandle* h : boards_) stopAndHide(h);
    for (VkHandle* h : icons_) stopAndHide(h);
}

// ---- start of a match -----------------------------------------------------------

void vk_game_info::initGameInfo() {
    if (challenge_) return;
    const match* m = hudPeers::theMatch();
    if (m == nullptr) return;
    // Comes first: plateOf, setPointSlots and showStraightWins all depend on this flag to find the
    // right plate and slot.
    side0First_ = isFirstSide(matchPeers::playerAt(0));
    const long server = m->getServer();
    serverFirst_ = isFirstSide(matchPeers::playerAt(server));

    for (VkHandle* h : boards_)
        if (h != nullptr) h->play();
    // Inverts whatever play has left in running, for the two plates only; the centre board keeps
    // its state.
    for (int role : {kLEFT_PLATE, kRIGHT_PLATE})
        if (boards_[role] != nullptr) boards_[role]->running = !boards_[role]->running;
    finishCenterInfoBoard();

    const long type = matchPeers::gameType();
    const bool doubles = hudPeers::isDoubles();
    // Kept within the models used for the round: 0 to 3 in doubles, 0 to 5 in singles.
    const long round = std::min<long>(std::max<long>(m->getRound(), 0), doubles ? 3 : 5);
    vk_util::changeCurrentModel(center(), kBR_ROUND[1], -1, static_cast<int>(round));
    if (type == 1 || type == 4) finishStageBoard();
    if (type == 4) {
        hide(boards_[kLEFT_PLATE], kBR_WINS);
        hide(boards_[kRIGHT_PLATE], kBR_WINS);
    } else {
        showStraightWins();
    }

    const long games = m->getSetting_games();
    // Plates have kBALLS balls; those past the games needed to win are taken off. With 3 games
    // set, balls 3 and up disappear.
    for (int i = 0; i < kBALLS; ++i) {
        if (i < games) continue;
        hide(boards_[kLEFT_PLATE], kBALL_BRANCH + i);
        hide(boards_[kRIGHT_PLATE], kBALL_BRANCH + i);
    }
    setCurrentGameBall();

    for (int b : {kBR_SPEED, kBR_POINTS}) {
        // Finishing first makes the following start a restart, even if the branch was already
        // running.
        hide(center(), b);
        start(center(), b);
    }
    setText(4, "0");
    if (field* f = hudPeers::court()) f->setSpeed(0);
    const backup* store = matchPeers::backupOf();
    if (store != nullptr && store->isMph()) vk_util::changeCurrentModel(center(), kBR_SPEED, -1, 1);

    player* p[4];
    for (int i = 0; i < 4; ++i) p[i] = matchPeers::playerAt(i);
    setCharacterNameAndPlaystyle(p[0], 7, 19);
    setCharacterNameAndPlaystyle(p[1], 14, 20);
    if (doubles) {
        setText(8, getPlayerName(p[2]->slChara));
        setText(15, getPlayerName(p[3]->slChara));
    } else {
        // Clears the partners' names and the slots beside them, which may still hold texts from a
        // doubles match.
        for (int s : {8, 12, 13, 15}) setText(s, "");
    }
    setPlayerTypeToPointBoard(p[0], 0);
    setPlayerTypeToPointBoard(p[1], 1);

    const long serverSide = server & 1;
    momentum(center(), kBR_SERVE_MARK, serverFirst_ ? 0 : 1);
    // The change animation needs a previous server on the other side, so it does not play when the
    // first server is set up.
    if (prevServerSide_ != -1 && prevServerSide_ != serverSide) start(center(), kBR_SERVE_CHANGE);
    prevServerSide_ = serverSide;

    startPlayerIcon();
    championship_ = scorePending_ = iconsPlaced_ = false;
    tieBreakCounter_ = -1;
    // Taken from the match and not set to zero, so a board opened at 2-1 has 30 and 15 as its old
    // values when the next point comes.
    prevPoints_[0] = m->getPoints(0);
    prevPoints_[1] = m->getPoints(1);
    prevGames_[0] = m->getGames(0);
    prevGames_[1] = m->getGames(1);
    if (m->isTiebreak()) {
        startCenterInfoBoardAll();
        // checkMatchPoint runs after this and may replace the text in slot 1 with a match point
        // message.
        setText(1, "TIE BREAK");
        checkMatchPoint();
        setTieBreakScoreLeftBottom();
        // Set after the reset to -1 above; the reverse order would lose it.
        tieBreakCounter_ = kTIEBREAK_DISPLAY;
    }
}

// ---- challenge ------------------------------------------------------------------

void vk_game_info::initChallengeGameInfo() {
    if (!challenge_) return;
    VkHandle* info = chHandles_[kCH_INFO_BOARD];
    VkHandle* problem = chHandles_[kCH_PROBLEM];
    VkHandle* timeCount = chHandles_[kCH_TIME_COUNT];
    for (VkHandle* h : {info, problem, timeCount})
        if (h != nullptr) h->play();
    // The info board's running flag is inverted after play, as for the plates of a normal match.
    if (info != nullptr) info->running = !info->running;

    const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    const long country = tennis::getCountry();
    // Entry 0 of the time panel is replaced from the other row outside country 0. The size test
    // uses kROW_PROBLEM because chTime_ was allocated from that row.
    if (country != 0 && lang != nullptr && chTime_ != nullptr && lang->getNbVariant(kROW_PROBLEM) > 0)
        lang->setVariantData(kROW_PROBLEM_OTHER, 8, 0, &chTime_[0]);
    for (int b = 30; b <= 34; ++b) hide(info, b);
    hide(info, 6);
    hide(info, 7);
    for (int b = 21; b <= 27; ++b) hide(info, b);

    player* human = matchPeers::playerAt(0);
    // The human may sit on side 1. If player 0 is the computer, player 1 supplies the name, and
    // the model is changed to match.
    if (human->slPlayer == 4) {
        human = matchPeers::playerAt(1);
        vk_util::changeCurrentModel(info, 3, -1, 1);
    }
    setCharacterNameAndPlaystyle(human, 7, 19);
    showStraightWins();

    const ch_match* ch = matchPeers::challenge();
    // The boards already show the player by now; what follows needs the mission's data.
    if (ch == nullptr) return;
    // The mission's level picks the model; its category and level the text.
    const long category = ch->getCategory(), level = ch->getLevel();
    vk_util::changeCurrentModel(problem, 2, -1, static_cast<int>(level));
    // Entry 7 is written, so the array must have more than 7 variants, and the category must fit
    // the four bases.
    if (category >= 0 && category <= 3 && lang != nullptr && chProblem_ != nullptr &&
        lang->getNbVariant(kROW_PROBLEM) > 7) {
        const unsigned long row = country == 0 ? kROW_PROBLEM : kROW_PROBLEM_OTHER;
        // The text number is level plus category base: category 0 at level 2 gives 29.
        lang->setVariantData(row, 7, static_cast<unsigned long>(level + kMISSION_BASE[category]), &chProblem_[7]);
    }
    const long tasks = std::clamp<long>(ch->getRequired_num(), 0, 5);
    // The task marks are branches 11 to 15. With 3 tasks, 14 and 15 are taken off and 11 to 13
    // remain.
    for (long b = 11 + tasks; b <= 15; ++b) hide(problem, static_cast<int>(b));
    // Marks the tasks already done, counted from branch 11 and never more than the tasks shown.
    for (long i = 0; i < std::clamp<long>(ch->getSuccess_num(), 0, tasks); ++i) momentum(problem, static_cast<int>(11 + i), 2);
    const long total = ch->calcTotal_rest_time();
    // No time has been used yet, so these two branches of the time panel are finished.
    if (ch->getRest_time() == total) {
        hide(timeCount, 9);
        hide(timeCount, 10);
    }
    startPlayerIcon();
    // Passes the time used so far: total 3600 with 3000 left shows 600 frames, "010.00".
    showTimeBonus(total - ch->getRest_time());
}

namespace {

// Hundreds, tens and units of seconds, tenths and hundredths, of a time in
// frames; negative times read 0 and the seconds stop at 999.
void timeDigits(long frames, int out[5]) {
    constexpr long kMAX = 999 * 60 + 59;
    // The cap is the last frame of second 999, which reads 999.98.
    frames = std::clamp<long>(frames, 0, kMAX);
    const long seconds = frames / 60;
    // Sixty frames make a second, and the division rounds down. For 3725 frames that is 62 seconds
    // and 5 frames, 5 * 100 / 60 = 8, so the digits are 0, 6, 2, 0, 8.
    const long hundredths = (frames % 60) * 100 / 60;
    out[0] = static_cast<int>(seconds / 100 % 10);
    out[1] = static_cast<int>(seconds / 10 % 10);
    out[2] = static_cast<int>(seconds % 10);
    out[3] = static_cast<int>(hundredths / 10);
    out[4] = static_cast<int>(hundredths % 10);
}

}  // namespace

void vk_game_info::showRestTime(long frames) {
    timeDigits(frames, restDigits_);
    // Digit i goes to branch 1 + i as a momentum id, from hundreds of seconds to hundredths.
    for (int i = 0; i < 5; ++i) momentum(chHandles_[kCH_TIME_COUNT], 1 + i, restDigits_[i]);
}

void vk_game_info::showTimeBonus(long frames) {
    int d[5];
    timeDigits(frames, d);
    // Keeps leading zeros, as in "062.08", so the width does not change. The result window's
    // variant points at this buffer, so no new binding is needed.
    std::snprintf(bonus_, sizeof bonus_, "%d%d%d.%d%d", d[0], d[1], d[2], d[3], d[4]);
}
