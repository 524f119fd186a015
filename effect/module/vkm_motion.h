// The modules that tie an effect to animation and to the game: the motion
// set (500) plays a list of motion infos on the leaf's 3D object, camera,
// screen or light; the coordinate detach (602) cuts a leaf loose from the
// coordinates it follows; the notices (603, 604, 606) send messages of kind
// 3 to the trunk's message callback when the followed object's motion, or a
// counter, passes authored points. Without a callback nothing is sent and
// every module advances as if it had been.
#pragma once

#include <memory>
#include <vector>

#include "effect/module/vkm_shared.h"

class HyCamera;
class HyLight;
class HyMotion;

struct _vkmMotionSetParam {
    static constexpr uint32_t kSize = 0x24;
    uint32_t order;
    int32_t repeats;
    uint32_t source;
    uint32_t blend;
    float blendLength;
    uint32_t infos;
    uint32_t notify;
    int32_t message1;
    int32_t message2;
};
struct _vkmMotionInfo {
    static constexpr uint32_t kSize = 0x2C;
    int32_t index;
    float speed;
    float start;
    float end;
    int32_t loops;
    int32_t variant;
    uint32_t sync;
    uint32_t syncLoops;
    float loopHold;
    float endHold;
    uint32_t restartFirst;
};
struct _vkmDetachParam {
    static constexpr uint32_t kSize = 0x08;
    float trigger;
    uint32_t sel;
};
struct _vkmNoticeParam {  // 603, 604
    static constexpr uint32_t kSize = 0x04;
    uint32_t table;
};
struct _vkmNoticeRecord {  // 603
    static constexpr uint32_t kSize = 0x0C;
    float frame;
    float value1;
    float value2;
};
struct _vkmNodeNoticeRecord {  // 604
    static constexpr uint32_t kSize = 0x2C;
    float frame;
    int32_t node;
    float translation[3];
    float rotation[3];  // degrees
    float scale[3];
};
struct _vkmFrameNoticeParam {  // 606
    static constexpr uint32_t kSize = 0x08;
    int32_t repeats;
    uint32_t table;
};
struct _vkmFrameNoticeRecord {
    static constexpr uint32_t kSize = 0x10;
    float interval;
    float value1;
    float value2;
    uint32_t sel;
};

// A screen the motion set makes for itself.
struct _vkmMotionScreen {
    float frame = 0.0f;
};

// Message kind 3 to the trunk's callback, when one is installed.
void VkmSendNotice(const _vkkMomBase& m, float frame, long a, long b);

class _vkmMotionSet : public _vkmMomBase, public VkmFactory<_vkmMotionSet, 500> {
public:
    // Own status bits.
    static constexpr uint32_t kCALLED = 0x1;
    static constexpr uint32_t kBLENDING = 0x2;
    static constexpr uint32_t kOWNS = 0x4;
    static constexpr uint32_t kBACKWARDS = 0x8;

    _vkmMotionSet(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    ~_vkmMotionSet() override;
    void initializeState(float t) override;
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void ExecCallingAfter(IzMatrix*, float) override;
    void ControlCallback(long control, long value) override;

    uint32_t infoIndex = 0;
    uint32_t infoCount = 0;
    int32_t repeatsLeft = 0;
    _vkmMotionInfo info{};
    float frame = 0.0f;
    float loopStart = 0.0f;
    float end = 0.0f;
    float finalFrame = 0.0f;
    float speed = 0.0f;
    int32_t loopsLeft = 0;
    int32_t lightNumber = -1;
    float blendFactor = 0.0f;
    float blendRate = 0.0f;
    float loopHold = 0.0f;
    float endHold = 0.0f;
    // What the module drives, by the leaf's object type.
    HyCamera* camera = nullptr;
    _vkmMotionScreen* screen = nullptr;
    HyLight* light = nullptr;
    // The current motion resource (a HyMotion for a 3D object).
    void* motion = nullptr;

private:
    // advance: the order decides the index first.
    void _SetMotionInfo(bool advance);
    void _DetermineInfoNum();
    void _ReleaseObject();
    void apply(IzMatrix* m);
    // Slot of entry n of resource list `list`; -1 when there is none.
    int32_t resourceSlot(int list, int32_t n) const;

    _vkmMotionSetParam m_param{};
    IzRecord<_vkmGoalList> m_infos;
    VkkLeafData m_lists;
};

class _vkmDetachCoordinate : public _vkmMomBase, public VkmFactory<_vkmDetachCoordinate, 602> {
public:
    _vkmDetachCoordinate(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void Exec(IzMatrix*, float) override;

    uint32_t done = 0;

private:
    _vkmDetachParam m_param{};
};

// The followed object's motion frame against authored frames (603), with a
// node matrix for each (604).
class _vkmSimpleNoticeByMotion : public _vkmMomBase, public VkmFactory<_vkmSimpleNoticeByMotion, 603> {
public:
    _vkmSimpleNoticeByMotion(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool nodes = false);
    void ExecCallingNow(IzMatrix*, float) override;
    using VkmFactory<_vkmSimpleNoticeByMotion, 603>::SetUp;
    using VkmFactory<_vkmSimpleNoticeByMotion, 603>::GetId;

    float current = 0.0f;
    float previous = 0.0f;
    std::vector<uint32_t> fired;

protected:
    // Sends notice i; 604 with its node matrix.
    void _Callback(uint32_t i);

    std::vector<_vkmNoticeRecord> m_notices;
    std::vector<_vkmNodeNoticeRecord> m_nodeNotices;
    bool m_nodes;
};
class _vkmSimpleNoticeNMByMotion : public _vkmSimpleNoticeByMotion {
public:
    _vkmSimpleNoticeNMByMotion(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmSimpleNoticeByMotion(t, b, l, true) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmSimpleNoticeNMByMotion(t, b, l);
    }
    static unsigned long GetId() { return 604; }
};

class _vkmSimpleNoticeByFrame : public _vkmMomBase, public VkmFactory<_vkmSimpleNoticeByFrame, 606> {
public:
    _vkmSimpleNoticeByFrame(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;

    int32_t repeatsLeft = 0;
    uint32_t index = 0;
    float nextDue = 0.0f;
    float current = 0.0f;
    float previous = 0.0f;

private:
    std::vector<_vkmFrameNoticeRecord> m_notices;
};

// The translation of node `node` of the object converted into parent; 0,
// out untouched, without that node.
int GetNodeWorldPos(HyObject3D* object, IzMatrix* parent, long node, KfVector* out);
// With M that converted node matrix: M's translation plus M applied to
// offset as a direction.
int GetNodeWorldOffPos(HyObject3D* object, IzMatrix* parent, long node, KfVector* offset, KfVector* out);
