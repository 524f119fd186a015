// The player manager's tuning block: constant after construction except the
// two bounce factors, read by the players, the computer players and the
// ball. Header only, so that the ball (built before the players) reads it
// without the players' library.
#pragma once

#include <cstdint>

struct tnsPlayerTuning {
    float fAimRateX_across = 0.55f;
    float fAimRateX_along = 0.47f;
    float fAimRateZ_swing = 1.25f;
    float fAimRateX_auto = 1.0f;
    float fGrav_div = 0.97f;  // also the ball's speed-mode direction factor
    float fMotion_speed = 1.0f;
    int32_t slShotMode = 4;
    uint8_t bAimBoost = 1;
    float fGrav_rate = 1.0f;   // the ball's gravity factor
    float fBall_scale = 1.0f;  // the ball's drag factor
    float fBound_per_y = -0.85f;
    float fBound_per_x = 0.88f;
    int32_t slLocus_mode = 0;  // the ball's bounce model
    float fAimRateX_rising = 1.0f;
    float fServe_speed_rate = 1.08f;
    float fHigh_a = 0.25f;  // the ball: flat-shot vy add
    float fServe_target_rate = 1.7f;
    float fServe_power_min = 0.3f;
    float fHigh_b = 0.05f;    // the ball: depth shaping vy
    float fMiss_rate = 0.9f;  // the ball: depth shaping z
    float fHigh_c = 0.11f;    // the ball: deep-shot vy
    float fHigh_d = 2.3f;     // the ball: deep-shot z
    float fHigh_e = 0.01f;    // the ball: volley vy
    float fRising_ball_speed = 3.0f;
    float fMiss_b = 1.2f;  // the ball: post-bounce miss
    float fDrop_pull_frame = 45.0f;
    float fServe_slice_rate = 1.0f;
    float fMiss_width = 2.5f;  // the ball: side miss
    float fFirst_power = 0.5f;
    float fAim_side_margin = 5.0f;
    float fLob_z = 75.0f;
    float fNet_a = 44.5f;  // the ball: lob apex cap
    float fHigh_f = 1.5f;  // the ball: slice spin add
    float fDrop_rate_x = 0.4f;
    float fServe_target_b = 5.0f;
    // No ground stroke meets the ball before its bounce.
    float fNoBounce_ball_speed = 0.0f;
    float fReplay_swing_dist = 15.0f;
    float fRunning_max_x = 35.0f;
    int32_t slHold_limit = 5;
    float fGrav_serve_a = 1.15f;  // the ball: serve type 1
    float fGrav_serve_b = 0.9f;   // the ball: serve type 4
    int32_t slServe_toss_frames = 5;
    int32_t slCmd_frame_dropvolley = 5;  // the ball: drop-volley vy divisor
    float fVy_a = 4.0f;                  // the ball: volley miss limit
    float fVy_b = 1.4f;                  // the ball: drop length
    float fVy_c = 1.3f;                  // the ball: drop vy
    int32_t slCmd_frame_anglevolley = 5;
    float fVy_d = 1.1f;  // the ball: angle x
    float fVy_e = 0.9f;  // the ball: angle z
    float fVy_f = 1.13f;  // the ball: angle vy
    int32_t slCmd_frame_cordball = 5;
    float fCommand_a = 0.1f;  // the ball: cord-ball miss limit
    float fCommand_b = 0.8f;  // the ball: cord-ball timing limit
    uint8_t bRolling_always = 0;
    uint8_t bRunning_always = 0;
    float fMove_a = 0.9f;
    float fMove_b = 0.95f;
    float fHigh_g = 35.0f;  // the ball: over-hit threshold
    float fServe_slice_x = 3.0f;
    float fVy_g = 0.1f;  // the ball: late-rally lowering
};
