// CAudience2DManager: the stadium crowd as flat billboards. Each block model
// holds its billboard groups in three pre-turned variants; make() picks one
// per group for the camera of that moment and rewrites the block's index
// buffer so only that variant draws. The crowd's look is a texture swap:
// the first three textured render states of a block are crowd groups 0-2,
// each stepping through a ready table, then a looping table, at one of
// three speeds. The cheers play crowd sounds around the court and choose
// those speeds. The crowd loader fills the model members; nothing here is
// owned. Game thread only.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sCamera;

namespace KScene {
class SceneDatabase;
class SceneObj;
}  // namespace KScene

// One billboard group of a block model, as its appendix file gives it.
struct CAudience2DAppendix {
    // Vertices of one variant (4 a quad).
    uint32_t vertexCount;
    // First vertex of variant 0 in the lower half, of variant 1 in the upper.
    uint32_t firstVertex01;
    // First vertex of variant 2 in the lower half.
    uint32_t firstVertex2;
    // The group's facing direction; y is not used.
    float facing[3];
    uint32_t unused;
};

class CAudience2DManager {
public:
    static constexpr int kBLOCKS = 6;
    static constexpr int kGROUPS = 3;
    static constexpr int kRECORDS = 150;
    static constexpr int kANIM_FRAMES = 21;
    static constexpr uint32_t kLEVEL_NONE = 0xFFFFFFFFu;
    static constexpr uint8_t kHIDDEN = 0xFF;
    // Vertex numbers from here on are written as 0; the copy covers at most
    // this many vertices.
    static constexpr uint32_t kMAX_VERTEX = 43688;
    static constexpr uint32_t kMAX_INDICES = 65532;
    static constexpr uint32_t kWORK_INDICES = 65534;

    enum Phase : int32_t { PHASE_READY = 0, PHASE_LOOP = 1, PHASE_STOPPING = 2, PHASE_STOPPED = 3 };
    enum Speed : int32_t { SPEED_STILL = 0, SPEED_SLOW = 1, SPEED_NORMAL = 2, SPEED_FAST = 3 };

    CAudience2DManager();
    virtual ~CAudience2DManager() = default;
    CAudience2DManager(const CAudience2DManager&) = default;
    CAudience2DManager& operator=(const CAudience2DManager&) = default;

    void init();
    void finish();
    // level: kLEVEL_NONE no crowd (nothing rebuilt), 0 every block, 1-6 a
    // number of blocks (adjusted by stage when drawn).
    void make(bool resetVariants, unsigned long level);
    void exec();
    void draw();
    void setTextureAnimEnding();
    void stopTextureAnimEnding();

    // ---- cheers ----
    void initKansei();
    void playKansei(long kind);
    void setKansei_span();
    // The highest emotion level of the players on court in use; 0 for none.
    static int32_t calcEmotion_level();
    void stopKansei();
    void execKansei();
    void setTextureAnim();

    // Table lengths; 0 for speed 0 or any other value.
    static int32_t getTextureAnimReady(int32_t group, int32_t speed);
    static int32_t getTextureAnimLoop(int32_t group, int32_t speed);
    // The table entry at counter for the group's current speed; 0 for speed
    // 0 or a group above 2.
    int32_t getTextureAnimReadyReferenceID(int32_t group, int32_t counter) const;
    int32_t getTextureAnimLoopReferenceID(int32_t group, int32_t counter) const;

    void attachBillbordVertexDeclaration_Calc();
    void attachBillbordVertexDeclaration_Exec(bool resetVariants);
    void attachBillbordTextureAnim();

    // The variant a group facing (x, z) shows to a camera at angle c
    // (degrees): 0, 1, 2 or kHIDDEN.
    static uint8_t variantFor(float facingX, float facingZ, float cameraDegrees);
    // The camera's horizontal angle in degrees from eye - target.
    static float cameraDegrees(const _sSerial::_sVector3d& eye, const _sSerial::_sVector3d& target);
    // A block's indices into work (kWORK_INDICES entries); the count written.
    static uint32_t buildIndices(const CAudience2DAppendix* records, uint32_t count, uint8_t* variants,
                                 bool resetVariants, uint16_t* work);
    // The ending animation's speed: fast when wide, or off the arcade
    // singles game on any card but the 7800-class one.
    static int32_t endingSpeed(bool wide, long gameKind, bool card7800);
    // A cheer's place on the circle about the court centre from its two
    // draws (r16 the low half of a 32-bit draw, f in [0, 1]).
    static _sSerial::_sVector3d kanseiPlace(int32_t side, uint32_t r16, float f);
    // The stage's draw level for level.
    static uint32_t stageLevel(long stage, uint32_t level);

    // ---- cheers ----
    int32_t cheerTimer;
    int32_t shoutTimer;
    int32_t cheerFrame;
    int32_t cheerVariant;
    int32_t cheerSide;
    int32_t emotionLevel;
    int32_t cheerKind;
    // ---- the crowd ----
    KScene::SceneDatabase* blockDatabases[kBLOCKS];
    KScene::SceneDatabase* animDatabase;
    uint8_t animRunning;
    uint8_t animStopping;
    int32_t groupPhase[kGROUPS];
    int32_t groupSpeed[kGROUPS];
    int32_t groupCounter[kGROUPS];
    int32_t groupFrame[kGROUPS];
    int32_t groupReadyLength[kGROUPS];
    int32_t groupLoopLength[kGROUPS];
    uint32_t blockCount;
    _sCamera* viewCamera;
    KScene::SceneObj* blockObjects[kBLOCKS];
    uint32_t crowdLevel;
    KScene::SceneObj* standObject;
    CAudience2DAppendix appendix[kBLOCKS][kRECORDS];
    uint32_t appendixCount[kBLOCKS];
    uint8_t billboardVariant[kBLOCKS][kRECORDS];

private:
    void clearGroups();
    void setGroupSpeed(int32_t group, int32_t speed);
    void windDown();
};
