// usrAdvLoop: top mode 1, the attract cycle that runs while nobody plays.
// It owns the child manager and the thirteen attract screens (ids below:
// an interface, other code tests them with checkMode), and keeps what must
// outlive its children between two activations: the scene now running and
// the order cursor, the scene counters, the logo and title effects that the
// next load screen animates out, the boss-level caption and the two flags
// other modes set before they hand over to attract.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene
namespace _sFontDef {
struct Variant;
}  // namespace _sFontDef

class usrAdvLoop : public mtrLoop {
public:
    enum : long {
        kVORNLOGO = 0,
        kADXLOGO = 1,
        kTITLE = 2,
        kRATING = 3,
        kDEMOPLAY_LOAD = 4,
        kDEMOPLAY = 5,
        kHOWTOPLAY_LOAD = 6,
        kHOWTOPLAY = 7,
        kRANKING_LOAD = 8,
        kRANKING = 9,
        kPLAYERINTRO_LOAD = 10,
        kPLAYERINTRO = 11,
        kMOVIE = 12,
        kCHILDREN = 13,
    };
    // The attract scenes, the value of getAdvdemo.
    enum : long {
        kSCENE_MOVIE = 0,
        kSCENE_DEMOPLAY = 1,
        kSCENE_HOWTOPLAY = 2,
        kSCENE_RANKING = 3,
        kSCENE_PLAYERINTRO = 4,
        kSCENES = 5,
    };
    // The logo handles by screen.
    enum : long {
        kLOGO_MAKER = 0,
        kLOGO_MIDDLEWARE = 1,
        kLOGO_TITLE = 2,
        kLOGO_RATING = 3,
        kLOGO_TITLELOGO = 4,
        kLOGOS = 5,
    };
    static constexpr int kBOSSLV_ENTRY = 126;
    static constexpr int kBOSSLV_TEXTS = 2;

    // Makes the child of an id; tests put fakes in (null: the game's own).
    using ChildFactory = mtrLoop* (*)(long id);
    static inline ChildFactory childFactory_ = nullptr;
    static mtrLoop* createChild(long id);

    usrAdvLoop() = default;
    ~usrAdvLoop() override { finish(); }

    void init() override;
    void exec() override;
    void finish() override;

    long getAdvdemo() const { return slAdvdemo_; }
    void setNonstop_bgm() { ucNonstop_bgm_ = 1; }
    void resetNonstop_bgm() { ucNonstop_bgm_ = 0; }
    bool isNonstop_bgm() const { return ucNonstop_bgm_ != 0; }
    void setStart_rating() { ucStart_rating_ = 1; }
    void resetStart_rating() { ucStart_rating_ = 0; }
    bool isStart_rating() const { return ucStart_rating_ != 0; }
    // Destroys the title, rating and title-logo handles and restarts the
    // credit caption.
    void refreshTitleCredit();
    // Both card readers are switched off in the settings.
    bool isShowBossLv() const;
    void resetGame_start_env();
    // The next scene of the order: the current scene becomes it and its
    // first child is requested; a value outside the scenes asks nothing.
    void pickNextScene();

    KScene::VkHandle* getLogo(long which) const { return which >= 0 && which < kLOGOS ? pLogo_[which] : nullptr; }
    KScene::VkHandle* getBossLv() const { return pBossLv_; }
    mtrLoopManager* getManager() const { return pManager_; }
    mtrLoop* getChild(long id) const { return pChildren_ != nullptr && id >= 0 && id < kCHILDREN ? pChildren_[id] : nullptr; }
    // The child manager runs the screen of that id.
    bool checkMode(long id) const { return pManager_ != nullptr && pManager_->checkMode(id); }
    // The manager the shared match-flow screens hand over on: the ranking
    // scene's in scene 3, else the demo match's.
    mtrLoopManager* getSceneManager() const;

    // The root's attract parent; null without one.
    static usrAdvLoop* root();
    // Requests a child on the root's attract parent.
    static void setChild(long id);

    // ---- kept between activations ----
    long slAdvdemo_ = kSCENE_DEMOPLAY;
    long slOrder_num_ = kSCENES;
    long slOrder_cursor_ = 0;
    long slDemo_count_ = 0;
    long slHowtoplay_count_ = 0;
    long slHowtoplay_variant_ = 0;
    long slRanking_count_ = 0;
    long slRanking_doubles_ = 0;
    long slIntro_count_ = 0;
    long slIntro_variant_ = 0;
    uint8_t ucNonstop_bgm_ = 0;
    uint8_t ucStart_rating_ = 0;
    // The scene numbers in playing order, built at every activation.
    long* pOrder_ = nullptr;
    // ---- the logos and the boss-level caption ----
    KScene::VkHandle* pLogo_[kLOGOS] = {};
    KScene::VkHandle* pBossLv_ = nullptr;
    KScene::VkResource* pBossLvResource_ = nullptr;
    _sFontDef::Variant* pBossLvText_ = nullptr;

private:
    void entryBossLv();

    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** pChildren_ = nullptr;
};
