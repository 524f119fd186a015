// courtOfficial: one person around the court (chair and net umpire, line
// umpires, ball persons). It owns an animated model and its motion player,
// follows each point through a small mode machine driven by the ball and the
// officials' manager, turns its head toward the ball, plans where a ball
// person catches the ball, and reads its places from the default-position
// table. The six kinds derive from it and add no fields. Game thread only.
//
// The replay copies officials by assignment into plain courtOfficial
// objects: a copy shares the model, the motion player and the nodes and
// never releases them; only the official that attach created does.
#pragma once

#include <cstdint>

#include "game/court/OfficialTables.h"
#include "src/scene/Random.h"
#include "src/serial/Math.h"

class _sSceneNode;
class ma_motion;
struct tnsBallLocus;
class ball;

// Every field the officials' code reads and writes; plain and copyable.
struct courtOfficialState {
    courtOfficialState() : random(5489) { random.init_genrand(0); }

    int32_t kind = 0;
    int32_t id = 0;
    int32_t number = 0;
    int32_t endSide = 0;
    int32_t lateralSide = 0;
    int32_t parts = 0;
    _sSerial::_sVector3d targetPos{};
    _sSerial::_sVector3d facePos{};
    _sRandomObject random;
    int32_t timer = 0;
    int32_t action = 0;
    int32_t nextAction = 0;
    ma_motion* motion = nullptr;
    _sSceneNode* rootNode = nullptr;
    _sSceneNode* handNode = nullptr;
    _sSceneNode* neckNode = nullptr;
    _sSceneNode* spineNode = nullptr;
    _sSceneNode* ballNode = nullptr;
    int32_t headMode = 0;
    _sSerial::_sVector3d lookTarget{};
    _sSerial::_sVector3d watchPos{};
    float headYaw = 0.0f;
    float headPitch = 0.0f;
    float headYawStep = 0.0f;
    float headPitchStep = 0.0f;
    int32_t ballLookAhead = 0;
    float headMaxStep = 0.0f;
    _sSerial::_sMatrix34 savedNeckMatrix = _sSerial::_sMatrix34::unit;
    int32_t call = 0;
    int32_t signalDelay = 0;
    int32_t signalHold = 0;
    bool signalMirror = false;
    bool avoidLeft = false;
    _sSerial::_sVector3d chasePos{};
    int32_t chaseFrame = 0;
    bool carryBall = false;
    int32_t catchKind = 0;
    int32_t holdBall = 0;
    int32_t mode = 0;
    int32_t modeFrame = 0;
    int32_t modeTimer = 0;
};

class courtOfficial : public courtOfficialState {
public:
    enum Kind { kCHAIR, kNET, kLINE_BACK, kLINE_SIDE, kBALL_BACK, kBALL_SIDE, kKINDS };
    enum Mode { kBEFORE_SERVE, kSTART_SERVE, kSERVE, kFAULT, kRALLY, kPOINT, kAFTER_POINT };
    static constexpr float kHEAD_MAX_STEP = 0.05236f;  // 3 degrees a frame
    static constexpr float kCATCH_HEIGHT = 2.0f;
    static constexpr float kCATCH_X = 84.85f;
    static constexpr float kCATCH_Z = 148.85f;
    static const _sSerial::_sVector3d kHAND_POINT;

    courtOfficial() = default;
    // A copy shares what the original owns and releases none of it.
    courtOfficial(const courtOfficial& o) : courtOfficialState(o) {}
    courtOfficial& operator=(const courtOfficial& o) {
        courtOfficialState::operator=(o);
        return *this;
    }
    virtual ~courtOfficial();

    virtual void setPosition() {}
    virtual void initDetail() {}
    virtual void setStatusPoint() {}
    virtual void switchRally() {}
    virtual void execJudgeServe() {}
    virtual void execJudge() {}
    virtual void execSignal() {}
    virtual void execPersonal() {}
    virtual void execMove() {}

    // Replaces what the slot holds by a new official of kind (0..5; any
    // other kind leaves the slot empty).
    static void attach(courtOfficial*& slot, long kind, long id, long number);
    static void detach(courtOfficial*& slot);

    void init();
    void finish() { finishMotion(); }
    void initMotion();
    void finishMotion();
    long getAnimNum() const { return kind <= kLINE_SIDE ? umpire::kCOUNT : ballperson::kCOUNT; }
    void initPerPoint();
    void exec();
    void execMotion();
    void draw();
    void execMode();
    void changeMode(long next);
    void setPositions();
    void addPart(long n) { parts |= 1 << n; }
    ma_motion* getMotion() { return motion; }
    _sSerial::_sVector3d getPos() const;
    bool ownsModel() const { return owner_; }

    // Default places.
    long getDefaultIndex(bool alternative) const;
    long getDefaultIndex(long lateral, long end) const;
    _sSerial::_sVector3d getDefaultPosition(bool alternative, bool ending) const;
    float getDefaultRotation(bool alternative, bool ending) const;
    bool isShadowPosition(bool alternative, bool ending) const;
    // The model of a database's skeleton names: letter M, N or L for
    // umpires (0 for ball persons), shadow picks the "PLoff" variant; 0
    // when none fits.
    static long chooseSkeleton(const char* const* names, long count, char letter, bool shadow);

    // Head look and ball chase.
    static void callbackMotionIK(void* official);
    void execIK();
    void saveLocalMatrix();
    void restoreLocalMatrix();
    void initIKPerPoint() { resetHeadIK(); }
    void resetHeadIK();
    void execHeadIK();
    bool desideBallChasePos();
    void chechBallChasePos();
    bool isBallCatchable(bool turn);
    void setAutoRotation(bool away);
    bool isNearest(long motionEntry, float angleOffset) const;

    // The mode steps.
    void initBeforeServe() {}
    void execBeforeServe();
    void termBeforeServe() {}
    void initStartServe() {}
    void execStartServe();
    void termStartServe() {}
    void initServe() {}
    void execServe();
    void termServe() {}
    void initFault() {}
    void execFault();
    void termFault() {}
    void initRally() { switchRally(); }
    void execRally();
    void termRally() {}
    void initPoint() { modeTimer = static_cast<int32_t>(random.genrand_int32() % 60); }
    void execPoint();
    void termPoint() {}
    void initAfterPoint() {}
    void execAfterPoint() {}
    void termAfterPoint() {}

    // A head step clamped to the limit; below a thousandth of it, none.
    static float clampStep(float step, float limit);
    // Behind the baseline at the in-play camera's end, or at y -1 and below.
    static bool isHiddenAt(const _sSerial::_sVector3d& root, long cameraMode, float eyeZ);

private:
    void runInit(long m);
    void runTerm(long m);
    // Set by attach only: this official releases its model.
    bool owner_ = false;
};

// The six kinds: ChairUmpire.h, NetUmpire.h, LineUmpire.h, BallPerson.h.
