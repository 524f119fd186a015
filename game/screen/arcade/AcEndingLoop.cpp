/*
 * Plays the ending, with its trophies, record plate and camera cuts, and the staff roll. init
 * chooses singles or doubles and full or half length, and sets up the script, trophies, camera and
 * effects to match. exec then steps slFrame_, on which the cuts and wipes depend, until leave
 * picks the next screen. finish puts back the camera speed, HUD and audience state that init
 * changed. In both loops ucLeft_ stops exec after the handover, so the next screen is asked for
 * once.
 */
#include "game/screen/arcade/AcEndingLoop.h"

#include <cstring>

#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/ball/SingleMotion.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/effect/VkUtil.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/player/MotScript.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Node.h"
#include "src/system/ArcadeManager.h"

namespace {

using H = KScene::VkHandle;

// The main scene pass of the game's models.
constexpr int kGAME_PASS = 5;

// Indexed by stage id, so the order must match the ids. These are literals, so the pointers that
// setText keeps stay valid.
const char* const kSTAGE_NAMES[usrAcEndingLoop::kSTAGES] = {
    "Dusseldolf Open", "Barcelona Open", "Millan Open", "Australia Challenge",
    "French Cup",      "US SUPER TENNIS", "England Tennis Classic", "WPX Final"};

tennis* root() { return g_pTennis; }
player* slotPlayer(long slot) {
    tennis* t = root();
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
long masterSlot() { return root() != nullptr && root()->pVs_ != nullptr ? root()->pVs_->getGame_master_plno() : 0; }
long gameType() { return root() != nullptr ? root()->getGameType() : 0; }
bool rankin(const player* p) { return p != nullptr && p->isRankin(); }
bool usesCard(const player* p) { return p != nullptr && p->isUse_card(); }

void play(H* h, float step) {
    if (h == nullptr) return;
    // Set before play, so that the effect starts at this pace.
    h->step = step;
    h->play();
}

}  // namespace

// ---- the ending ----

usrAcEndingLoop::~usrAcEndingLoop() {
    releaseEffects();
    finishTrophy();
    // If another ending has become current in the meantime, its pointer is left alone.
    if (current == this) current = nullptr;
}

// A wide screen is never at normal speed; otherwise singles always is, and doubles only with the
// 7800 card.
bool usrAcEndingLoop::isNormalSpeed(bool wide, bool singles, bool card7800) { return !wide && (singles || card7800); }

const char* usrAcEndingLoop::stageName(long stage) {
    return stage >= 0 && stage < kSTAGES ? kSTAGE_NAMES[stage] : "";
}

const char* usrAcEndingLoop::changeStageIdToStageName(int round) {
    const tennis* t = root();
    if (t == nullptr || t->pMatch_ == nullptr) return "";
    // List 2 holds stage ids, while lists 0 and 1 hold the characters that the record plate names.
    return stageName(t->pMatch_->getTournament_list(2, round));
}

// A percentage cut down to a whole number: 2 of 3 gives 66. A whole of 0 gives 0 instead of a
// division by zero.
long usrAcEndingLoop::calcRate(long part, long whole) {
    if (whole == 0) return 0;
    const float rate = static_cast<float>(part) / static_cast<float>(whole) * 100.0f;
    return static_cast<long>(rate);
}

void usrAcEndingLoop::init() {
    tennis* t = root();
    ucLeft_ = 0;
    slFrame_ = 0;
    slMaster_ = masterSlot();
    // The partner is two slots further on, wrapping at the number of players. This is worked out
    // in singles too, where the second trophy has no motion.
    slPartner_ = (slMaster_ + 2) % tennis::kPlayers;
    ucSingles_ = gameType() == 0 ? 1 : 0;
    ucNormal_ = isNormalSpeed(tennis::bWide_, ucSingles_ != 0, arcade::_sArcadeManager::isGraphicCard7800STD()) ? 1 : 0;
    const long full = ucSingles_ != 0 ? kSINGLES_FRAMES : kDOUBLES_FRAMES;
    // The short ending has half the frames, and the script, the trophy motion and the camera reel
    // run at double pace to fit.
    slDuration_ = ucNormal_ != 0 ? full : full / 2;
    current = this;
    if (t == nullptr) return;

    if (t->pGame_ != nullptr) t->pGame_->restart(false);
    if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (t->pBallManager_ != nullptr) {
        t->pBallManager_->setDisp(true);
        t->pBallManager_->set_model_game_shadow();
    }
    if (ball* b = t->pFirstBall_) {
        // Stopped before it is moved, so that a motion still running does not carry it away from
        // the far z given below.
        b->stopMotion();
        b->ulState_ &= ~ball::kST_LOCUS;
        b->vPos_.z = 10000.0f;
    }

    if (playerManager* pm = t->pPlayerManager_) {
        if (ucSingles_ != 0)
            pm->setPut_on_only1(slMaster_);
        else
            pm->setPut_on_only2(slMaster_);
    }
    mot_script* script = t->pMotScript_;
    if (script != nullptr) script->set(ucSingles_ != 0 ? kSCRIPT_SINGLES : kSCRIPT_DOUBLES);
    // The trophies must exist before the script starts, because setTrophyAnimation drops a call
    // for a trophy that has no motion yet.
    initTrophy(ucSingles_ != 0);
    if (script != nullptr) {
        script->slFrameDiv = ucNormal_ != 0 ? 1 : 2;
        script->start();
    }

    setCamera(ucSingles_ != 0 ? kCAMERA_SINGLES : kCAMERA_DOUBLES);
    // The camera belongs to the root and outlives this screen, so finish sets the speed back to 1.
    if (ucNormal_ == 0 && t->pCamera_ != nullptr) t->pCamera_->setVreelSpeed(2.0f);

    if (t->pAudience_ != nullptr) t->pAudience_->make(ucSingles_ == 0, 0);
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    if (sound* s = t->pSound_) {
        s->setBgm(0, kBGM);
        s->startBgm(0);
    }

    initVelkoraSettings();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->setStatus(kOFFICIALS_STATUS);
    if (t->pAudience_ != nullptr) t->pAudience_->setTextureAnimEnding();
    slFrame_ = 0;
    if (t->pHud_ != nullptr) t->pHud_->sceneMode = true;
}

void usrAcEndingLoop::setCamera(int entry) {
    camera* c = root() != nullptr ? root()->pCamera_ : nullptr;
    if (c == nullptr) return;
    // The scene number and the mode are both set before reset, so that the camera starts over with
    // the new values.
    c->slSceneAnim_no = entry;
    c->slMode_save = c->slMode;
    c->slMode = camera::kMODE_ENDING;
    c->reset();
}

void usrAcEndingLoop::releaseEffects() {
    // The effects go before the text: the plate's handle is bound to the variant array and must
    // not outlive it.
    vk_util::destroyVelkoraData(kEFFECTS, apEffect_, apResource_);
    plateText_.release();
    vk_util::destroyVelkoraData(1, &pCaption_, &pCaptionResource_);
}

// Singles gets the plate with its record texts, two more effects and a caption; doubles gets the
// plate alone. Old effects are freed first, so the method can be called again.
void usrAcEndingLoop::initVelkoraSettings() {
    releaseEffects();
    const float step = effectStep();
    // The plate has a branch for either case of the country: 4 is closed when slCountry_ is 0,
    // otherwise 3, and the other one stays.
    const int plateBranch = tennis::slCountry_ == 0 ? 4 : 3;
    if (ucSingles_ != 0) {
        const int entries[kEFFECTS] = {kPLATE_EFFECT, kROLL_EFFECT, kFLASH_EFFECT};
        for (int i = 0; i < kEFFECTS; ++i) vk_util::entryVelkoraData(entries[i], 1, &apEffect_[i], &apResource_[i]);
        // Must come before checkEndingRoot, since writes to a row that is not set up are dropped.
        plateText_.setup(kPLATE_ROW, apEffect_[0]);
        for (H* h : apEffect_) play(h, step);
        if (apEffect_[0] != nullptr) apEffect_[0]->finishBranch(plateBranch);
        const vs* sides = root() != nullptr ? root()->pVs_ : nullptr;
        // Side 0 is recorded when it is playing or when there is no versus object, otherwise side
        // 1.
        checkEndingRoot(sides == nullptr || sides->isGameplaying(0) ? 0 : 1);
        vk_util::createResource(kCAPTION_EFFECT, &pCaptionResource_);
        KScene::VkManager* effects = KScene::VkManager::instance_.load();
        // Only created here; changeCamera plays it when the camera turns to the character.
        pCaption_ = effects != nullptr && pCaptionResource_ != nullptr ? effects->createHandle(pCaptionResource_, 1) : nullptr;
        return;
    }
    vk_util::createResource(kPLATE_EFFECT, &apResource_[0]);
    KScene::VkManager* effects = KScene::VkManager::instance_.load();
    apEffect_[0] = effects != nullptr && apResource_[0] != nullptr ? effects->createHandle(apResource_[0], 1) : nullptr;
    play(apEffect_[0], step);
    if (apEffect_[0] != nullptr) apEffect_[0]->finishBranch(plateBranch);
}

// The plate carries two layouts. This closes the branches of the one not needed, 11 to 16 for a
// card player and 1 for a player without a card, and fills in the texts of the other.
void usrAcEndingLoop::checkEndingRoot(int side) {
    const player* p = slotPlayer(vs::getPlno(side));
    H* plate = apEffect_[0];
    if (usesCard(p)) {
        if (plate != nullptr)
            for (int b = 11; b <= 16; ++b) plate->finishBranch(b);
        initRecordUseCard(side);
        return;
    }
    if (plate != nullptr) {
        plate->finishBranch(1);
        const tennis* t = root();
        const long round = t != nullptr && t->pMatch_ != nullptr ? t->pMatch_->getRound() : 0;
        // A round of 4 can only have come from an existing root, so t is not null where
        // slPlayerNum_ is read.
        if (round == 4 && t->slPlayerNum_ == 2) plate->finishBranch(16);
    }
    initRecordUseNoCard(side);
}

void usrAcEndingLoop::initRecordUseNoCard(int side) {
    const player* p = slotPlayer(vs::getPlno(side));
    const tennis* t = root();
    const match* m = t != nullptr ? t->pMatch_ : nullptr;
    if (p == nullptr) return;
    // A copy: the plate shows the run as it stood when the ending began.
    const tnsScoreData score = p->score;
    // The opponents are in the list of the other side: side 0 reads list 1.
    const long opponents = side == 0 ? 1 : 0;
    auto opponent = [&](long round) {
        return vk_game_info::getPlayerNameWithInitial(m != nullptr ? m->getTournament_list(opponents, round) : 0);
    };
    const screen::VariantRow& v = plateText_;
    v.setText(43, changeStageIdToStageName(0));
    v.setText(44, vk_game_info::getPlayerNameWithInitial(p->slChara));
    v.setText(45, opponent(0));
    v.setNumber(46, score.aaucGames[0][0]);
    v.setNumber(47, score.aaucGames[1][0]);
    for (long i = 0; i < 5; ++i) {
        // The rows lie five variants apart and use the first four. With i = 0 the row starts at 49
        // and shows stage 1 and round 1; with i = 4 it starts at 69 and shows stage 5 with the
        // opponent and games of round 6.
        const long round = i < 4 ? i + 1 : 6;
        const unsigned long base = static_cast<unsigned long>(49 + 5 * i);
        v.setText(base, changeStageIdToStageName(static_cast<int>(i + 1)));
        v.setText(base + 1, opponent(round));
        v.setNumber(base + 2, score.aaucGames[0][round]);
        v.setNumber(base + 3, score.aaucGames[1][round]);
    }
}

void usrAcEndingLoop::initRecordUseCard(int side) {
    const player* p = slotPlayer(vs::getPlno(side));
    if (p == nullptr) return;
    // The name is copied into a member because setText stores only the pointer, which must stay
    // good while the plate is shown.
    std::memcpy(acHolderName_, p->card_data.acName, sizeof(acHolderName_));
    // A name that fills the whole buffer would otherwise have no end.
    acHolderName_[kNAME_SIZE - 1] = '\0';
    const screen::VariantRow& v = plateText_;
    v.setText(1, acHolderName_);
    v.setNumber(6, static_cast<long>(p->getSingles_num()));
    v.setNumber(7, static_cast<long>(p->getSingles_clear()));
    v.setNumber(9, static_cast<long>(p->getDoubles_num()));
    v.setNumber(10, static_cast<long>(p->getDoubles_clear()));
    v.setNumber(13, static_cast<long>(p->getChallenge_play_num()));
    v.setNumber(14, static_cast<long>(p->getChallenge_total_result()));
    v.setNumber(17, p->getVs_num());
    v.setNumber(19, p->getVs_win_num());
    v.setNumber(21, p->getVs_lose_num());
    // A card without versus games shows 0 here; 7 wins in 9 games show 77.
    v.setNumber(23, calcRate(p->getVs_win_num(), p->getVs_num()));
    v.setNumber(25, static_cast<long>(p->getVs_straightwin_max()));
    v.setNumber(28, p->getBronze_medal_num());
    v.setNumber(30, p->getSilver_medal_num());
    v.setNumber(32, p->getGold_medal_num());
    v.setNumber(34, calcRate(p->getTotal_medal_num(), player::getAll_medal_num()));
    v.setNumber(37, p->getGear_num());
    v.setNumber(39, p->getRacket_num());
    // Gear and rackets are added before the rate is taken, so 10 of 40 and 5 of 20 give 15 of 60,
    // which is 25.
    v.setNumber(41, calcRate(p->getGear_num() + p->getRacket_num(),
                             player::getGear_num_max() + player::getRacket_num_max()));
}

void usrAcEndingLoop::exec() {
    tennis* t = root();
    if (t == nullptr || ucLeft_ != 0) return;
    // Called in every frame of the last stretch, up to the one that leaves.
    if (slFrame_ > slDuration_ - kDEMO_RATE_BEFORE_END) tennis::setFramerate_mode_for_demo();
    const playerManager* pm = t->pPlayerManager_;
    // The ending runs through frame slDuration_ and leaves in the next one. A skip is heard only
    // after kSKIP_AFTER, a plain frame count that is the same at both speeds.
    if (slFrame_ > slDuration_ || (slFrame_ > kSKIP_AFTER && pm != nullptr && pm->check_skip_button(3))) {
        leave();
        return;
    }
    changeCamera();
    if (t->pGame_ != nullptr) t->pGame_->exec();
    if (t->pMotScript_ != nullptr) t->pMotScript_->exec();
    // The matrices are worked out before drawTrophy, so the trophy is drawn where the hand is now.
    execTrophy();
    drawTrophy();
    // The count rises by one per frame, so this equality holds once and the fade starts once. A
    // skip before it leaves without this fade.
    if (slFrame_ == slDuration_ - kFADE_BEFORE_END && t->pSound_ != nullptr) t->pSound_->setFade_out_ending_bgm(0);
    change2D();
    ++slFrame_;
}

void usrAcEndingLoop::leave() {
    tennis* t = root();
    // Set at once, so that a further exec before the switch takes effect does not leave a second
    // time.
    ucLeft_ = 1;
    if (t->pGame_ != nullptr) t->pGame_->release_for_next();
    if (t->pGameLoad_ != nullptr) t->pGameLoad_->finish();
    playerManager* pm = t->pPlayerManager_;
    const player* master = slotPlayer(slMaster_);
    const player* partner = slotPlayer(slPartner_);
    // Kept when nobody is ranked in, and for game types other than 0 and 2.
    long next = usrAcLoop::kENDING_GAMEOVER;
    const long type = gameType();
    if (type == 0 && rankin(master)) {
        next = usrAcLoop::kNAMEENTRY;
        if (usesCard(master)) next = usrAcLoop::kRANKING;
    } else if (type == 2 && (rankin(master) || rankin(partner))) {
        // One ranked player of the pair is enough, but the name entry is passed over only if both
        // use a card.
        next = usesCard(master) && usesCard(partner) ? usrAcLoop::kRANKING : usrAcLoop::kNAMEENTRY;
    }
    // This way goes past the name entry, so the scores are written before the ranking is shown.
    if (next == usrAcLoop::kRANKING && pm != nullptr) t->pPlayerManager_->writeScore();
    screen::setMode(next);
}

void usrAcEndingLoop::changeCamera() {
    if (ucSingles_ == 0) return;
    tennis* t = root();
    if (slFrame_ == mark(kCAMERA_CHARACTER)) {
        const player* p = slotPlayer(slMaster_);
        // Each character has its own camera entry, counted from the first; a missing player takes
        // the first.
        setCamera(kCAMERA_CHARACTER_ENTRY + (p != nullptr ? p->slChara : 0));
        play(pCaption_, effectStep());
    } else if (slFrame_ == mark(kCAMERA_CLOSE)) {
        setCamera(kCAMERA_CLOSE_ENTRY);
        if (pCaption_ != nullptr) {
            // Stopped and hidden but not freed; releaseEffects does that later.
            pCaption_->running = false;
            pCaption_->visible = false;
        }
    }
    CAudience2DManager* crowd = t != nullptr ? t->pAudience_ : nullptr;
    if (crowd == nullptr) return;
    // Frame 0 is left out because init has just made the same crowd. It is then made anew each
    // frame until the settled mark, where the other form is made once.
    if (slFrame_ > 0 && slFrame_ < mark(kCROWD_SETTLED))
        crowd->make(false, 0);
    else if (slFrame_ == mark(kCROWD_SETTLED))
        crowd->make(true, 0);
}

void usrAcEndingLoop::change2D() {
    if (ucSingles_ == 0) return;
    vk_card_info* info = root() != nullptr ? root()->pVkCardInfo_ : nullptr;
    if (info == nullptr) return;
    for (long w : kWIPES)
        if (slFrame_ == mark(w)) info->changeWipeResource(effectStep());
}

// ---- trophies ----

void usrAcEndingLoop::initTrophy(bool singles) {
    // Frees the trophies of an earlier init before the pointers are overwritten.
    finishTrophy();
    // Gives each trophy a defined matrix even if the hand node is missing from the start.
    for (_sSerial::_sMatrix34& m : amWorld_) m = _sSerial::_sMatrix34::unit;
    tennis* t = root();
    if (t == nullptr) return;
    const courtOfficialLoad* load = t->pOfficialLoad_;
    KScene::SceneDatabase* db = load != nullptr ? load->getTrophyDatabase() : nullptr;
    vrl::AnimDatabase* const* motions = t->pMotionLoad_ != nullptr ? t->pMotionLoad_->getAnimDB(motionload::kTROPHY) : nullptr;
    const int count = singles ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        apTrophyMotion_[i] = new sa_motion(motions, kTROPHY_BUFFERS, mt_trophy::kCOUNT);
        // The motion is kept even without a model, so execTrophy tests the two separately.
        if (db == nullptr || t->pSceneManager_ == nullptr) continue;
        apTrophy_[i] = new KScene::SceneObj(t->pSceneManager_[kGAME_PASS], db, -1, false);
        apTrophy_[i]->setLightId(kTROPHY_LIGHT);
        apTrophy_[i]->setShadowmapGroupId(static_cast<int>(holderOf(i)));
    }
}

void usrAcEndingLoop::setTrophyAnimation(long slot, long motion, float frame) {
    // Only the two holders are served. In singles the partner's slot gets past this test but ends
    // at the missing motion below.
    if (slot != slMaster_ && slot != slPartner_) return;
    const int i = slot == slMaster_ ? 0 : 1;
    if (apTrophyMotion_[i] == nullptr) return;
    // The trophy keeps step with the script that holds it.
    const float speed = ucNormal_ != 0 ? 1.0f : 2.0f;
    apTrophyMotion_[i]->set(motion, frame, speed, false, 0.0f, false);
}

void usrAcEndingLoop::execTrophy() {
    for (int i = 0; i < kTROPHIES; ++i) {
        sa_motion* motion = apTrophyMotion_[i];
        if (motion == nullptr) continue;
        const player* holder = slotPlayer(holderOf(i));
        const _sSceneNode* hand = holder != nullptr ? holder->getLeftHandNode(holder->bLefty != 0) : nullptr;
        // Without the hand's node (no model) the trophy stays where it was.
        if (hand != nullptr) {
            _sSerial::_sMatrix34 local;
            motion->calcMatrix(local, kTROPHY_NODE, false);
            // The trophy's own movement is applied within the space of the hand, so the order of
            // the factors matters.
            amWorld_[i] = hand->mtxW * local;
            // The address is that of a member and not of the local matrix, so it remains valid
            // after this call.
            if (apTrophy_[i] != nullptr) apTrophy_[i]->setWorldMatrix(&amWorld_[i]);
        }
        if (apTrophy_[i] != nullptr) apTrophy_[i]->update(-1.0f);
        // Stepped after use, so the frame given to setTrophyAnimation is itself shown first.
        motion->update();
    }
}

void usrAcEndingLoop::drawTrophy() {
    for (KScene::SceneObj* o : apTrophy_)
        if (o != nullptr) o->addScene();
}

void usrAcEndingLoop::finishTrophy() {
    for (int i = 0; i < kTROPHIES; ++i) {
        delete apTrophyMotion_[i];
        apTrophyMotion_[i] = nullptr;
        if (apTrophy_[i] != nullptr) KScene::SceneObj::destroy(apTrophy_[i]);
        // Nulled so that init, finish and the destructor can each call this without freeing twice.
        apTrophy_[i] = nullptr;
    }
}

void usrAcEndingLoop::finish() {
    releaseEffects();
    if (current == this) current = nullptr;
    tennis* t = root();
    // The script is taken off before the trophies that move with it are freed.
    if (t != nullptr && t->pMotScript_ != nullptr) t->pMotScript_->set(-1);
    // Comes before the root test, so the trophies are freed without a root as well.
    finishTrophy();
    if (t == nullptr) return;
    if (t->pCamera_ != nullptr) t->pCamera_->setVreelSpeed(1.0f);
    if (t->pHud_ != nullptr) t->pHud_->sceneMode = false;
    if (t->pAudience_ != nullptr) t->pAudience_->stopTextureAnimEnding();
}

// ---- the staff roll ----

void usrAcStaffrollLoop::init() {
    slFrame_ = 0;
    ucLeft_ = 0;
    tennis* t = root();
    if (t == nullptr || t->pSound_ == nullptr) return;
    // Comes before the new music starts, as it would silence that too.
    t->pSound_->stopSoundAll();
    t->pSound_->setBgm(0, kBGM);
    t->pSound_->startBgm(0);
}

void usrAcStaffrollLoop::exec() {
    tennis* t = root();
    if (t == nullptr || ucLeft_ != 0) return;
    t->procCamera();
    KScene::Fix::put(kTEXT_X, kTEXT_Y, kTEXT_COLOUR, "[ STAFF ROLL ]");
    const playerManager* pm = t->pPlayerManager_;
    // The button is heard only once the frame count has passed the player manager's skip limit.
    const bool skip = pm != nullptr && slFrame_ > pm->getCnt_skip_max() && pm->check_skip_button(0);
    if (slFrame_ >= kLENGTH || skip) {
        // Makes later calls return at the top, so the ranking is asked for once.
        ucLeft_ = 1;
        screen::setMode(usrAcLoop::kRANKING);
        return;
    }
    ++slFrame_;
}
