// usrAcLoop: top mode 3, the arcade mode. It owns the child manager and the
// twenty screens that play one match after another (ids below), keeps the
// effects and texts several of them share (the loading screen's back panel,
// background and two player panels, the tournament road map, the ranking
// backdrop, a second shared slot) and runs the new-challenger interrupt:
// a second player's start during a play holds the running screen for 150
// frames and hands over to the menu mode.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/ScreenText.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrAcLoop : public mtrLoop {
public:
    enum : long {
        kLOAD = 0,
        kGAMEINIT = 1,
        kENTRANCE = 2,
        kSTART = 3,
        kGAME = 4,
        kJUDGE = 5,
        kPASS = 6,
        kREPLAY = 7,
        kWINLOSE = 8,
        kCHANGEEND = 9,
        kGAMESETMATCH = 10,
        kSTATS = 11,
        kCONTINUE = 12,
        kGAMEOVER = 13,
        kENDING = 14,
        kSTAFFROLL = 15,
        kNAMEENTRY = 16,
        kRANKING = 17,
        kTOBECONTINUED = 18,
        kENDING_GAMEOVER = 19,
        kCHILDREN = 20,
    };
    // The interrupt's frames: the capture fade, the capture, the hand-over.
    static constexpr long kCAPTURE_FADE = screen::ChallengerInterrupt::kCAPTURE_FADE;
    static constexpr long kCAPTURE = screen::ChallengerInterrupt::kCAPTURE;
    static constexpr long kHAND_OVER = screen::ChallengerInterrupt::kHAND_OVER;
    static constexpr int kSTYLE_TEXT = 255;

    // Makes the child of an id; tests put fakes in (null: the game's own).
    using ChildFactory = mtrLoop* (*)(long id);
    static inline ChildFactory childFactory_ = nullptr;
    static mtrLoop* createChild(long id);

    usrAcLoop() = default;
    ~usrAcLoop() override { finish(); }

    void init() override;
    void exec() override;
    void finish() override;

    void entryVelkoraSettings();
    void initVelkoraSettings();
    void initTournamentTable(bool exhibition);
    void finishVelkoraSettings();
    void setCardInfo(unsigned char side);
    void setPlaystyleStr(int buffer, int style, int panel);
    void setCharacterFontData(int panel, int key);
    void setPlayerPhotoAndCharacterName(int panel, int who);

    mtrLoopManager* getManager() const { return pManager_; }
    mtrLoop* getChild(long id) const { return pChildren_ != nullptr && id >= 0 && id < kCHILDREN ? pChildren_[id] : nullptr; }
    long getInterruptCounter() const { return slInterrupt_; }

    // ---- shared effects (handle and resource each) ----
    KScene::VkHandle* pBackPanel_ = nullptr;
    KScene::VkResource* pBackPanelResource_ = nullptr;
    KScene::VkHandle* pBackground_ = nullptr;
    KScene::VkResource* pBackgroundResource_ = nullptr;
    KScene::VkHandle* pTournament_ = nullptr;
    KScene::VkResource* pTournamentResource_ = nullptr;
    // 0 the left panel, 1 the right one, over one resource.
    KScene::VkHandle* pPanel_[2] = {};
    KScene::VkResource* pPanelResource_ = nullptr;
    KScene::VkHandle* pRanking_ = nullptr;
    KScene::VkResource* pRankingResource_ = nullptr;
    KScene::VkHandle* pShared_ = nullptr;
    KScene::VkResource* pSharedResource_ = nullptr;
    screen::VariantRow panelText_[2];
    unsigned long ulPanelRow_ = 10;
    char strPlaystyle_[4][kSTYLE_TEXT + 1] = {};
    // ---- the challenger announcement ----
    KScene::VkHandle* pChallenger_ = nullptr;
    uint8_t ucChallengerByLoad_ = 0;
    // ---- flags the children share ----
    uint8_t ucSound_ = 0;
    uint8_t ucRanking_ = 0;

private:
    void execInterrupt();
    void releaseLoadPanels();
    void initPanelsTournament();
    void initPanelsVersus();
    void initPanelsDoubles();
    void initPanelChallenge();
    // The card holder's play style or the character's own (character + 1).
    void setDefaultPanel(int panel, int buffer, long slot);

    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** pChildren_ = nullptr;
    long slInterrupt_ = 0;
};
