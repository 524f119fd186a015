// The face morph: at most one expression plays at a time; a face that showed
// one is set back to the neutral face (morph 46) once it stops.
#include <vector>

#include "anim/Animation.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "sceneframe/Morphing.h"
#include "sceneframe/SceneObj.h"

namespace {

// Steps a player's face through one slot index, slMorphIndex, into a buffer of bound animations,
// where -1 means no expression. startMorph stops the old face, binds the new one if needed and
// sets the index; execMorph then applies it each frame. stopMorph only raises bMorphReset, and the
// neutral face is put on by a later execMorph with no face to play. The frame and speed kept in
// each buffer let rehashMorph resume from a saved record.
constexpr long kNEUTRAL_FACE = 46;

long matchStatus() {
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    return m != nullptr ? m->getStatus() : 0;
}

}  // namespace

// The raised flag makes the first execMorph without a face try the neutral one.
void player::initMorphConstructor() {
    pMorphBuffer.reset();
    slMorphIndex = -1;
    bMorphReset = 1;
}

void player::startMorph(long id, float frame, float speed) {
    // Asking for the face already running changes nothing, so repeated calls don't restart it.
    if (id < 0 || id >= kMORPHS || id == slMorphIndex || pMorphBuffer == nullptr) return;
    stopMorph();
    tnsMorphBuffer& r = pMorphBuffer[id];
    if (r.pAnimation == nullptr) {
        // First use: bound now, with its weights over the model's targets.
        r.pAnimation = attachMotion(kBODY_MOTIONS + id, false);
        // stopMorph has already set the index to -1, so a failed binding leaves no face running.
        if (r.pAnimation == nullptr) return;
        std::vector<KScene::Morphing*> morphings;
        pSceneObj->getMorphingArray(morphings);
        if (KScene::MorphAnimSet::hasMorphAnimation(r.pAnimation))
            r.pMorphAnimSet =
                new KScene::MorphAnimSet(morphings.data(), static_cast<int>(morphings.size()), r.pAnimation);
        r.bApplied = 0;
    }
    slMorphIndex = static_cast<int32_t>(id);
    r.pAnimation->start(vrl::Animation::kLOOP, frame);
    r.pAnimation->_speed = speed;
    r.fFrame = frame;
    r.fSpeed = speed;
}

void player::execMorph() {
    // A match status of 2 or less holds the faces still, and no match counts as status 0. The
    // neutral face is applied once, because resetMorph lowers the flag.
    if (slMorphIndex < 0 || pMorphBuffer == nullptr || matchStatus() <= 2) {
        if (bMorphReset) resetMorph();
        return;
    }
    bMorphReset = 0;
    tnsMorphBuffer& r = pMorphBuffer[slMorphIndex];
    const float last = r.pAnimation != nullptr ? static_cast<float>(r.pAnimation->_frameNumber) - 1.0f : 0.0f;
    r.fFrame += r.fSpeed;
    // The stored frame wraps at the last frame index. With 31 frames, last is 30, so 29.5 plus a
    // speed of 1 gives 30.5 and wraps to 0.5.
    if (r.fFrame > last) r.fFrame -= last;
    if (r.pMorphAnimSet != nullptr) {
        r.pMorphAnimSet->exec();
        r.bApplied = 1;
    }
}

void player::stopMorph() {
    if (slMorphIndex < 0) return;
    if (pMorphBuffer != nullptr) {
        tnsMorphBuffer& r = pMorphBuffer[slMorphIndex];
        if (r.pAnimation != nullptr) r.pAnimation->stop();
        // Only a face that was really applied needs undoing; one stopped before its first
        // execMorph left no trace.
        if (r.bApplied) bMorphReset = 1;
        r.bApplied = 0;
    }
    slMorphIndex = -1;
}

void player::resetMorph() {
    if (pMorphBuffer != nullptr) {
        tnsMorphBuffer& r = pMorphBuffer[kNEUTRAL_FACE];
        if (r.pAnimation != nullptr) {
            // Starting at frame 0, applying once and stopping leaves the neutral weights on the
            // model with nothing running. If face 46 isn't bound, only the flag is cleared.
            r.pAnimation->start(vrl::Animation::kLOOP, 0.0f);
            if (r.pMorphAnimSet != nullptr) r.pMorphAnimSet->exec();
            r.pAnimation->stop();
        }
    }
    bMorphReset = 0;
}

// After a replay put a saved record back: every buffer and the running
// morph play on from their stored frames and speeds.
void player::rehashMotion() {
    restoreRightyForced();
    if (pSceneObj != nullptr) pSceneObj->stopAnimation();
    // The top index is included, and -1 means no buffer restarts.
    for (long i = 0; i <= slAnimTop; ++i) {
        tnsAnimBuffer& b = animBuffer[i];
        if (b.pAnimation == nullptr) continue;
        b.pAnimation->start(vrl::Animation::kLOOP, b.fFrame);
        b.pAnimation->_speed = b.fSpeed;
    }
    rehashMorph();
}

void player::rehashMorph() {
    // The index must already hold the restored value, since it picks the buffer to resume.
    if (slMorphIndex < 0 || pMorphBuffer == nullptr) return;
    tnsMorphBuffer& r = pMorphBuffer[slMorphIndex];
    if (r.pAnimation == nullptr) return;
    r.pAnimation->start(vrl::Animation::kLOOP, r.fFrame);
    r.pAnimation->_speed = r.fSpeed;
}
