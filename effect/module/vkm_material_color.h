// The material colour modules (ids 200 to 206): each computes an RGBA
// colour and, on every tick it is applied, blends it into the leaf colour
// (which then marks the leaf as coloured) or into the second colour.
#pragma once

#include "effect/module/vkm_key_track.h"

struct _vkmColorNormalParam {  // 200
    static constexpr uint32_t kSize = 0x18;
    float color[4];
    uint32_t target;
    uint32_t blend;
};
struct _vkmColorSinParam {  // 201
    static constexpr uint32_t kSize = 0x34;
    float period;
    float bounds[8];  // per channel: crest A, trough B
    float phase;
    uint32_t sel;
    uint32_t target;
    uint32_t blend;
};
struct _vkmColorRandomNormalParam {  // 202
    static constexpr uint32_t kSize = 0x2C;
    float ranges[8];  // per channel: minimum, maximum
    int32_t mode;
    uint32_t target;
    uint32_t blend;
};
struct _vkmColorRandomSinParam {  // 203
    static constexpr uint32_t kSize = 0x60;
    float period[2];
    float ranges[16];  // per channel: A minimum, A maximum, B minimum, B maximum
    float phase[2];
    int32_t mode;
    uint32_t sel;
    uint32_t target;
    uint32_t blend;
};
struct _vkmColorGoalParam {  // 204
    static constexpr uint32_t kSize = 0x1C;
    uint32_t lists[4];
    uint32_t sel;
    uint32_t target;
    uint32_t blend;
};
struct _vkmColorRandomGoalParam {  // 205
    static constexpr uint32_t kSize = 0x20;
    uint32_t lists[4];
    int32_t mode;
    uint32_t sel;
    uint32_t target;
    uint32_t blend;
};
struct _vkmColorCamDistParam {  // 206
    static constexpr uint32_t kSize = 0x0C;
    uint32_t target;
    uint32_t blend;
    uint32_t list;
};
struct _vkmColorDistanceKey {
    static constexpr uint32_t kSize = 0x14;
    float distance;
    float color[4];
};

VKM_RECORD_LAYOUT(_vkmColorNormalParam, blend, 0x14);
VKM_RECORD_LAYOUT(_vkmColorSinParam, blend, 0x30);
VKM_RECORD_LAYOUT(_vkmColorRandomNormalParam, blend, 0x28);
VKM_RECORD_LAYOUT(_vkmColorRandomSinParam, blend, 0x5C);
VKM_RECORD_LAYOUT(_vkmColorGoalParam, blend, 0x18);
VKM_RECORD_LAYOUT(_vkmColorRandomGoalParam, blend, 0x1C);
VKM_RECORD_LAYOUT(_vkmColorCamDistParam, list, 0x08);
VKM_RECORD_LAYOUT(_vkmColorDistanceKey, color, 0x04);

// The colour, where it goes and how it blends; applied by Exec while the
// started bit is set.
class _vkmMaterialColorBase : public _vkmMomBase {
public:
    using _vkmMomBase::_vkmMomBase;
    void Exec(IzMatrix*, float) override;

    HyColorReal color = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t target = 0;
    uint32_t blend = 0;

protected:
    template <class P>
    const P* Block() {
        const P* p = IsFailed() ? nullptr : Param<P>();
        if (p != nullptr) {
            target = p->target;
            blend = p->blend;
        }
        return p;
    }
};

class _vkmMaterialColorNormal : public _vkmMaterialColorBase, public VkmFactory<_vkmMaterialColorNormal, 200> {
public:
    _vkmMaterialColorNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;

private:
    const _vkmColorNormalParam* m_param = nullptr;
};

// One sine per channel between a trough B and a crest A.
struct VkmColorSin {
    float speed = 0.0f;
    float half[4] = {};
    float trough[4] = {};
    float phase = 0.0f;
    // bounds: per channel crest then trough.
    void Set(float period, const float* crests, const float* troughs, float phaseDegrees);
    HyColorReal At(float t) const;
};

class _vkmMaterialColorSin : public _vkmMaterialColorBase, public VkmFactory<_vkmMaterialColorSin, 201> {
public:
    _vkmMaterialColorSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    VkmColorSin sine;

private:
    const _vkmColorSinParam* m_param = nullptr;
};

class _vkmMaterialColorRandomNormal : public _vkmMaterialColorBase,
                                      public VkmFactory<_vkmMaterialColorRandomNormal, 202> {
public:
    _vkmMaterialColorRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;

private:
    void draw();
    const _vkmColorRandomNormalParam* m_param = nullptr;
};

class _vkmMaterialColorRandomSin : public _vkmMaterialColorBase, public VkmFactory<_vkmMaterialColorRandomSin, 203> {
public:
    _vkmMaterialColorRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    VkmColorSin sine;

private:
    void draw();
    const _vkmColorRandomSinParam* m_param = nullptr;
};

// 204 eased goals and 205 drawn goals, one key list per channel; a channel
// that turns through its keys without a timed one stops on its own.
class _vkmMaterialColorGoal : public _vkmMaterialColorBase, public VkmFactory<_vkmMaterialColorGoal, 204> {
public:
    _vkmMaterialColorGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool random = false);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    void Exec(IzMatrix* m, float r) override;
    void ControlCallback(long command, long argument) override;
    using VkmFactory<_vkmMaterialColorGoal, 204>::SetUp;
    using VkmFactory<_vkmMaterialColorGoal, 204>::GetId;

    VkmKeyTrack channels[4];

private:
    // Goal 1.0, index 0, nothing to consume, key 0 loaded.
    void restart(VkmKeyTrack& c);
    bool m_random;
    uint32_t m_sel = 0;
    int32_t m_mode = 0;
};
class _vkmMaterialColorRandomGoal : public _vkmMaterialColorGoal {
public:
    _vkmMaterialColorRandomGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmMaterialColorGoal(t, b, l, true) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmMaterialColorRandomGoal(t, b, l);
    }
    static unsigned long GetId() { return 205; }
};

class _vkmMaterialColorSetByCamDist : public _vkmMaterialColorBase,
                                      public VkmFactory<_vkmMaterialColorSetByCamDist, 206> {
public:
    _vkmMaterialColorSetByCamDist(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override { VkmSetApplied(*this); }
    void ExecCallingNow(IzMatrix* m, float) override;

private:
    IzRecord<_vkmPointerList> m_list;
};
