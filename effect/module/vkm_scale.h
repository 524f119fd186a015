// The scale modules (ids 40 to 50): each scales its leaf's axes by factors
// computed from its parameter block, every exec tick. The Random variants
// can draw one factor for all three axes.
#pragma once

#include "effect/module/vkm_shared.h"

// Eight 4-byte fields fill 0x20 bytes; order and size have to stay as the parameter block has
// them.
struct _vkmScaleRandomNormalParam {
    static constexpr uint32_t kSize = 0x20;
    float minimum[3];
    float maximum[3];
    int32_t mode;
    uint32_t uniform;
};
struct _vkmScaleRandomAddParam {  // RandomAdd and RandomAccel
    static constexpr uint32_t kSize = 0x24;
    float minimum[3];
    float maximum[3];
    int32_t mode;
    uint32_t sel;
    // Sits after sel here, but directly after mode in _vkmScaleRandomNormalParam, so the two
    // modules cannot share a struct.
    uint32_t uniform;
};
struct _vkmScaleRandomSinParam {
    static constexpr uint32_t kSize = 0x4C;
    float ranges[16];
    int32_t mode;
    uint32_t sel;
    uint32_t uniform;
};
// RandomGoal needs a block of its own because of uniform; the rotate version reads the shared
// _vkmRandomGoalParam instead.
struct _vkmScaleRandomGoalParam {
    static constexpr uint32_t kSize = 0x10;
    uint32_t list;
    int32_t mode;
    uint32_t sel;
    uint32_t uniform;
};

// Subclasses keep scale up to date and mark themselves applied; Exec is the one place in these
// classes that touches the matrix.
class _vkmScaleBase : public _vkmMomBase {
public:
    using _vkmMomBase::_vkmMomBase;
    void Exec(IzMatrix* m, float) override {
        if (VkmApplied(*this) && !IsFailed()) IzMatrixScale(m, &scale);
    }
    // Neutral until a subclass writes it. The summing modules also rely on it between ticks, and
    // AddGoal clears it to zero in its constructor.
    KfVector scale{1.0f, 1.0f, 1.0f, 0.0f};
};

class _vkmScaleNormal : public _vkmScaleBase, public VkmFactory<_vkmScaleNormal, 40> {
public:
    _vkmScaleNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override { VkmSetApplied(*this); }
    // Replaces the scale outright with vector x r, so a vector of 1 gives full size only when r is
    // 1.
    void ExecCallingNow(IzMatrix*, float r) override { scale = VkmScaled(VkmVec(m_param->vector), r); }

private:
    const _vkmVectorParam* m_param = nullptr;
};

// Add (1 + growth x t) and Accel (1 + growth x t x t / 2), closed forms.
class _vkmScaleAdd : public _vkmScaleBase, public VkmFactory<_vkmScaleAdd, 41> {
public:
    _vkmScaleAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel = false);
    void ExecCalling1st(IzMatrix*, float) override { VkmSetApplied(*this); }
    void ExecCallingNow(IzMatrix*, float) override;
    using VkmFactory<_vkmScaleAdd, 41>::SetUp;
    using VkmFactory<_vkmScaleAdd, 41>::GetId;

private:
    const _vkmVectorSelParam* m_param = nullptr;
    // Chosen once at construction; swaps growth x t for the squared form without a second class
    // body.
    bool m_accel;
};
// Only the flag and the id differ from _vkmScaleAdd. SetUp and GetId hide the inherited pair,
// which belongs to the linear kind with id 41.
class _vkmScaleAccel : public _vkmScaleAdd {
public:
    _vkmScaleAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmScaleAdd(t, b, l, true) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmScaleAccel(t, b, l);
    }
    static unsigned long GetId() { return 42; }
};

class _vkmScaleRandomNormal : public _vkmScaleBase, public VkmFactory<_vkmScaleRandomNormal, 43> {
public:
    _vkmScaleRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    // Holds the draw between ticks, since scale is rebuilt from it with the current r and cannot
    // serve as its store.
    KfVector drawn{};

private:
    // Shared by the first draw and the redraws, so both use the same bounds, mode and uniform
    // setting.
    KfVector draw() const;
    const _vkmScaleRandomNormalParam* m_param = nullptr;
};

// RandomAdd (44) and RandomAccel (45).
class _vkmScaleRandomAdd : public _vkmScaleBase, public VkmFactory<_vkmScaleRandomAdd, 44> {
public:
    _vkmScaleRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel = false);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    using VkmFactory<_vkmScaleRandomAdd, 44>::SetUp;
    using VkmFactory<_vkmScaleRandomAdd, 44>::GetId;
    // Used only with m_accel: the step worked out on one tick and added on the next. It stays zero
    // otherwise.
    KfVector increment{};
    KfVector drawn{};

private:
    KfVector draw() const;
    const _vkmScaleRandomAddParam* m_param = nullptr;
    bool m_accel;
};
class _vkmScaleRandomAccel : public _vkmScaleRandomAdd {
public:
    _vkmScaleRandomAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmScaleRandomAdd(t, b, l, true) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmScaleRandomAccel(t, b, l);
    }
    static unsigned long GetId() { return 45; }
};

class _vkmScaleSin : public _vkmScaleBase, public VkmFactory<_vkmScaleSin, 46> {
public:
    _vkmScaleSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    VkmSin sine;

private:
    const _vkmSinParam* m_param = nullptr;
};

// Keeps no separate vector: a redraw replaces the curve held in sine, which can make the scale
// jump.
class _vkmScaleRandomSin : public _vkmScaleBase, public VkmFactory<_vkmScaleRandomSin, 47> {
public:
    _vkmScaleRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    VkmSin sine;

private:
    const _vkmScaleRandomSinParam* m_param = nullptr;
};

// Goal (48), RandomGoal (49) and AddGoal (50) on scale vectors.
class _vkmScaleGoal : public _vkmScaleBase, public VkmFactory<_vkmScaleGoal, 48> {
public:
    // Also decides when the path restarts: kGOAL in ExecCalling1st, the other two once at
    // construction.
    enum Variant { kGOAL, kRANDOM, kADD };
    _vkmScaleGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, Variant v = kGOAL);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    void ControlCallback(long id, long value) override { path.Control(id, value, path.current); }
    using VkmFactory<_vkmScaleGoal, 48>::SetUp;
    using VkmFactory<_vkmScaleGoal, 48>::GetId;

    // current: the scale, or for AddGoal the scale velocity.
    VkmGoalPath path;

private:
    Variant m_variant;
    int32_t m_mode = 0;
    uint32_t m_sel = 0;
};
// Selects kRANDOM, which reads _vkmScaleRandomGoalParam in place of _vkmGoalParam and brings in
// mode and uniform.
class _vkmScaleRandomGoal : public _vkmScaleGoal {
public:
    _vkmScaleRandomGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmScaleGoal(t, b, l, kRANDOM) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmScaleRandomGoal(t, b, l);
    }
    static unsigned long GetId() { return 49; }
};
// Starts from a zero scale with velocity 1, so the leaf grows out of nothing: while the velocity
// stays 1, three integrated steps of r = 1 reach 3.
class _vkmScaleAddGoal : public _vkmScaleGoal {
public:
    _vkmScaleAddGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmScaleGoal(t, b, l, kADD) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmScaleAddGoal(t, b, l);
    }
    static unsigned long GetId() { return 50; }
};
