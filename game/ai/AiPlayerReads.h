// What the brain reads of a player's motion: the run record of a running or
// standing motion, the swing animation's frame, and where the current swing
// or serve motion leaves the player. Internal to game_ai.
#pragma once

#include <cmath>

#include "game/player/Player.h"
#include "src/serial/Math.h"

namespace aiplayer {

// The serve table's column of the serve motion's end frame.
constexpr long kSERVE_END_FRAME = 10;
constexpr int8_t kRUN_STOP = 3;

// The current run record while the newest buffer plays a run or stance
// motion; null otherwise.
inline const tnsRunData* runRecord(const player& p) {
    if (p.slAnimTop < 0 || p.slRun < 0 || p.slRun >= player::kRUN_RECORDS) return nullptr;
    if (p.newestBuffer().scKind != player::kKIND_STANCE) return nullptr;
    const tnsRunData* table = p.apRunData[p.slRun_table & 1];
    return table != nullptr ? &table[p.slRun] : nullptr;
}

// The run record's kind; -1 without one.
inline long runKind(const player& p) {
    const tnsRunData* r = runRecord(p);
    return r != nullptr ? r->scKind : -1;
}

// The sector the run record moves the player in: a stop's own sector, the
// sector any other record runs or turns toward.
inline long runDir(const player& p) {
    const tnsRunData* r = runRecord(p);
    if (r == nullptr) return 0;
    return r->scKind == kRUN_STOP ? r->scDir : r->scDir2;
}

// The newest swing buffer's frame; false while no swing animation plays.
inline bool swingAnimFrame(const player& p, float& frame) {
    for (long i = p.slAnimTop; i >= 0; --i) {
        const player::tnsAnimBuffer& b = p.animBuffer[i];
        if (b.scKind == player::kKIND_SWING && b.pAnimation != nullptr) {
            frame = b.fFrame;
            return true;
        }
    }
    return false;
}

// A swing record's release frame, and the release frame of the player's
// serve row.
inline float releaseFrame(const tnsSwingData& s) { return static_cast<float>(s.slEndFrame); }
inline float impactFrame(const tnsSwingData& s) { return static_cast<float>(s.slImpactFrame); }
inline float serveReleaseFrame(const player& p) { return static_cast<float>(p.serveData()[kSERVE_END_FRAME]); }

// Where the newest swing or serve motion leaves the player at its release
// frame: its root travel from the current frame on, turned to the court;
// the position itself for any other motion.
inline _sSerial::_sVector3d motionEndPos(player& p) {
    if (p.slAnimTop < 0) return p.vPos;
    player::tnsAnimBuffer& b = p.newestBuffer();
    float end;
    if (b.scKind == player::kKIND_SWING && b.pSwingData != nullptr)
        end = releaseFrame(*b.pSwingData);
    else if (b.scKind == player::kKIND_SERVE)
        end = serveReleaseFrame(p);
    else
        return p.vPos;
    if (b.pAnimation == nullptr || !(end > b.fFrame)) return p.vPos;
    const _sSerial::_sVector3d d = p.getMoveElements(b.pAnimation, b.fFrame, end);
    const float c = std::cos(p.vRot.y), s = std::sin(p.vRot.y);
    return {p.vPos.x + c * d.x + s * d.z, p.vPos.y, p.vPos.z - s * d.x + c * d.z};
}

}  // namespace aiplayer
