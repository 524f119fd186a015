// The camera director: the one object that decides how the game is seen.
// A screen writes the mode word (slMode) and calls reset, which runs the
// mode's set-up; every frame tennis::procCamera runs procMain, the mode's
// routine and then the projection of view 1 (and of view 2 while the screen
// is split). The sound and the HUD read view 1's eye and target (vecPos,
// vecTar), so the mode routines keep them equal to what view 1 shows.
//
// The virtual operations keep their declaration order: it is the order of
// the table that every call goes through.
#pragma once

#include <cstdint>

#include "src/scene/Camera.h"
#include "src/serial/Math.h"

namespace KScene {
class CameraPhysics;
class SceneAnim;
}  // namespace KScene

// The mode numbers of the director.
class camera_enum {
public:
    enum {
        kMODE_NORMAL = 0,
        kMODE_GAME = 1,
        kMODE_GAME2 = 2,
        kMODE_GAME_ALT = 3,
        kMODE_ENTRANCE = 4,
        kMODE_READY = 5,
        kMODE_REPLAY = 6,
        kMODE_WINLOSE = 7,
        kMODE_CHANGEEND = 8,
        kMODE_MATCH = 9,
        kMODE_STATS = 10,
        kMODE_CONTINUE = 11,
        kMODE_CONTINUE_DECIDED = 12,
        kMODE_GAMEOVER = 13,
        kMODE_ENDING = 14,
        kMODE_HOWTOPLAY = 15,
        kMODE_PLAYERINTRO = 16,
        kMODE_DEBUG = 17,
        kMODE_VK = 18,
        kMODE_DEBUG2 = 19,
        kMODE_NONE = 20,
    };
};

class camera : public camera_enum {
public:
    using V3 = _sSerial::_sVector3d;

    static const float kCAMERA_NEAR;
    static const float kCAMERA_NEAR_FOR_ZOOM;
    static const float kCAMERA_FAR;
    static const float kCAMERA_PERS;
    static const float kCAMERA_LENGTH;
    // Pass budget of the in-play fit loop (a count, not a distance).
    static const int32_t kCAM_INSIGHT_LIMIT;
    static const float kCAM_POS_UNDER_LIMIT;

    static const V3 vecGameDir;
    static const V3 vecGameTar;
    static const V3 vecGamePos;
    static const V3 vecGameUpVec;
    // The court box of the framing points (x and z used).
    static const V3 vOut_;

    camera();
    camera(float near, float far, float fov);
    camera(const camera&) = delete;
    camera& operator=(const camera&) = delete;

    virtual ~camera();
    virtual _sCamera* getCamera() { return pCamera; }
    virtual void procMain();
    virtual void reset();
    // The debug orbit's eye around pCamera's target.
    virtual void calcParameter();
    virtual void setupCamera_for_calc(_sCamera* cam);
    virtual void setupCamera(_sCamera* cam);
    virtual void KeyAction();
    // The debug free camera's input: buttons of port 1 and the mouse; the
    // pads on port 1 (with heading) and on port 2.
    virtual void DXPCAction();
    virtual void XBOXAction();
    virtual void PXAction();
    virtual void DOLPHINAction();
    virtual _sCamera* getCamera2() { return pCamera2; }
    virtual void setupCamera2(_sCamera* cam);

    void camera_init(float near, float far, float fov);

    void setScreenCenter(float x, float y);
    void setNear_far_for_zoom() {
        fNear = kCAMERA_NEAR_FOR_ZOOM;
        fFar = kCAMERA_FAR;
    }
    void setNear_far_default() {
        fNear = kCAMERA_NEAR;
        fFar = kCAMERA_FAR;
    }
    void setSplit_screen();
    void resetSplit_screen();
    uint8_t isSplit_screen() const { return bSplit_screen; }
    int32_t getTar_pl() const { return slTar_pl; }
    int32_t getTar_pl2() const { return slTar_pl2; }
    // Field of view (radians, at most 50 degrees) that shows a half-height h
    // around the target, and the half-height a field of view shows.
    float rad2fov(float h) const;
    float fov2rad(float fov) const;

    // The replay type (0 to 6) of the replay coming next; replay::start
    // hands it over before the replay screen selects mode 6.
    void setReplayType(int type) { slReplay_type = type; }
    // The scene's depth of field back to its defaults.
    void resetDofParam();

    // ---- mode routines ----
    void initNormal();
    void normal();
    // The top-down view of the entrance; the mode word stays.
    void setLook_down();
    // The court drift again (no mode selects it), and the orbit around a
    // player (neither).
    void initPlayerintro() { initHowtoplay(); }
    void playerintro() { howtoplay(); }
    void initEnding();
    void ending() { calc_ending(); }
    void calc_ending();
    // The animation camera: finished without an animation or at its last
    // frame; frames 0.0 without one.
    bool isVreelFinished() const;
    float getVreelFrame() const;
    float getLastFrame() const;
    void setVreelSpeed(float speed) { fVreel_speed = speed; }
    void initGameRoutine();
    void gameRoutine();
    // The goal of one in-play frame: eye E and target T after the fit loop;
    // the loop's adjustments in *passes and the framing points (players on
    // court and the ball) in points when they are asked for.
    void calcGameGoal(V3& E, V3& T, int32_t* passes, V3* points = nullptr);
    // Its steps: the sideways pan by the box's horizontal overshoot; the
    // dolly and slide by the free room above and below the box; the fit
    // loop over the framing points (its adjustments returned); the blend of
    // view 1 toward the goal.
    void gamePan(V3& E, V3& T, float minX, float maxX) const;
    void gameRoom(V3& E, V3& T, float minY, float maxY) const;
    int32_t gameFit(V3& E, V3& T, V3* points, float side);
    void gameBlend(const V3& E, const V3& T);
    // Framing points (players on court, then the ball) and their screen box.
    void player_scr_limit(_sCamera* cam, V3* points, float side);
    void player_scr_in_all(_sCamera* cam, V3* points, float side, float* minX, float* minY, float* maxX,
                           float* maxY);
    // Players on court, as the root counts them (0 without a root).
    static int32_t framingPlayers();

    // The other modes' routines: the alternate in-play camera
    // (CameraAlt.cpp), the animation, continue, how-to-play and fixed
    // cameras (CameraModes.cpp).
    void initGameRoutineAlt();
    void gameRoutineAlt();
    void initVreel(int32_t entry);
    void vreel();
    void initContinue_cam(int32_t entry);
    void continue_cam();
    void initHowtoplay();
    void howtoplay();
    void initVk();
    void vk();
    // ---- the ready and match shots (CameraReady.cpp) ----
    // A player's face from a stage position in front of it, zooming in.
    void initReady();
    void ready();
    // The match winner's face in slow motion.
    void initMatch();
    void match();

    // ---- the win and lose cameras (CameraWinlose.cpp) ----
    void initWinlose();
    void winlose();
    // One view (engine camera, spring camera, eye, target, field of view in
    // degrees) on the face of the player in the slot.
    void initWinloseBaseSingles(_sCamera* cam, long slot, KScene::CameraPhysics* physics, V3& eye, V3& target,
                                float& fov);
    // View 1 on the last hitter and the partner, together or one of them.
    void initWinloseBaseDoubles();
    void winloseSingles(float& fov, long slot, V3& target, KScene::CameraPhysics* physics);
    void winloseDoubles();
    // The three branches of initWinlose by themselves.
    void initWinloseSplit();
    void initWinloseSingles();
    void initWinloseDoubles();
    // slShot of the doubles view: bit 0 frames both partners, bit 8 is set
    // once its one switch is made.
    static constexpr int32_t kWINLOSE_BOTH = 0x1;
    static constexpr int32_t kWINLOSE_SWITCHED = 0x100;

    // ---- the replay camera (CameraReplay.cpp) ----
    // Shot kinds (slShot) of the replay.
    enum {
        kSHOT_CHAR_A = 0,
        kSHOT_CHAR_B = 1,
        kSHOT_LINE_A = 2,
        kSHOT_BALL = 4,
        kSHOT_CHAR_TO_BALL = 5,
        kSHOT_CHAR_TO_BOUND_POS_A = 6,
        kSHOT_CHAR_TO_BOUND_POS_B = 7,
    };
    // Followed subjects of a replay shot besides the player slots.
    static constexpr int32_t kTAR_BALL = -1;
    static constexpr int32_t kTAR_BOUND = -2;
    void initReplay();
    void replay();
    // Whether a camera at eye sees the subject: the subject's facing
    // condition by side (0 in front, 1 behind, 2 near the facing axis, any
    // other value none; no facing, no condition), then three sight lines
    // halfWidth apart, clear of the court and of a sphere of 10.0 around
    // each official on court. A subject at the eye is not seen.
    static bool testCamera(const V3& eye, const V3& subject, float halfWidth, const V3* facing, float limit,
                           int side);

    // The replay shots' set-ups (CameraReplayShots.cpp).
    void initReplayCharA();
    void initReplayCharB();
    void initReplayCharToBoundPosA();
    void initReplayCharToBoundPosASub();
    void initReplayCharToBoundPosB();
    void initReplayCharToBall();
    void initReplayBall();
    void initReplayLineA();

    // ---- fields, in declaration order ----
    _sCamera* pCamera = nullptr;
    _sCamera* pCalcCamera = nullptr;
    float fNear = 0.0f;
    float fFar = 0.0f;
    float fYaw = 0.0f;
    float fPitch = 0.0f;
    float fLength = 0.0f;
    int32_t slMode = 0;
    int32_t slMode_save = 0;
    V3 vecTar{};
    V3 vecPos{};
    float fFov = 0.0f;
    float fAspect = 0.0f;
    float fTilt = 0.0f;
    V3 vecAltDir{};
    float fAltDist = 0.0f;
    V3 vecAltAim{};
    V3 vecAltFollow{};
    V3 vecPlayPos{};
    float fPlayTilt = 0.0f;
    float fLift_far = 0.0f;
    float fPull_near = 0.0f;
    float fBall_serve_height = 0.0f;
    float fBall_min_height = 0.0f;
    float fRaise_far_serve = 0.0f;
    float fBall_lead = 0.0f;
    float fBall_lead_speed = 0.0f;
    float fPan_gain = 0.0f;
    float fRoom_bottom_weight = 0.0f;
    float fSlide_y_weight = 0.0f;
    float fSlide_gain = 0.0f;
    float fPan_window = 0.0f;
    float fLimit_top = 0.0f;
    float fLimit_bottom = 0.0f;
    float fRoom_top = 0.0f;
    float fRoom_bottom = 0.0f;
    float fLimit_side = 0.0f;
    float fClip_side = 0.0f;
    float fClip_top = 0.0f;
    float fClip_bottom = 0.0f;
    float fStep_up_angle = 0.0f;
    float fStep_up_length = 0.0f;
    float fStep_back_angle = 0.0f;
    float fStep_back_length = 0.0f;
    float fStep_side_angle = 0.0f;
    float fStep_side_length = 0.0f;
    float fBlend_in = 0.0f;
    float fBlend_out = 0.0f;
    _sCamera* pCamera2 = nullptr;
    V3 vecTar2{};
    V3 vecPos2{};
    float fFov2 = 0.0f;
    uint8_t bSplit_screen = 0;
    KScene::CameraPhysics* pPhysics2 = nullptr;
    V3 vecHoldPos[2] = {};
    V3 vecHoldVel[2] = {};
    int32_t slHoldTimer[2] = {};
    uint8_t bHoldSet[2] = {};
    int32_t slHoldSign[2] = {};
    float fHoldLimit[2] = {};
    uint32_t ulPlayFlags = 0;
    int32_t slTar_pl = 0;
    int32_t slTar_pl2 = 0;
    int32_t slEnding_angle = 0;
    int32_t slFrame = 0;
    uint8_t bAltFirst = 0;
    int32_t slReplay_type = -1;
    int32_t slShot = 0;
    int32_t slShot_frame = 0;
    int32_t slShot_end = 0;
    uint8_t bShot_side = 0;
    int32_t slShot_cut = 0;
    int32_t slShot_cut_max = 0;
    uint8_t bShot_follow = 0;
    int32_t slShot_switch = 0;
    int32_t slShot_pos_no = -1;
    float fReady_height = 0.0f;
    KScene::CameraPhysics* pPhysics = nullptr;
    KScene::SceneAnim* pSceneAnim = nullptr;
    int32_t slSceneAnim_no = -1;
    float fVreel_speed = 1.0f;

    // Bit of ulPlayFlags: the camera stands behind the other baseline.
    static constexpr uint32_t kPLAY_REVERSED = 0x1;

private:
    // The end of every shot's set-up (replay, ready, match, win and lose):
    // the eye at vecPos, the target goal T, the field-of-view goal, the depth
    // of field, the springs snapped onto their goals, fFov; the rotation
    // spring's constants unless stiffness is negative.
    void placeShot(const V3& T, float fovGoal, float dofStrength, float stiffness, float damping);
    // The stage camera search of the searched replay shots: list family
    // (camshot::kFAMILY_*), the facing limit and side; the near-official
    // flag.
    bool searchReplayPosition(int family, float limit, int side);
    // One of a fixed list drawn: the entry drawn, or the next one the stage
    // has; the eye stays where it was when the stage has none of them.
    void drawFixedPosition(const int32_t* numbers, int32_t n, uint32_t draw);

    void create();
    // Width over height of the window (half the width while split); 4/3
    // for a window without height.
    float windowAspect() const;
    // The base view direction for tilt t, along +z when reversed.
    static V3 baseDir(float t, bool reversed);
};
