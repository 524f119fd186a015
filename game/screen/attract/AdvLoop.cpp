/*
 * Builds the attract cycle's screens under one manager and runs the current one each frame. init()
 * creates the children and requests the first; they then steer the cycle themselves through
 * setChild() and pickNextScene(), finding this object by way of the root's loop table. finish()
 * runs on leaving, on a repeated init() and in the destructor, so it copes with members that are
 * already null. The order cursor and the scene counters are not reset by either, so the cycle
 * carries on where it stopped.
 */
#include "game/screen/attract/AdvLoop.h"

#include "game/core/Credit.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/match/Match.h"
#include "game/screen/attract/AdvLoadLoops.h"
#include "game/screen/attract/AdvLogoLoops.h"
#include "game/screen/attract/AdvMatchLoops.h"
#include "game/screen/attract/AdvSceneLoops.h"
#include "sceneframe/VkManager.h"
#include "src/scene/FontDef.h"

namespace {

constexpr int kTOP_ATTRACT = 1;
// Movie, demo match, how to play, player introduction, ranking board.
constexpr long kORDER[usrAdvLoop::kSCENES] = {
    usrAdvLoop::kSCENE_MOVIE,      usrAdvLoop::kSCENE_DEMOPLAY, usrAdvLoop::kSCENE_HOWTOPLAY,
    usrAdvLoop::kSCENE_PLAYERINTRO, usrAdvLoop::kSCENE_RANKING,
};
// The child that starts each scene.
constexpr long kFIRST_CHILD[usrAdvLoop::kSCENES] = {
    usrAdvLoop::kMOVIE,         usrAdvLoop::kDEMOPLAY_LOAD,     usrAdvLoop::kHOWTOPLAY_LOAD,
    usrAdvLoop::kRANKING_LOAD, usrAdvLoop::kPLAYERINTRO_LOAD,
};

cardManager* cards() { return g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr; }

}  // namespace

mtrLoop* usrAdvLoop::createChild(long id) {
    if (childFactory_ != nullptr) return childFactory_(id);
    switch (id) {
        case kVORNLOGO: return new usrAdvVornLogoLoop();
        case kADXLOGO: return new usrAdvAdxLogoLoop();
        case kTITLE: return new usrAdvTitleLoop();
        case kRATING: return new usrAdvRatingLoop();
        case kDEMOPLAY_LOAD: return new usrAdvDemoplayLoadLoop();
        case kDEMOPLAY: return new usrAdvDemoplayLoop();
        case kHOWTOPLAY_LOAD: return new usrAdvHowtoplayLoadLoop();
        case kHOWTOPLAY: return new usrAdvHowtoplayLoop();
        case kRANKING_LOAD: return new usrAdvRankingLoadLoop();
        case kRANKING: return new usrAdvRankingLoop();
        case kPLAYERINTRO_LOAD: return new usrAdvPlayerintroLoadLoop();
        case kPLAYERINTRO: return new usrAdvPlayerintroLoop();
        case kMOVIE: return new usrAdvMovieLoop();
        default: return nullptr;
    }
}

mtrLoopManager* usrAdvLoop::getSceneManager() const {
    // The cast gives null before the children are built, and also for a child from childFactory_
    // that is not a match scene.
    const auto* scene = dynamic_cast<const usrAdvMatchSceneLoop*>(getChild(slAdvdemo_ == kSCENE_RANKING ? kRANKING : kDEMOPLAY));
    return scene != nullptr ? scene->getManager() : nullptr;
}

usrAdvLoop* usrAdvLoop::root() {
    // Null also when the slot is empty or holds a loop of another type, so callers have to test
    // the result.
    return g_pTennis != nullptr ? dynamic_cast<usrAdvLoop*>(g_pTennis->pLoop_[kTOP_ATTRACT]) : nullptr;
}

void usrAdvLoop::setChild(long id) {
    usrAdvLoop* a = root();
    // Between finish() and the next init() there is no manager, and the request is dropped.
    if (a != nullptr && a->pManager_ != nullptr) a->pManager_->setMode(id);
}

void usrAdvLoop::init() {
    // Entered again without leaving: the old children go first.
    if (pManager_ != nullptr) finish();
    pManager_ = new mtrLoopManager();
    pChildren_ = new mtrLoop*[kCHILDREN];
    for (long id = 0; id < kCHILDREN; ++id) {
        pChildren_[id] = createChild(id);
        pManager_->set(pChildren_[id], id, nullptr);
    }
    // The flag is only read here; the rating screen clears it when it leaves.
    pManager_->setMode(isStart_rating() ? kRATING : kVORNLOGO);

    pOrder_ = new long[kSCENES];
    for (long i = 0; i < kSCENES; ++i) pOrder_[i] = kORDER[i];
    // The length is set anew but the cursor keeps its value: after an activation that made two
    // picks, the next one goes on with the third scene, how to play.
    slOrder_num_ = kSCENES;

    if (cardManager* c = cards(); c != nullptr && c->infoWindow() != nullptr) c->infoWindow()->init();
    if (pBossLv_ == nullptr && isShowBossLv()) entryBossLv();
    resetGame_start_env();
}

void usrAdvLoop::entryBossLv() {
    vk_util::entryVelkoraData(kBOSSLV_ENTRY, 1, &pBossLv_, &pBossLvResource_);
    // Without a handle no text is made; finish() still releases the resource.
    if (pBossLv_ == nullptr) return;
    delete[] pBossLvText_;
    pBossLvText_ = new _sFontDef::Variant[kBOSSLV_TEXTS];
    pBossLvText_[0].type = _sFontDef::kTYPE_STRING;
    pBossLvText_[0].value.str = "LV.";
    pBossLvText_[1].type = _sFontDef::kTYPE_UNSIGNED_INTEGER;
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    // The level is read once, when the caption is created, and is 0 without a match.
    pBossLvText_[1].value.u = m != nullptr ? static_cast<uint32_t>(m->getKing_level()) : 0u;
    pBossLv_->setTextData("I_ADV_BossLv", pBossLvText_, kBOSSLV_TEXTS);
}

void usrAdvLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
    if (cardManager* c = cards()) c->adv_exec();
}

void usrAdvLoop::finish() {
    delete[] pOrder_;
    pOrder_ = nullptr;
    // The children go before the logos below, because their destructors still reach the logo slots
    // through root().
    if (pChildren_ != nullptr) {
        for (long id = 0; id < kCHILDREN; ++id) {
            delete pChildren_[id];
            pChildren_[id] = nullptr;
        }
        delete[] pChildren_;
        pChildren_ = nullptr;
    }
    delete pManager_;
    pManager_ = nullptr;
    vk_util::destroy(kLOGOS, pLogo_);
    vk_util::destroyVelkoraData(1, &pBossLv_, &pBossLvResource_);
    delete[] pBossLvText_;
    pBossLvText_ = nullptr;
    if (cardManager* c = cards(); c != nullptr && c->infoWindow() != nullptr) c->infoWindow()->finish();
}

void usrAdvLoop::refreshTitleCredit() {
    vk_util::destroy(pLogo_[kLOGO_TITLE]);
    vk_util::destroy(pLogo_[kLOGO_RATING]);
    vk_util::destroy(pLogo_[kLOGO_TITLELOGO]);
    if (g_pTennis != nullptr && g_pTennis->pVkCardInfo_ != nullptr) g_pTennis->pVkCardInfo_->restartCredit();
}

bool usrAdvLoop::isShowBossLv() const {
    const backup* b = g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr;
    return b != nullptr && b->getCard_rw_1p_use() == -1 && b->getCard_rw_2p_use() == -1;
}

void usrAdvLoop::resetGame_start_env() {
    credit* c = g_pTennis != nullptr ? g_pTennis->pCredit_ : nullptr;
    if (c == nullptr) return;
    c->resetContinue_seq();
    c->resetGameover_seq();
}

void usrAdvLoop::pickNextScene() {
    if (pOrder_ == nullptr || slOrder_num_ <= 0) return;
    // The cursor only grows and the remainder wraps it: cursor 5 with length 5 gives position 0,
    // the movie, again.
    const long at = slOrder_cursor_ % slOrder_num_;
    // The order holds five scenes; a longer length reads nothing past them.
    const long value = at >= 0 && at < kSCENES ? pOrder_[at] : -1;
    slAdvdemo_ = value;
    // The table is indexed by scene number, not by position in the order. Position 3 holds scene
    // 4, the player introduction, whose first child is 10, its load screen.
    if (value >= 0 && value < kSCENES && pManager_ != nullptr) pManager_->setMode(kFIRST_CHILD[value]);
    // The cursor moves on even when the value was no scene, so the next call tries the following
    // position.
    ++slOrder_cursor_;
}
