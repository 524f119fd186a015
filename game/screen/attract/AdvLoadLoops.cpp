/*
 * Loads the match that an attract scene plays in: demo, ranking board, how to play or player
 * introduction. Each init chooses characters and a court, then calls setUpPlayers before
 * startLoad. The shared exec advances the load every frame until it hands over to the scene, or
 * until a start or a coin ends the match early. The counts that vary one load from the next live
 * in the usrAdvLoop root, so they outlast a single load.
 */
#include "game/screen/attract/AdvLoadLoops.h"

#include "game/core/Fade.h"
#include "game/core/MtrMath.h"
#include "game/core/RandGen.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/attract/AdvSceneLoops.h"
#include "game/screen/attract/AdvShared.h"
#include "sceneframe/VkManager.h"

namespace {


constexpr long kTITLE = 2;
constexpr long kATTRACT_PLAY = 4;
constexpr long kROUND = 3;
constexpr long kROUND_DOUBLES = 2;

void stopScript(tennis* t) {
    if (t->pMotScript_ != nullptr) t->pMotScript_->set(-1);
}

// The title and its logo (or the warning) leave the screen.
void animateLogosOut() {
    const usrAdvLoop* a = usrAdvLoop::root();
    if (a == nullptr) return;
    // Country 2 moves only the rating logo and returns, leaving the title pair untouched.
    if (tennis::getCountry() == 2) {
        if (KScene::VkHandle* h = a->getLogo(usrAdvLoop::kLOGO_RATING)) h->setCurrentMomentumId(-1, -1, 1);
        return;
    }
    for (long which : {usrAdvLoop::kLOGO_TITLE, usrAdvLoop::kLOGO_TITLELOGO})
        if (KScene::VkHandle* h = a->getLogo(which)) h->setCurrentMomentumId(0, -1, 1);
}

}  // namespace

// ---- the load step and its exits ----

void usrAdvLoadLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    // The load advances before input is looked at, even on a frame that then leaves. Without a
    // pGameLoad_ this stays false, so only a start or a coin can end the loop.
    const bool loaded = t->pGameLoad_ != nullptr && t->pGameLoad_->exec();
    t->procCamera();
    if (adv::coin()) ucCoin_ = 1;
    if (t->pFade_ != nullptr) t->pFade_->execCapture();

    // Start is tested before the coin, so it wins when both arrive in one frame. In both exits
    // leave() comes before endMatch(), so a scene prepared early is finished before the match is
    // ended.
    if (adv::startRequested()) {
        leave();
        if (scripted()) stopScript(t);
        adv::endMatch();
        adv::startGame(true);
    } else if (ucCoin_ != 0) {
        leave();
        if (scripted()) stopScript(t);
        adv::endMatch();
        usrAdvLoop::setChild(kTITLE);
        if (usrAdvLoop* a = usrAdvLoop::root()) a->refreshTitleCredit();
    } else if (loaded) {
        // The count is still 0 only on the first loaded frame, so the logos are sent out once.
        if (slLoaded_ == 0) animateLogosOut();
        // Raised before loadedFrame(), which therefore sees 1 on the first loaded frame.
        ++slLoaded_;
        loadedFrame();
        if (slLoaded_ > kHAND_OVER) {
            usrAdvLoop::setChild(scene());
            if (captures() && t->pFade_ != nullptr) t->pFade_->setCapture_screen();
        }
    }
}

// The caller's array must hold an entry for each slot filled, up to the smaller of players and
// tennis::kPlayers. The character is stored before setPlayerData() is called on that player.
void usrAdvLoadLoop::setUpPlayers(long players, const long* characters, long round) {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    if (t->pMatch_ != nullptr) t->pMatch_->setRound(round);
    t->setGameType(kATTRACT_PLAY);
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->reset();
    t->slPlayerNum_ = players;
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setting();
    if (t->pPlayer_ == nullptr) return;
    for (long slot = 0; slot < players && slot < tennis::kPlayers; ++slot) {
        player* p = t->pPlayer_[slot];
        if (p == nullptr) continue;
        p->slChara = static_cast<int32_t>(characters[slot]);
        p->setPlayerData();
        p->resetServe_pos_x();
    }
}

// The load is initialised last, once the court, replay memory and scene parameters are set.
void usrAdvLoadLoop::startLoad(long stage, bool resetFrames) {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    if (t->pField_ != nullptr) t->pField_->stage = static_cast<int>(stage);
    if (t->pReplay_ != nullptr) t->pReplay_->alloc_mem();
    if (resetFrames) {
        tennis::resetFramerate_mode();
        if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    }
    t->setScene_param();
    if (t->pGameLoad_ != nullptr) t->pGameLoad_->init();
}

// ---- demo match and ranking board ----

usrAdvMatchLoadLoop::usrAdvMatchLoadLoop() : pStage_(std::make_unique<RandGen>(kSTAGES)) {}

usrAdvMatchLoadLoop::~usrAdvMatchLoadLoop() { finish(); }

void usrAdvMatchLoadLoop::setUp(long players, bool ranking) {
    long all[kCHARACTERS];
    for (long c = 0; c < kCHARACTERS; ++c) all[c] = c;
    long drawn[tennis::kPlayers] = {};
    // Draws from the list 0 to kCHARACTERS - 1 into the first entries of drawn.
    mtrMath::selectNum_array(all, kCHARACTERS, players, drawn);
    setUpPlayers(players, drawn, players == 4 ? kROUND_DOUBLES : kROUND);
    // The generator answers 0..6: stage 7 is never an attract court.
    startLoad(pStage_->get(), ranking);
    ucCoin_ = 0;
    slLoaded_ = 0;
}

void usrAdvDemoplayLoadLoop::init() {
    usrAdvLoop* a = usrAdvLoop::root();
    const long count = a != nullptr ? a->slDemo_count_ : 0;
    // An even count gives two players and an odd one four: count 0 loads 2, count 1 loads 4. The
    // count rises afterwards, and without a root it is always two.
    setUp(count % 2 != 0 ? 4 : 2, false);
    if (a != nullptr) ++a->slDemo_count_;
}

void usrAdvRankingLoadLoop::init() {
    usrAdvLoop* a = usrAdvLoop::root();
    // Stored before the count moves on, so the flag still matches this load's player number
    // afterwards.
    if (a != nullptr) a->slRanking_doubles_ = a->slRanking_count_ % 2;
    setUp(a != nullptr && a->slRanking_doubles_ == 1 ? 4 : 2, true);
    if (a != nullptr) ++a->slRanking_count_;
}

// ---- how to play ----

void usrAdvHowtoplayLoadLoop::init() {
    tennis* t = g_pTennis;
    usrAdvLoop* a = usrAdvLoop::root();
    const long variant = a != nullptr ? a->slHowtoplay_count_ % 2 : 0;
    if (a != nullptr) a->slHowtoplay_variant_ = static_cast<int32_t>(variant);
    // The script follows the variant: count 5 leaves 1, hence kSCRIPT + 1. Characters and court
    // stay the same for both.
    if (t != nullptr && t->pMotScript_ != nullptr) t->pMotScript_->set(kSCRIPT + variant);
    static constexpr long kCHARACTERS[2] = {0, 1};
    setUpPlayers(2, kCHARACTERS, kROUND);
    startLoad(kSTAGE, false);
    ucCoin_ = 0;
    slLoaded_ = 0;
    if (a != nullptr) ++a->slHowtoplay_count_;
}

// ---- player introduction ----

void usrAdvPlayerintroLoadLoop::init() {
    tennis* t = g_pTennis;
    usrAdvLoop* a = usrAdvLoop::root();
    const long variant = a != nullptr ? a->slIntro_count_ % kVARIANTS : 0;
    if (a != nullptr) a->slIntro_variant_ = static_cast<int32_t>(variant);
    if (t != nullptr && t->pMotScript_ != nullptr) t->pMotScript_->set(variant);
    long characters[4];
    // Entries 0 to 3 of the row are characters, replaced by whatever checkPlayable_player returns;
    // entry 4 is the court.
    for (long k = 0; k < 4; ++k) characters[k] = match::checkPlayable_player(l_aslVariant[variant][k]);
    setUpPlayers(4, characters, kROUND);
    startLoad(l_aslVariant[variant][4], false);
    ucCoin_ = 0;
    ucPrepared_ = 0;
    slLoaded_ = 0;
    if (a != nullptr) ++a->slIntro_count_;
}

// The equality test makes this run on a single loaded frame, ahead of the scene change if kPREPARE
// is not above kHAND_OVER. The flag is set only if the child really is the introduction loop.
void usrAdvPlayerintroLoadLoop::loadedFrame() {
    if (slLoaded_ != kPREPARE) return;
    const usrAdvLoop* a = usrAdvLoop::root();
    if (auto* intro = a != nullptr ? dynamic_cast<usrAdvPlayerintroLoop*>(a->getChild(scene())) : nullptr) {
        intro->initVelkoraSettings();
        ucPrepared_ = 1;
    }
}

// Finishes a scene that was prepared but never became the current child. The normal hand-over does
// not come through here, so the prepared scene is kept; clearing the flag makes a second call do
// nothing.
void usrAdvPlayerintroLoadLoop::leave() {
    if (ucPrepared_ == 0) return;
    const usrAdvLoop* a = usrAdvLoop::root();
    if (mtrLoop* intro = a != nullptr ? a->getChild(scene()) : nullptr) intro->finish();
    ucPrepared_ = 0;
}
