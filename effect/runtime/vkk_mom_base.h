// The module base: every behaviour an effect applies to a leaf is a module,
// an object of a class derived from _vkkMomBase, made by the leaf from a
// module record through the module server. This unit holds the base with its
// calling protocol (which virtual operation runs on which tick relative to
// the module's window), its counters and helpers, the three status records
// through which a module sees its trunk, branch and leaf, and the free
// helpers modules share.
//
// A module reads its parameter block only through the bounded view here
// (Param, ParamList): a block, or a list item, that does not lie whole in
// the data block fails the module, which then skips every later operation.
#pragma once

#include <cstdint>

#include "effect/core/iz_chunk.h"
#include "effect/core/iz_matrix.h"
#include "effect/core/kf_vector.h"
#include "effect/core/vkd_records.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_base.h"

class VkkDataInst;
class VkkLightServer;
class VkkMomServer;
class HyObject3D;
class _vkkSprite;
class _vkkBranch;
class _vkkLeaf;
struct _vkkPrimitiveControl;
struct _vkkBranchChain;

struct _vkkTrunkStatus {
    IzMatrix coordMatrix;
    VkkDataInst* dataInst;
    VkkLightServer* lightServer;
    VkkMomServer* momServer;
    HyObject3D* coordObject;
    _vkkSprite* coordSprite;
    void (*messageCallBack)(unsigned long kind, float frame, long a, long b);
    float baseRate;
    float execRate;
    uint32_t spriteColorOn;
    HyColorReal color;
    uint32_t envMatrixMul;
    uint32_t debugMode;
    uint8_t envIndex;
    _vkkBranch** branches;
    uint32_t branchNum;
    _vkkBranchChain* chains;
    uint32_t xyClipOut;
    uint32_t zClipOut;
    float startWait;
    float frame;
    uint32_t messageIndex;
    uint32_t endLatch;
};

struct _vkkBranchStatus {
    IzMatrix matrix;
    float counter;
    int32_t repeatCount;
    uint32_t keepAttrFlag;
    uint32_t setAttrFlag;
    HyObject3D* coordObject;
    _vkkSprite* coordSprite;
    uint32_t quadCount;
    uint32_t quadCapacity;
    _vkkPrimitiveControl* quads;
    _vkkTrunkStatus* trunkStatus;
    VkkDataInst* dataInst;
    VkkBranchData branchData;
    _vkkBranch** trunkBranches;
    _vkkLeaf** leafLists;
    uint32_t spareWord;
    uint32_t ctrlFlags;
    float startWait;
    float* emitClock;
    uint32_t* emitDone;
    uint32_t leafControlNum;
    int32_t momlistLeafId;
    int32_t momlistId;
    uint8_t* modelIndex;
    uint8_t* textureIndex;
};

struct _vkkLeafStatus {
    static constexpr uint16_t kFLAG_COLOR_A = 0x1;
    static constexpr uint16_t kFLAG_COLOR_SET = 0x2;
    static constexpr uint16_t kFLAG_DETACHED = 0x4;
    static constexpr uint16_t kFLAG_LOCAL_TIME_RATE = 0x10;

    HyColorReal color;
    HyColorReal subColor;
    HyObject3D* object;
    uint32_t workWord;
    _vkkSprite* sprite;
    uint32_t objectType;
    void* resource;
    void* texture;
    uint32_t textureSurface;
    float uvRect[4];
    int32_t motionId;
    float localTimeRate;
    uint16_t emitCount;
    uint16_t emitIndex;
    uint16_t flags;
    VkkLeafData leafControl;

    // Type 4: the texture behind the sprite; type 8: `texture`; else null.
    void* GetTexturePtr() const;
};

class _vkkMomBase : public _vkkBase {
public:
    // Calling-state bits.
    static constexpr uint32_t kCALL_EXEC_1ST = 0x1;
    static constexpr uint32_t kCALL_DRAW_1ST = 0x2;
    static constexpr uint32_t kCALL_EXEC_FINISHED = 0x4;
    static constexpr uint32_t kCALL_DRAW_FINISHED = 0x8;
    static constexpr uint32_t kCALL_IN_WINDOW = 0x10;
    static constexpr uint32_t kCALL_SEND_PARAM = 0x20;
    static constexpr uint32_t kCALL_DRAWS = 0x40;

    // Module record flags.
    static constexpr uint32_t kMOM_KEEP_CALLING = 0x1;
    static constexpr uint32_t kMOM_KEEP_AFFECTION = 0x2;
    static constexpr uint32_t kMOM_TRUNK_TIME = 0x4;
    static constexpr uint32_t kMOM_DEBUG = 0x8;

    enum _GT_COUNTER { GT_MY = 0, GT_BRANCH = 1, GT_LEAF = 2, GT_MOM = 3 };
    enum _COLOR_BLEND_MODE { COLOR_MUL = 0, COLOR_ADD = 1, COLOR_SUB = 2 };
    enum _TRANS_VEC_TYPE { TRANS_MUL = 0, TRANS_ADD = 1, TRANS_SET = 2, TRANS_CAMERA_ADD = 3, TRANS_CAMERA_SET = 4 };

    // Takes the record, the leaf control and the parameter block from the
    // data instance's cursor; without a current module record the module is
    // failed.
    _vkkMomBase(_vkkTrunkStatus* trunkStatus, _vkkBranchStatus* branchStatus, _vkkLeafStatus* leafStatus);

    virtual void initializeState(float t);
    virtual void ExecCalling1st(IzMatrix*, float) {}
    virtual void ExecCallingNow(IzMatrix*, float) {}
    virtual void ExecCallingFinished(IzMatrix*, float) {}
    virtual void ExecCallingAfter(IzMatrix*, float) {}
    virtual void Exec(IzMatrix*, float) {}
    virtual void DrawCalling1st(IzMatrix*, float) {}
    virtual void DrawCallingNow(IzMatrix*, float) {}
    virtual void DrawCallingFinished(IzMatrix*, float) {}
    virtual void DrawCallingAfter(IzMatrix*, float) {}
    virtual void Draw(IzMatrix*, float) {}
    virtual void ControlCallback(long, long) {}
    virtual void SetExternControlParam(unsigned long, float) {}
    virtual void ClearExternControlParam() {}

    // The calling protocol; a failed module is never called.
    void _serverExec(IzMatrix* m, float rate);
    void _serverDraw(IzMatrix* m, float rate);
    int _isInCallingTime();
    // The module's time rate this tick: the trunk's step, times the leaf's
    // local rate while that is on; the trunk's base step for a module timed
    // relative to the trunk. It is also the rate the protocol calls get.
    float _calcTimeRate() const;
    // After the post-exec call: time += the rate.
    void _advanceTime() { time += _calcTimeRate(); }
    void _setMomentumControlId(long controlId, long a, long b);
    int _isKeepAffection() const;

    float GetMyCounter() const;
    float GetBranchCounter() const;
    float GetLeafGTCounter() const;
    float GetMomGTCounter() const;
    // Selectors outside 0 to 3 answer 0.
    float GetGTCounter(int selector) const;

    void DetachCoordinate();
    void SetLocalTimeRate(float r);
    void ResetLocalTimeRate();
    void SetSendParam() { callState |= kCALL_SEND_PARAM; }
    int IsSendParam() const { return (callState & kCALL_SEND_PARAM) != 0 ? 1 : 0; }
    int IsDebug() const;

    // Per channel; base null means out. Modes other than 0 to 2 leave out.
    static void SetColor(HyColorReal* out, int mode, const HyColorReal* src, const HyColorReal* base = nullptr);
    // Moves m by v as the type says (the environment's current camera for
    // types 3 and 4); the last argument is not used.
    static void CalcTranslateVectorMain(IzMatrix* m, int type, const KfVector* v, long extra);
    static void CalcTranslateVectorDraw(IzMatrix*, int, const KfVector*, long) {}

    // The parameter block as record P; null, and the module failed, when it
    // does not lie whole in the data block.
    template <class P>
    const P* Param() {
        const IzRecord<P> p = VkkGetMomParam<P>(momParam);
        if (!p) SetFailed();
        return p.get();
    }
    template <class P>
    IzRecord<P> ParamRecord() {
        const IzRecord<P> p = VkkGetMomParam<P>(momParam);
        if (!p) SetFailed();
        return p;
    }
    // Item n of a list of count entries at entries inside owner (a parameter
    // block, or an item of another list): null for n at or past count; null
    // and the module failed when an entry or the item does not lie whole in
    // the block.
    template <class S, class R>
    const S* ParamListItem(const IzRecord<R>& owner, uint32_t count, uint32_t entries, uint32_t n) {
        if (n >= count) return nullptr;
        const IzRecord<S> item = VkkGetListItem<S>(owner, count, entries, n);
        if (!item) SetFailed();
        return item.get();
    }
    template <class S, class R>
    IzRecord<S> ParamListRecord(const IzRecord<R>& owner, uint32_t count, uint32_t entries, uint32_t n) {
        if (n >= count) return {};
        const IzRecord<S> item = VkkGetListItem<S>(owner, count, entries, n);
        if (!item) SetFailed();
        return item;
    }

    VkkDataInst* dataInst;
    VkkMomData momParam;
    VkkLeafData leafControl;
    uint32_t callState = 0;
    float time = 0.0f;
    _vkkMomBase* next = nullptr;
    _vkkTrunkStatus* trunkStatus;
    _vkkBranchStatus* branchStatus;
    _vkkLeafStatus* leafStatus;
    // The parameter reference of the record (0 for none).
    uint32_t param = 0;

private:
    uint32_t recordFlags() const { return momParam ? momParam->flags : 0; }
};

// ---- free helpers ----------------------------------------------------------------------------------

float _vkkSinValue(uint32_t period, int32_t phase, float amplitude, float offset, float time);

// The 256-entry table: entry i mod 256, or that over 256.
int _vkkGetEasyRndInteger(uint32_t i);
float _vkkGetEasyRndFloat(uint32_t i);
// Each with its own running index, incremented before the read: the first
// answer is entry 1.
int _vkkGetEasyRndIntegerAuto();
float _vkkGetEasyRndFloatAuto();

enum _VKK_CLAMP { VKK_CLAMP_NONE = 0, VKK_CLAMP_CLAMP = 1, VKK_CLAMP_WRAP = 2 };
float _vkkClampF32(float v, float min, float max, int mode);

void _vkkColorRealClip(HyColorReal* c);
void _vkkColorRealClipUnderZero(HyColorReal* c);

void _vkkVectorToRotation(IzRotation* rot, float x, float y, float z);

class IzInterpolationKBSpline;
// The debug view of a spline over its first t time units in matrix m, n
// segments: draws nothing.
inline void _vkkDebugDrawKBSpline(const IzInterpolationKBSpline*, float, const IzMatrix*, int, uint32_t = 0xFFFFFFFFu) {}

// u := w / width x aspect x, v := h / height x aspect y, from the first image
// of the texture's database; nothing is written without one.
void _vkkGetFrameBufferUVParam(const HyTexture* texture, float* u, float* v, float w, float h);

void _vkkGetNodeWorldPos(HyObject3D* object, int node, KfVector* out);
