// The scripted scenes' events for one player (body motions, face morphs,
// ball and trophy motions, the trophy in the hands, cloth and hair), the
// ball played in a hand, and the right hand bound to a held trophy.
#include "game/cloth/ClothManager.h"
#include "game/court/MotionPlayer.h"
#include "game/player/MotScript.h"
#include "game/player/MotionLoad.h"
#include "game/player/PlayerStrokes.h"
#include "game/screen/arcade/AcEndingLoop.h"
#include "src/scene/Tree.h"

using _sSerial::_sMatrix34;

namespace {

constexpr long kBALL_MOTIONS = mt_ball::kCOUNT;
constexpr long kTROPHY_MOTIONS = mt_trophy::kCOUNT;
// Bit in column 2 of the ball motion table: the motion is given relative to a hand instead of the
// court.
constexpr int32_t kHAND_BOUND = 0x100;
constexpr signed char kKIND_SCRIPT = 8;

hClothManager* cloth() { return g_pTennis != nullptr ? g_pTennis->pClothManager_ : nullptr; }
playerManager* manager() { return g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr; }

// The first entry of first..last that isAttached; a lone index (last below
// first) itself; -1 when a range has none attached.
template <typename Attached>
long firstAttached(const tnsScriptData& e, long count, Attached isAttached) {
    // Callers deal with a negative slFirst beforehand, where it means stop; here the index is only
    // checked against the upper end.
    if (e.slFirst >= count) return -1;
    if (e.slLast <= e.slFirst) return e.slFirst;
    for (long i = e.slFirst; i <= e.slLast && i < count; ++i)
        if (isAttached(i)) return i;
    return -1;
}

}  // namespace

// Runs the events the selected script has for this player. The cursor starts at -1 and is handed
// to getEvent on every round, until it returns null.
void player::execSceneEvent() {
    const mot_script* script = g_pTennis != nullptr ? g_pTennis->pMotScript_ : nullptr;
    if (script == nullptr || !script->isSelected() || !script->isEvent()) return;
    // Multiplies the speeds of the events: with 2, an event speed of 0.5 plays at 1.
    const float step = static_cast<float>(script->slFrameDiv);
    long cursor = -1;
    while (const tnsScriptData* e = script->getEvent(slPlno, cursor)) execSceneEvent(*e, step);
}

// Carries out one event. For body, morph, ball and held trophy a negative slFirst means stop, so
// that test comes before the value is used as an index.
void player::execSceneEvent(const tnsScriptData& e, float F) {
    switch (e.slType) {
        case tnsScriptData::kBODY: {
            if (e.slFirst < 0) {
                clearAnimBufferAll();
                if (playerManager* m = manager()) m->setPut_off(slPlno);
                return;
            }
            const long i = firstAttached(e, kBODY_MOTIONS, [this](long k) {
                return apAnimation != nullptr && apAnimation[k] != nullptr;
            });
            if (i < 0) return;
            // The hand is settled before the motion is set; motions without the mark undo an
            // earlier forcing.
            if (l_aMotDataPlayer[i][2] != 0)
                setRightyForced();
            else
                restoreRightyForced();
            setMotion(i, e.fBlend, F * e.fSpeed, 0.0f, e.bFlag != 0, kKIND_SCRIPT);
            if (playerManager* m = manager()) m->setPut_on(slPlno);
            // With -1 calcMoveElements returns at once and the root's travel does not move the
            // player.
            slMoveMode = e.slMoveMode;
            if (e.slMoveMode == 0) {
                // Root motion adds just the travel between samples, so the place where the motion
                // begins must be set here. It is read after setMotion, when the newest buffer is
                // the scripted one, and x is mirrored for a left-hander as the travel is.
                _sSerial::_sVector3d start = newestBuffer().vMoveBase;
                const tnsPlayerData* roster = pPlayerData;
                start.x *= roster != nullptr && roster->slHand < 0 ? -1.0f : 1.0f;
                changePosition(start);
                changeAngle(0.0f);
            }
            return;
        }
        case tnsScriptData::kMORPH: {
            if (e.slFirst < 0) {
                stopMorph();
                return;
            }
            const long i = firstAttached(e, kMORPHS, [this](long k) {
                // Face morphs follow the body motions in the same array, while startMorph takes
                // the index counted from the first morph.
                return apAnimation != nullptr && apAnimation[kBODY_MOTIONS + k] != nullptr;
            });
            if (i >= 0) startMorph(i, 0.0f, F * e.fSpeed);
            return;
        }
        case tnsScriptData::kBALL: {
            ball* b = strokes::ball0();
            if (b == nullptr) return;
            if (e.slFirst < 0) {
                b->stopMotion();
                return;
            }
            if (e.slFirst >= kBALL_MOTIONS) return;
            const uint32_t mask = static_cast<uint32_t>(l_aMotDataBall[e.slFirst][4]);
            // Column 4 is a set of characters, one bit each: slChara 5 needs bit 0x20, and 0
            // admits everyone. Numbers outside 0 to 31 are turned away first, since such a shift
            // is undefined.
            if (mask != 0 && (slChara < 0 || slChara >= 32 || (mask & (1u << slChara)) == 0)) return;
            b->set_model_game_shadow();
            b->startMotion(slPlno, e.slFirst, 0.0f, F * e.fSpeed, false, 0.0f);
            return;
        }
        case tnsScriptData::kTROPHY:
            if (e.slFirst >= 0 && e.slFirst < kTROPHY_MOTIONS && usrAcEndingLoop::current != nullptr)
                usrAcEndingLoop::current->setTrophyAnimation(slPlno, e.slFirst, F * e.fSpeed);
            return;
        case tnsScriptData::kTROPHY_HANDS:
            if (pPropMotion == nullptr) return;
            if (e.slFirst < 0)
                pPropMotion->clearAll();
            else
                pPropMotion->set(e.slFirst, 0.0f, F * e.fSpeed, false, 0.0f, false);
            return;
        case tnsScriptData::kCLOTH_WIDE:
            // This event counts in wide mode only and is then handled like the plain cloth event.
            if (!tennis::bWide_) return;
            [[fallthrough]];
        case tnsScriptData::kCLOTH:
            if (playerManager* m = manager()) {
                // Starting concerns this player, stopping concerns all.
                if (e.bFlag)
                    m->cloth_start(slPlno);
                else
                    m->cloth_stop_all();
            }
            return;
        case tnsScriptData::kCLOTH_HAIR:
            // The flag works in reverse here: set, it turns off both the cloth and the hair
            // deformation.
            if (hClothManager* c = cloth()) c->setEnable(e.bFlag == 0, -1);
            if (e.bFlag)
                disableHairDeform();
            else
                enableHairDeform();
            return;
        case tnsScriptData::kCLOTH_RESET:
            if (hClothManager* c = cloth()) c->reset(static_cast<int>(slPlno));
            return;
        default:
            return;
    }
}

// Places the ball by its scripted motion, but only for the player who owns that motion, so the
// others do not move it a second time.
void player::execBallMotion() {
    ball* b = strokes::ball0();
    if (b == nullptr || b->slMotion_owner_ != slPlno || !b->isMotionPlaying()) return;
    const sa_motion& motion = *b->pMotion_;
    const long index = motion.buffer(0).slIndex;
    _sMatrix34 m = _sMatrix34::unit;
    if (index >= 0 && index < kBALL_MOTIONS && (l_aMotDataBall[index][2] & kHAND_BOUND)) {
        // Relative to the free hand.
        motion.calcMatrix(m, 1, bLefty != 0);
        // Row 0 of the node table is the right hand and row 1 the left, so a left-hander's free
        // hand is row 0. The motion's matrix is applied within the hand's world matrix, so the
        // hand's pose must be up to date.
        if (const _sSceneNode* hand = apNode[aaslNodeID_[bLefty ? 0 : 1][kIK_HAND]]) m = hand->mtxW * m;
    } else {
        motion.calcMatrix(m, 0, false);
        // A motion given on the court is mirrored for a left-hander by turning round its x
        // translation.
        if (bLefty) m.m[0][3] = -m.m[0][3];
    }
    b->set_world_matrix(m);
    b->setMatrix();
    b->updateMotion();
}

// Keeps the right hand on the trophy: its world matrix is derived from the left hand's and the
// prop motion, and the arm is then solved to reach it.
void player::execBindRHand() {
    if (pPropMotion == nullptr || pPropMotion->getPlayNum() == 0) return;
    _sMatrix34 m = _sMatrix34::unit;
    pPropMotion->calcMatrix(m, 1, false);
    _sSceneNode* left = apNode[aaslNodeID_[1][kIK_HAND]];
    _sSceneNode* right = apNode[aaslNodeID_[0][kIK_HAND]];
    if (left != nullptr && right != nullptr) {
        right->mtxW = left->mtxW * m;
        // The local matrix is brought in line with the new world matrix before the arm IK runs,
        // and the arm offset is cleared.
        ma_motion::calcLocalMatrix(right);
        ikApplied.vArm = {};
        calcArmIK(false);
    }
    // Comes after the sampling, and also runs when a hand node is absent, so the prop motion keeps
    // going.
    pPropMotion->update();
}
