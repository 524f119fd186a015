// The rotate modules (ids 20 to 30): each turns its leaf by binary angles
// held in integers (never wrapped to one turn), computed from degrees in its
// parameter block, every exec tick.
#pragma once

#include "effect/module/vkm_shared.h"

// The fields fill kSize exactly: seven of 4 bytes make 28, or 0x1C. Adding or reordering a field
// changes what is read from the block.
struct _vkmRotateRandomNormalParam {
    static constexpr uint32_t kSize = 0x1C;
    float minimum[3];
    float maximum[3];
    int32_t mode;
};
struct _vkmRotateRandomAddParam {  // RandomAdd and RandomAccel
    static constexpr uint32_t kSize = 0x20;
    float minimum[3];
    float maximum[3];
    int32_t mode;
    // Selects the counter read through GetGTCounter; RandomAccel also takes 0 to mean that no
    // starting turn is set.
    uint32_t sel;
};
struct _vkmRotateRandomSinParam {
    static constexpr uint32_t kSize = 0x48;
    float ranges[16];
    int32_t mode;
    uint32_t sel;
};

// Splits the work in two: subclasses compute rotation in ExecCallingNow, and Exec puts it on the
// matrix. A new rotate module has only to maintain rotation and call VkmSetApplied.
class _vkmRotateBase : public _vkmMomBase {
public:
    using _vkmMomBase::_vkmMomBase;
    void Exec(IzMatrix* m, float) override {
        // The applied test keeps the matrix untouched until the module has been marked, which the
        // subclasses do at the end of ExecCalling1st.
        if (VkmApplied(*this) && !IsFailed()) IzMatrixRotate(m, &rotation);
    }
    // Starts at zero and carries over between ticks, which the summing modules depend on.
    IzRotation rotation{};
};

class _vkmRotateNormal : public _vkmRotateBase, public VkmFactory<_vkmRotateNormal, 20> {
public:
    _vkmRotateNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override { VkmSetApplied(*this); }
    void ExecCallingNow(IzMatrix*, float r) override;

private:
    const _vkmVectorParam* m_param = nullptr;
};

// Constant speed, integrated: ExecCalling1st sets vector x counter and later ticks add vector x r.
class _vkmRotateAdd : public _vkmRotateBase, public VkmFactory<_vkmRotateAdd, 21> {
public:
    _vkmRotateAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;

private:
    const _vkmVectorSelParam* m_param = nullptr;
};

class _vkmRotateAccel : public _vkmRotateBase, public VkmFactory<_vkmRotateAccel, 22> {
public:
    _vkmRotateAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    // The step computed on one tick and added on the next; already converted to binary angles,
    // unlike the one in _vkmRotateRandomAccel.
    IzRotation increment{};

private:
    const _vkmVectorSelParam* m_param = nullptr;
};

class _vkmRotateRandomNormal : public _vkmRotateBase, public VkmFactory<_vkmRotateRandomNormal, 23> {
public:
    _vkmRotateRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    // The last random vector in degrees, kept across ticks so that it changes only when VkmRedraws
    // allows it.
    KfVector drawn{};

private:
    const _vkmRotateRandomNormalParam* m_param = nullptr;
};

class _vkmRotateRandomAdd : public _vkmRotateBase, public VkmFactory<_vkmRotateRandomAdd, 24> {
public:
    _vkmRotateRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    KfVector drawn{};

private:
    const _vkmRotateRandomAddParam* m_param = nullptr;
};

class _vkmRotateRandomAccel : public _vkmRotateBase, public VkmFactory<_vkmRotateRandomAccel, 25> {
public:
    _vkmRotateRandomAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    // Kept as floats and converted when added, one tick after it was computed.
    KfVector increment{};  // degrees
    KfVector drawn{};

private:
    const _vkmRotateRandomAddParam* m_param = nullptr;
};

// Evaluates the curve afresh from the counter, so a skipped tick leaves no error behind.
class _vkmRotateSin : public _vkmRotateBase, public VkmFactory<_vkmRotateSin, 26> {
public:
    _vkmRotateSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    VkmSin sine;

private:
    const _vkmSinParam* m_param = nullptr;
};

class _vkmRotateRandomSin : public _vkmRotateBase, public VkmFactory<_vkmRotateRandomSin, 27> {
public:
    _vkmRotateRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    VkmSin sine;

private:
    const _vkmRotateRandomSinParam* m_param = nullptr;
};

// Goal (28), RandomGoal (29) and AddGoal (30) on angles.
class _vkmRotateGoal : public _vkmRotateBase, public VkmFactory<_vkmRotateGoal, 28> {
public:
    // Picks the parameter struct, the path kind and whether the path's value is assigned to
    // rotation or summed into it.
    enum Variant { kGOAL, kRANDOM, kADD };
    _vkmRotateGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, Variant v = kGOAL);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    void ControlCallback(long id, long value) override { path.Control(id, value, path.current); }
    using VkmFactory<_vkmRotateGoal, 28>::SetUp;
    using VkmFactory<_vkmRotateGoal, 28>::GetId;

    // current: the angles, or for AddGoal the angular velocity.
    VkmGoalPath path;

private:
    Variant m_variant;
    int32_t m_mode = 0;
    uint32_t m_sel = 0;
};
// Its SetUp and GetId hide the inherited pair, which belongs to the plain Goal with id 28.
class _vkmRotateRandomGoal : public _vkmRotateGoal {
public:
    _vkmRotateRandomGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmRotateGoal(t, b, l, kRANDOM) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        // Gives null when the allocation fails, so the caller has to test the result.
        return new (std::nothrow) _vkmRotateRandomGoal(t, b, l);
    }
    static unsigned long GetId() { return 29; }
};
// Reads the same _vkmGoalParam block as the plain Goal, since only kRANDOM has a different one.
class _vkmRotateAddGoal : public _vkmRotateGoal {
public:
    _vkmRotateAddGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmRotateGoal(t, b, l, kADD) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmRotateAddGoal(t, b, l);
    }
    static unsigned long GetId() { return 30; }
};
