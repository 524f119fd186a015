// PLACEHOLDER: what the brain reads of the player's serve, run and motion
// work, until they land.
#pragma once

#include <cstdint>

#include "game/player/Player.h"
#include "src/serial/Math.h"

// ---- the brain: the player's serve gauge, serve motion, serve target, run
// record and swing animation, until the serve, run and motion work lands.
// One value for every player; tests set them ----
struct pendingPlayerWork {
    static inline float add_serve_power = 0.0f;
    static inline float last_serve_frame = 0.0f;
    static inline float serve_target_step = 0.0f;
    static inline long run_kind = -1;
    static inline bool swing_anim = false;
    static inline float swing_anim_frame = 0.0f;
    static inline float impact_frame = 0.0f;
    static inline float release_frame = 0.0f;
    static inline long run_dir = 0;
    static inline float serve_release_frame = 0.0f;
    static inline bool motion_end_set = false;
    static inline _sSerial::_sVector3d motion_end{};

    // The serve power the gauge adds before the hit (getAddServePower).
    static float addServePower(const player&) { return add_serve_power; }
    // Frames the serve motion has left until the hit (getLastServeFrame).
    static float lastServeFrame(const player&) { return last_serve_frame; }
    // The serve target after one frame with the lever (execTargetMove_Serve).
    static _sSerial::_sVector3d targetMoveServe(const player& p, const _sSerial::_sVector3d& lever) {
        return p.vTarget + lever * serve_target_step;
    }
    // Kind byte of the current run record while the current animation buffer
    // runs or stands; -1 without one.
    static long runKind(const player&) { return run_kind; }
    // Direction number of the current run record.
    static long runDir(const player&) { return run_dir; }
    // The release frame of the player's current serve table entry.
    static float serveReleaseFrame(const player&) { return serve_release_frame; }
    // The position kept for the end of the current motion; the position
    // itself while root motion has not landed.
    static _sSerial::_sVector3d motionEndPos(const player& p) { return motion_end_set ? motion_end : p.vPos; }
    // The swing animation's frame; false while there is none.
    static bool swingAnimFrame(const player&, float& frame) {
        frame = swing_anim_frame;
        return swing_anim;
    }
    // The swing record's flag word, impact frame and release frame.
    static uint32_t swingFlags(const tnsSwingData& s) { return s.ulFlag; }
    static float impactFrame(const tnsSwingData&) { return impact_frame; }
    static float releaseFrame(const tnsSwingData&) { return release_frame; }
    // The neutral shot target of the current swing (setTarget_swing_x and
    // setTarget_swing_z): the target as it stands until the shot target
    // lands.
    static float targetSwingX(const player& p) { return p.vTarget.x; }
    static float targetSwingZ(const player& p) { return p.vTarget.z; }
    static void reset() {
        add_serve_power = last_serve_frame = serve_target_step = 0.0f;
        run_kind = -1;
        swing_anim = false;
        swing_anim_frame = impact_frame = release_frame = 0.0f;
        run_dir = 0;
        serve_release_frame = 0.0f;
        motion_end_set = false;
        motion_end = {};
    }
};
// ---- end of the brain's block ----

// ---- the brain's one call of the player's swing search: the least search
// of the match update takes no flags and tells contact by its swing kind
// (2 a return); the real search takes the trial flags and sets 0x100 itself.
// Joined to the real search here, and only here ----
// The least search (game/match/PendingPlayerPlay.cpp), which the frame step
// plays until the real strokes join it.
void pendingLeastSearch(const player& p, tnsSwingSearch& out, _sSerial::_sVector3d& pos);

struct pendingSwingSearch {
    static constexpr uint32_t kCONTACT = 0x100;
    static void search(player& p, uint32_t& flags, tnsSwingSearch& out, _sSerial::_sVector3d& pos) {
        p.ulFlag = flags;
        pendingLeastSearch(p, out, pos);
        flags = (flags & ~kCONTACT) | (out.slSwing == 2 ? kCONTACT : 0u);
        p.ulFlag = flags;
    }
};
// ---- end of the swing search's block ----
