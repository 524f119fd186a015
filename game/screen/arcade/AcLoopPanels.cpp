// The loading screen's panels, kept by the arcade parent: the back panel,
// the background, the two player panels (left the game master's side, right
// the opponents) and the tournament road map.
#include <algorithm>
#include <cstring>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/effect/VkUtil.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

constexpr int kBACK_PANEL = 74;
constexpr int kBACKGROUND = 76;
constexpr int kPANEL = 72;
constexpr int kTOURNAMENT = 70;
constexpr unsigned long kROW_PANEL = 10;
constexpr unsigned long kROW_PANEL_EXPORT = 19;
constexpr int kCOMPUTER = 4;
// Characters from 12 on (the bosses) have no photo.
constexpr long kPHOTOS = 12;

void finishBranch(H* h, int branch) {
    if (h != nullptr) h->finishBranch(branch);
}
void startBranch(H* h, int branch) {
    if (h != nullptr) h->startBranch(branch);
}
// The parameters are list, then sub, while the handle takes sub before list. A call such as
// momentum(h, 31, 1, 0) therefore means list 1 on sub 0, and leaving sub out passes -1.
void momentum(H* h, int branch, int list, int sub = -1) {
    if (h != nullptr) h->setCurrentMomentumId(branch, sub, list);
}
void model(H* h, int branch, long value, int sub = -1) { vk_util::changeCurrentModel(h, branch, sub, static_cast<int>(value)); }
void texture(H* h, int branch, long value, int sub = -1) {
    vk_util::changeCurrentTexture(h, branch, sub, static_cast<int>(value));
}
void play(H* h) {
    if (h != nullptr) h->play();
}

// Returns null without a root, without the player array or for a slot outside 0 to kPlayers - 1.
// The entry itself may be null as well, so callers test the result.
player* slotPlayer(long slot) {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
// An absent player reads as character 0, which is also a real character. Code that must tell the
// two apart has to test slotPlayer() itself.
long charaOf(long slot) {
    const player* p = slotPlayer(slot);
    return p != nullptr ? p->slChara : 0;
}
// Keeps the photo index within 0 to 11: character 11 stays 11, while 12 or a negative number
// becomes 0.
long photo(long chara) { return chara >= 0 && chara < kPHOTOS ? chara : 0; }
long playersOnCourt() { return g_pTennis != nullptr ? g_pTennis->slPlayerNum_ : 2; }

}  // namespace

void usrAcLoop::entryVelkoraSettings() {
    if (!screen::inTopMode(3)) return;
    // Made once per load; an earlier set goes first.
    releaseLoadPanels();
    vk_util::entryVelkoraData(kBACK_PANEL, 1, &pBackPanel_, &pBackPanelResource_);
    vk_util::entryVelkoraData(kBACKGROUND, 1, &pBackground_, &pBackgroundResource_);
    // Both panel handles come from one entry and share pPanelResource_, which is why
    // releaseLoadPanels() destroys the handles as a pair and the resource separately.
    vk_util::entrySameVelkoraData(kPANEL, 2, pPanel_, &pPanelResource_);
    ulPanelRow_ = tennis::slCountry_ != 0 ? kROW_PANEL_EXPORT : kROW_PANEL;
    for (int p = 0; p < 2; ++p) {
        // The row depends on the country setting, 10 for country 0 and 19 otherwise. Each panel's
        // text is tied to its own handle, so this has to follow the entry of the panels.
        panelText_[p].setup(ulPanelRow_, pPanel_[p]);
        for (unsigned long k : {2ul, 4ul, 5ul, 6ul, 13ul}) panelText_[p].bind(k, k, 0);
    }
    play(pBackPanel_);
}

// Challenge mode keeps its mission panel in its own parent and is served first, without touching
// the arcade panels. Any other mode except 3 is ignored. In the arcade mode the common branches
// are set here and then one of three layouts fills in the players.
void usrAcLoop::initVelkoraSettings() {
    if (screen::inTopMode(4)) {
        initPanelChallenge();
        return;
    }
    if (!screen::inTopMode(3)) return;
    H* left = pPanel_[0];
    H* right = pPanel_[1];
    play(left);
    play(right);
    if (playersOnCourt() == 2) {
        for (H* h : pPanel_) {
            for (int b = 10; b <= 15; ++b) finishBranch(h, b);
            finishBranch(h, 34);
        }
        momentum(right, 20, 2);
    } else if (playersOnCourt() == 4) {
        for (H* h : pPanel_) {
            for (int b = 20; b <= 27; ++b) finishBranch(h, b);
            finishBranch(h, 35);
            finishBranch(h, 36);
        }
        momentum(right, 10, 3);
    }
    for (H* h : pPanel_) {
        // Branches 13 and 28 to 33 start out finished on both panels. setCardInfo() starts 13
        // again for a card holder and setPlayerPhotoAndCharacterName() starts 28 to 33 for a boss,
        // so this must come before the layouts.
        finishBranch(h, 13);
        for (int b = 28; b <= 33; ++b) finishBranch(h, b);
    }
    play(pBackground_);
    finishBranch(pBackground_, 5);

    const player* first = slotPlayer(0);
    const player* second = slotPlayer(1);
    // Slots 0 and 1 held by players 0 and 1 mean versus, and this is tested before the number of
    // players. What remains is doubles with four on court, or else the tournament layout.
    if (first != nullptr && second != nullptr && first->slPlayer == 0 && second->slPlayer == 1)
        initPanelsVersus();
    else if (playersOnCourt() == 4)
        initPanelsDoubles();
    else
        initPanelsTournament();
}

void usrAcLoop::initPanelChallenge() {
    const tennis* t = g_pTennis;
    // The cast gives null both for an empty entry and for a loop of another type, so one test
    // below covers the two cases.
    const auto* parent = t != nullptr ? dynamic_cast<const usrChLoop*>(t->pLoop_[4]) : nullptr;
    const ch_match* judge = t != nullptr ? t->pChMatch_ : nullptr;
    if (parent == nullptr || judge == nullptr) return;
    H* h = parent->getMissionPanel();
    const screen::VariantRow& text = parent->getMissionText();
    play(h);
    if (tennis::slCountry_ == 0)
        finishBranch(h, 56);
    else
        momentum(h, 2, 1);
    model(h, 5, 1);
    momentum(h, 6, 1);
    // The prize in thousands, one model a digit.
    const long prize = judge->getPrize();
    // Only the thousands digit is always set; the higher ones appear when the prize reaches them.
    // A prize of 25000 puts 5 on branch 31 and 2 on branch 32 and leaves 33 alone, while 125000
    // also puts 1 on branch 33.
    model(h, 31, (prize / 1000) % 10, 0);
    momentum(h, 31, 1, 0);
    if (prize >= 10000) {
        model(h, 32, (prize / 10000) % 10);
        momentum(h, 32, 1);
    }
    if (prize >= 100000) {
        model(h, 33, prize / 100000);
        momentum(h, 33, 1);
    }
    // The time is counted in sixtieths of a second, so 3600 gives 60 seconds.
    const long seconds = judge->getMs_data()[kMS_TIME] / 60;
    const long required = judge->getRequired_num();
    // Texts 7 and 9 swap their numbers with the country: time then count for country 0, count then
    // time otherwise. The other countries also bind texts 1 and 2 to entries 0 and 1 of key 7.
    if (tennis::slCountry_ == 0) {
        text.setNumber(7, seconds);
        text.setNumber(9, required);
    } else {
        text.setNumber(7, required);
        text.setNumber(9, seconds);
        text.bind(1, 7, 0);
        text.bind(2, 7, 1);
    }
    text.setNumber(11, prize);
    // Title and description by the mission's category and level.
    static constexpr long kMISSION_BASE[4] = {27, 40, 14, 1};
    const long category = judge->getCategory();
    if (category >= 0 && category <= 3) {
        // The keys of the categories start 13 apart: category 3 at 1, 2 at 14, 0 at 27 and 1 at
        // 40. Level 2 of category 2 therefore gives key 16, used for both the title and the
        // description. A category outside 0 to 3 leaves both texts unbound here.
        const unsigned long key = static_cast<unsigned long>(judge->getLevel() + kMISSION_BASE[category]);
        text.bind(6, 6, key);
        text.bind(5, 5, key);
    }
}

// A card holder's panel is filled wholly by setCardInfo(), which picks its own style buffer, so
// buffer matters only for a player without a card. Such a player is described by the character:
// character 3 gives style 4, name model 3 and font key 104.
void usrAcLoop::setDefaultPanel(int panel, int buffer, long slot) {
    const player* p = slotPlayer(slot);
    if (p != nullptr && p->isUse_card()) {
        setCardInfo(static_cast<unsigned char>(panel));
        return;
    }
    const long chara = charaOf(slot);
    setPlaystyleStr(buffer, static_cast<int>(chara + 1), panel);
    model(pPanel_[panel], 14, chara, 3);
    setCharacterFontData(panel, static_cast<int>(chara + 101));
}

void usrAcLoop::initPanelsVersus() {
    momentum(pPanel_[0], 10, 2);
    momentum(pPanel_[1], 10, 4);
    for (int side = 0; side < 2; ++side) {
        const long slot = vs::getPlno(side);
        finishBranch(pPanel_[side], 15);
        model(pPanel_[side], 11, photo(charaOf(slot)));
        // Buffers 0 and 2 belong to the two sides; 1 and 3 are left for the partners in doubles.
        setDefaultPanel(side, side * 2, slot);
    }
    texture(pPanel_[1], 12, 1);
}

void usrAcLoop::initPanelsTournament() {
    finishBranch(pBackground_, 3);
    for (int side = 0; side < 2; ++side) {
        H* h = pPanel_[side];
        const player* p = slotPlayer(side);
        const long chara = charaOf(side);
        // A missing player is treated like the computer. The computer's side keeps branch 15 and
        // finishes 14, a person's side does the reverse, so only one of the two name branches
        // stays on a panel.
        if (p == nullptr || p->slPlayer == kCOMPUTER) {
            texture(h, 12, 2);
            // Characters from 12 on get no name model, font or play style; only the photo below is
            // still set, through photo().
            if (chara < kPHOTOS) {
                model(h, 15, chara, 3);
                setCharacterFontData(side, static_cast<int>(chara + 101));
                setPlaystyleStr(side * 2, static_cast<int>(chara + 1), side);
            }
            finishBranch(h, 14);
        } else {
            if (side == 1) texture(h, 12, 1);
            finishBranch(h, 15);
            setDefaultPanel(side, side * 2, side);
        }
        model(h, 11, photo(chara));
    }
}

void usrAcLoop::initPanelsDoubles() {
    finishBranch(pBackground_, 3);
    model(pBackground_, 1, 1, 1);
    momentum(pBackground_, 2, 2);
    texture(pPanel_[0], 26, 1);
    texture(pPanel_[1], 22, 2);
    texture(pPanel_[1], 26, 2);
    setPlayerPhotoAndCharacterName(0, 0);
    // A card holder shows the play style stored with the player, anyone else the character's own,
    // which is the character number plus 1. The first person's name goes to text 0 and the
    // second's to text 15, matching the style texts 1 and 16 that setPlaystyleStr() selects for
    // buffers 0 and 1.
    setPlayerPhotoAndCharacterName(1, 2);
    // The two people on the left, first and second.
    for (int n = 0; n < 2; ++n) {
        const player* p = slotPlayer(vs::getPlno(n));
        const bool card = p != nullptr && p->isUse_card();
        const long style = card ? p->getPlaystyle() : charaOf(vs::getPlno(n)) + 1;
        setPlaystyleStr(n, static_cast<int>(style), 0);
        if (card) panelText_[0].copy(n == 0 ? 0 : 15, n == 0 ? vk_util::pStr_name_1p_ : vk_util::pStr_name_2p_);
    }
    // The computer pair on the right.
    setPlaystyleStr(2, static_cast<int>(charaOf(1) + 1), 1);
    setPlaystyleStr(3, static_cast<int>(charaOf(3) + 1), 1);
    panelText_[1].setText(0, "COM");
    panelText_[1].setText(15, "COM");
}

// The value 2 for who means the computer pair in slots 1 and 3. Otherwise the main player is who
// and the partner who + 1 in the versus order, so 0 gives the two people.
void usrAcLoop::setPlayerPhotoAndCharacterName(int panel, int who) {
    if (panel < 0 || panel > 1) return;
    H* h = pPanel_[panel];
    const long slot = who == 2 ? 1 : vs::getPlno(who);
    const long partner = who == 2 ? 3 : vs::getPlno(who + 1);
    const long chara = charaOf(slot);
    if (chara < kPHOTOS) {
        model(h, 21, chara);
        // Only the partner is capped: a partner with character 12 or more shows model 11, while a
        // main player from 12 on never gets here and takes the boss display below.
        const long other = std::min<long>(charaOf(partner), kPHOTOS - 1);
        model(h, 24, other);
        model(h, 25, other);
        return;
    }
    finishBranch(h, 21);
    finishBranch(h, 24);
    finishBranch(h, 25);
    for (int b = 28; b <= 33; ++b) startBranch(h, b);
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    // The level is held to 0 to 99 because it is shown as two digits: 57 becomes 5 and 7, and 120
    // is shown as 99. Branches 29 and 32 carry the tens, 30 and 33 the units.
    const long king = m != nullptr ? std::clamp<long>(m->getKing_level(), 0, 99) : 0;
    model(h, 29, king / 10, 2);
    model(h, 32, king / 10, 2);
    model(h, 30, king % 10, 3);
    model(h, 33, king % 10, 3);
}

void usrAcLoop::setCardInfo(unsigned char side) {
    if (side > 1) return;
    H* h = pPanel_[side];
    // Branch 13 was finished in initVelkoraSettings() and comes back for the card data, while 14,
    // where setDefaultPanel() puts the character's name model, goes.
    startBranch(h, 13);
    finishBranch(h, 14);
    const screen::VariantRow& text = panelText_[side];
    text.copy(0, side == 0 ? vk_util::pStr_name_1p_ : vk_util::pStr_name_2p_);
    const player* p = slotPlayer(vs::getPlno(side));
    if (p == nullptr) return;
    setPlaystyleStr(side == 0 ? 0 : 2, static_cast<int>(p->getPlaystyle()), side);
    text.setNumber(3, p->getWorld_ranking());
    text.setNumber(7, p->getVs_num());
    text.setNumber(8, p->getVs_win_num());
    text.setNumber(9, p->getVs_lose_num());
    text.setNumber(10, p->getGold_medal_num());
    text.setNumber(11, p->getSilver_medal_num());
    text.setNumber(12, p->getBronze_medal_num());
}

// Copies the style name into one of four buffers and shows it on the panel: buffers 0 and 2 feed
// text 1, buffers 1 and 3 text 16. A negative style is looked up as 0 and a missing name becomes
// an empty text.
void usrAcLoop::setPlaystyleStr(int buffer, int style, int panel) {
    if (buffer < 0 || buffer > 3 || panel < 0 || panel > 1) return;
    const char* s = vk_util::getPlaystyleStr(static_cast<unsigned long>(std::max(style, 0)));
    std::strncpy(strPlaystyle_[buffer], s != nullptr ? s : "", kSTYLE_TEXT);
    // strncpy() writes no terminator when the name has 255 characters or more, so the last byte is
    // set by hand.
    strPlaystyle_[buffer][kSTYLE_TEXT] = '\0';
    panelText_[panel].setText(buffer == 1 || buffer == 3 ? 16 : 1, strPlaystyle_[buffer]);
}

void usrAcLoop::setCharacterFontData(int panel, int key) {
    if (panel < 0 || panel > 1) return;
    for (unsigned long k : {17ul, 19ul, 22ul, 25ul})
        panelText_[panel].bindRow(k, kROW_PANEL, k, static_cast<unsigned long>(key));
}

void usrAcLoop::initTournamentTable(bool exhibition) {
    // The old road map is destroyed first so that a repeated call does not leave its handle and
    // resource behind.
    vk_util::destroyVelkoraData(1, &pTournament_, &pTournamentResource_);
    vk_util::entryVelkoraData(kTOURNAMENT, 1, &pTournament_, &pTournamentResource_);
    H* h = pTournament_;
    play(h);
    finishBranch(h, tennis::slCountry_ == 0 ? 13 : 12);
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    // The step is the round plus one, at most 6: round 0 gives 1, and round 5 or later gives 6.
    // Branch 21 takes the step itself from 2 to 5; in step 1 it depends on the first stage, and in
    // step 6 it is not set.
    const long step = std::min<long>((m != nullptr ? m->getRound() : 0) + 1, 6);
    momentum(h, 20, static_cast<int>(step));
    if (step != 1 && step != 6) momentum(h, 21, static_cast<int>(step));
    // The first round's stage: 0, 1 or 2.
    static constexpr int kFIRST[3] = {1, 3, 2};
    static constexpr int kFIRST_STEP[3] = {7, 9, 8};
    // The stage picks from both tables: stage 1 gives list 3 on branch 11 and, in step 1, list 9
    // on branch 21. Other stage numbers set neither.
    const long first = m != nullptr ? m->getTournament_list(2, 0) : 0;
    if (first >= 0 && first < 3) {
        momentum(h, 11, kFIRST[first]);
        if (step == 1) momentum(h, 21, kFIRST_STEP[first]);
    }
    if (exhibition) {
        momentum(h, 10, 1);
        // This is the branch of the pair 12 and 13 that was not finished above for this country.
        momentum(h, tennis::slCountry_ == 0 ? 12 : 13, 1, 0);
    }
}

// entryVelkoraSettings() calls this before the first load too, so it has to work while the handles
// and resources are still null.
void usrAcLoop::releaseLoadPanels() {
    vk_util::destroyVelkoraData(1, &pBackPanel_, &pBackPanelResource_);
    vk_util::destroyVelkoraData(1, &pBackground_, &pBackgroundResource_);
    // The two panels share one resource, released after both.
    vk_util::destroy(2, pPanel_);
    H* none = nullptr;
    vk_util::destroyVelkoraData(1, &none, &pPanelResource_);
    panelText_[0].release();
    panelText_[1].release();
}

void usrAcLoop::finishVelkoraSettings() {
    releaseLoadPanels();
    vk_util::destroyVelkoraData(1, &pRanking_, &pRankingResource_);
    // The road map outlives this call for game types other than 0 and in the challenge mode;
    // finish() of the arcade loop then frees it without a condition.
    if (g_pTennis != nullptr && g_pTennis->getGameType() == 0 && !screen::inTopMode(4))
        vk_util::destroyVelkoraData(1, &pTournament_, &pTournamentResource_);
    vk_util::destroyVelkoraData(1, &pShared_, &pSharedResource_);
}
