// player: the record, its life cycle, the per-frame step, the placement on
// court and the facing operations, and the stored serve positions.
#include "game/player/Player.h"

#include <algorithm>
#include <cmath>

#include "game/ai/PlayerAi.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "sceneframe/SceneObj.h"
#include "src/system/System.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

// Sets a player up in layers, then steps it once a frame. The constructor and init_base put the
// record in a blank state, init fixes slot and controller and creates a brain for slPlayer 4, and
// ready resets what one point uses. Both init and ready go through setPosition, which derives
// place, facing and serve court in that order. exec then reads input, acts and advances the
// motion. Most code here tests g_pTennis and the match for null and falls back to defaults.
match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

void resetChallenge(ch_base* base) { ch_match::resetCh_base(base); }

}  // namespace

// Nulling the pointer makes a second call harmless: ~player runs finish, which resets the brain,
// and the member's own destructor then resets it again.
void PlayerBrain::reset() {
    delete p_;
    p_ = nullptr;
}

void PlayerBrain::create() {
    if (p_ == nullptr) p_ = new player_ai();
}

player::player() : pPlayerData(new tnsPlayerData{}), pCh_base(new ch_base{}) {
    apSwingData[0] = aSwingData;
    apSwingData[1] = aSwingData_old;
    pSwingIKInfo = aSwingIKInfo;
    pServeData = &aServeData[0][0];
    for (int i = 0; i < 2; ++i) {
        swingSearch = tnsSwingSearch::empty(0.0f);
        swingSearch_alt = tnsSwingSearch::empty(0.0f);
    }
    resetServe_pos_x();
    reset_key();
    resetChallenge(pCh_base);
    resetScore_all();
    resetContinued();
    resetRound_cleared();
    resetChallenge_cleared();
    reset_card_data();
    initMotionConstructor();
    initMorphConstructor();
    initEmotionConstructor();
}

player::~player() { finish(); }

// Memberwise copying works because the owning wrappers decide what happens to their objects. Plain
// pointers such as pTree are copied as addresses, so a new member that owns memory needs a wrapper
// too.
player::player(const player&) = default;
player& player::operator=(const player&) = default;

void player::init_base(long slot) {
    slPlno = static_cast<int32_t>(slot & 3);
    bEntry = bPut = bMove = 0;
    slPlayer = 4;
    slChara = 0;
    slCnt_input = 0;
    resetAc_mode();
    resetChallenge(pCh_base);
    resetScore_all();
    resetContinued();
    resetRound_cleared();
    resetChallenge_cleared();
    bChartype_decided = 0;
    slCard_side = slPlno != 0 ? 1 : 0;
    reset_card_data();
    resetDecrement_card_rest_num();
}

void player::set_plno(long slot) {
    slPlno = static_cast<int32_t>(slot & 3);
    // Slots 0 and 2 get rival 1, slots 1 and 3 get rival 0. With more than two players the
    // partners are 0 with 2 and 1 with 3; otherwise a player is its own partner.
    slRival = (slPlno + 1) % 2;
    const long players = g_pTennis != nullptr ? g_pTennis->slPlayerNum_ : 2;
    slPartner = players > 2 ? (slPlno + 2) % 4 : slPlno;
}

void player::set_player(long kind) {
    slPlayer = static_cast<int32_t>(kind);
    resetServe_pos_x();
    resetChallenge(pCh_base);
    resetScore_all();
    resetContinued();
    resetRound_cleared();
    resetChallenge_cleared();
}

void player::init(long slot) {
    set_plno(slot);
    resetPlay_time_stage();
    resetScore_stage();
    resetRound_cleared();
    resetChallenge_cleared();
    // Adding the slot gives players set up at the same clock value different random sequences.
    random.init_genrand(static_cast<unsigned long>(_sSystem::getTime() + static_cast<uint32_t>(slPlno)));
    const long type = g_pTennis != nullptr ? g_pTennis->getGameType() : 0;
    // Type 2 puts controllers 0 and 2 in slots 0 and 2 and the brain in the other two; type 4
    // gives the brain every slot. Other types keep the controller chosen earlier.
    if (type == 2) {
        if (slPlno == 0) slPlayer = 0;
        if (slPlno == 2) {
            slPlayer = 2;
            cPort = 1;
        }
        if (slPlno == 1 || slPlno == 3) slPlayer = 4;
    } else if (type == 4) {
        slPlayer = 4;
    }
    slRun = -1;
    slRun_table = 1;
    vBody_scale = {1.0f, 1.0f, 1.0f};
    vTarget = vServe_aim = _sVector3d{};
    fRun_blend = fPower = 0.0f;
    slPull_frame = slDrop_window = slLatch_frame = slTarget_preset = slSwing_frame = 0;
    cServe_seq = 0;
    pServeData = &aServeData[0][0];
    fServe_power_base = static_cast<float>(aServeData[0][9]);
    setPlayerData();
    resetEmotion_level();
    initMotionPerMatch();
    if (slPlayer == 4) {
        pAi.create();
        pAi->init(this);
    }
    setPosition();
    slFrame = 0;
}

void player::ready() {
    initMotionPerPoint();
    // Must come before setPosition, whose serve range depends on pPlayerData->slHand.
    restoreRightyForced();
    calcTension();
    slRun = -1;
    slRun_table = 0;
    setPosition();
    setTarget_swing(1);
    cServe_gauge = bServe_flag = 0;
    slServe_wait = 1200;
    fServe_power = fServe_speed = fServe_slice = fServe_side = 0.0f;
    slServe_row = slServe_kind = slServe_gauge_frame = 0;
    slServe_toss_frame = -1;
    resetCard_data_for_add();
    const match* m = theMatch();
    cServe_seq = m != nullptr && m->getServer() == slPlno ? 1 : 0;
    // Reads the facing setPosition has just set: pi when looking toward -z, 0 toward +z.
    const float angle = std::atan2(vDir.x, vDir.z);
    swingSearch = tnsSwingSearch::empty(angle);
    swingSearch_alt = tnsSwingSearch::empty(angle);
    reset_key();
    ulFlag_next = 0;
    ulFlag = 0;
    // The kind is tested as well as the pointer, because a brain created earlier stays allocated
    // when the slot changes to another controller.
    if (slPlayer == 4 && pAi != nullptr) pAi->initPerPoint();
    slFrame = 0;
}

void player::exec() {
    keyScan();
    if (bPut == 1) {
        const replay* r = g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr;
        const match* m = theMatch();
        bool act = true;
        // Playback always acts, so the logged frames run through the same steps. Live play holds
        // still during a connecting emotion or a demo, while the key scan, motion and frame count
        // go on.
        if (r == nullptr || !r->isPlaying()) {
            const playerManager* pm = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
            if ((pm != nullptr && pm->isDesideConnectEmotion(slPlno)) || (m != nullptr && m->isStatus_demo()))
                act = false;
        }
        if (act) {
            moveTarget(vTarget, key.vDir);
            playerServe();
            // A ball struck after the point is over is no shot.
            if (m == nullptr || !m->isHit_after_point()) playerSwing();
            playerMove();
        }
    }
    execMotion();
    ++slFrame;
}

void player::draw() {
    ++draws;
    if (pSceneObj != nullptr) pSceneObj->addScene();
    debug_motion_draw();
    if (slPlayer == 4 && pAi != nullptr) pAi->debug_draw();
}

void player::finish() {
    bEntry = bPut = bMove = 0;
    pAi.reset();
    release_for_next();
}

void player::release_for_next() { finishMotion(); }

// ---- placement and facing ----

_sMatrix34 player::yawMatrix(float a) {
    // The third column is (sin a, 0, cos a), the direction for which atan2(x, z) gives back a, so
    // this matches the yaw convention used for vDir.
    const float c = std::cos(a), s = std::sin(a);
    return _sMatrix34{{{c, 0.0f, s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {-s, 0.0f, c, 0.0f}}};
}

// Turns the player toward z = 0 from its own half; z = 0 itself counts as the positive half. The
// yaw is also kept in fAngle_base, to which resetAngle(false) returns.
void player::placeFacing() {
    vDir = vPos.z >= 0.0f ? _sVector3d{0.0f, 0.0f, -1.0f} : _sVector3d{0.0f, 0.0f, 1.0f};
    const float yaw = std::atan2(vDir.x, vDir.z);
    vRot.y = fAngle_base = fAngle_disp = yaw;
    mRot = yawMatrix(yaw);
}

void player::setPosition() {
    vPos = vRot = vDir = vMoveDest = vMove_frame = vSwing_pos = _sVector3d{};
    vMove = {0.1f, 0.0f, 0.1f};
    const match* m = theMatch();
    if (m != nullptr) vPos = m->getPlayerPosition(slPlno);
    placeFacing();
    if (m != nullptr && m->getServer() == slPlno) {
        setServe_court();
        if (abServe_pos_set[slServe_court & 1] != 0) {
            float lo, hi;
            // Call this before vPos.x is overwritten: the range is picked from the sign of the x
            // the match assigned.
            getServe_pos_min_max(lo, hi);
            // The stored x is in terms of the positive z half and is negated at the other end, so
            // it survives a change of ends. With width 41.15, a right-hander's stored 30 on the
            // positive side is clamped to about 26.98.
            const float x = afServe_pos_x[slServe_court & 1];
            vPos.x = vPos.z < 0.0f ? -x : x;
            if (vPos.x < lo) vPos.x = lo;
            if (vPos.x > hi) vPos.x = hi;
        }
    }
    // The brain's point set-up reads the start-of-frame position: the
    // placement, not where the last point (or match, before a change of
    // ends) left the player.
    vPos_old = vPos;
}

// Drops the height to 0 and leaves vPos_old and the facing alone. The cloth is reset because the
// body jumps rather than travels.
void player::changePosition(const _sVector3d& pos) {
    vPos = {pos.x, 0.0f, pos.z};
    if (g_pTennis != nullptr && g_pTennis->pClothManager_ != nullptr) g_pTennis->pClothManager_->reset(slPlno);
}

void player::changeAngle(float a) {
    // Brings 1.5 pi to -0.5 pi, for example. Neither fAngle_base nor vDir follows this turn.
    if (a > _sMath::PI) a -= _sMath::PI2;
    vRot.y = fAngle_disp = a;
    mRot = yawMatrix(a);
}

void player::resetAngle(bool zero) {
    vRot.y = zero ? 0.0f : fAngle_base;
    fAngle_disp = vRot.y;
    mRot = yawMatrix(vRot.y);
}

// Overrides only the working hand; slHand keeps the real one for restoreRightyForced.
void player::setRightyForced() {
    bLefty = 0;
    pPlayerData->slHand = 1;
}

void player::restoreRightyForced() {
    pPlayerData->slHand = slHand;
    bLefty = slHand == -1 ? 1 : 0;
}

// ---- stored serve positions ----

void player::resetServe_pos_x() {
    // The flags mark an entry as stored, since 0 is also a valid x.
    abServe_pos_set[0] = abServe_pos_set[1] = 0;
    afServe_pos_x[0] = afServe_pos_x[1] = 0.0f;
}

void player::setServe_court() {
    // Diagonally opposite quadrants share an index, so it means the same side from the server's
    // view at either end: (-5, 30) and (5, -30) in x and z both give 1.
    slServe_court = (vPos.z >= 0.0f && vPos.x < 0.0f) || (vPos.z < 0.0f && vPos.x >= 0.0f) ? 1 : 0;
}

// Needs vDir and vPos.x already set. At width 41.15, facing -z with x at 0 or more, a right-hander
// gets 4 to about 26.98 and a left-hander 8 to about 30.98. Facing +z mirrors the limits, which is
// why l is subtracted there.
void player::getServe_pos_min_max(float& min, float& max) const {
    const match* m = theMatch();
    const float w = m != nullptr ? m->getCourtWidth() : 41.15f;
    const float l = pPlayerData->slHand == -1 ? kLEFTY_SERVE_ADJUST : 0.0f;
    if (vDir.z < 0.0f) {
        if (vPos.x < 0.0f) {
            min = -0.9f * w + 8.0f + l;
            max = -7.0f + l;
        } else {
            min = 4.0f + l;
            max = 0.85f * w - 8.0f + l;
        }
    } else if (vPos.x < 0.0f) {
        min = -0.85f * w + 8.0f - l;
        max = -4.0f - l;
    } else {
        min = 7.0f - l;
        max = 0.9f * w - 8.0f - l;
    }
}
