// The send-parameter modules (ids 700 to 712): each animates one float by
// a time curve and, every tick, hands it under the ids of its target-id
// list to the first module after it in the leaf's list that is not itself a
// send-parameter module. They never touch the leaf.
#pragma once

#include "effect/core/iz_interpolation.h"
#include "effect/module/vkm_key_track.h"

// Exec passes id on unchanged together with the outgoing value; its meaning is up to the receiving
// module.
struct _vkmSendTarget {  // a target-id record
    static constexpr uint32_t kSize = 0x04;
    uint32_t id;
};

struct _vkmSendNormalParam {  // 700
    static constexpr uint32_t kSize = 0x08;
    uint32_t targets;
    float value;
};
// sel picks the counter that serves as t. The clamp limits bound the value sent, not the rate.
struct _vkmSendAddParam {  // 701, 702
    static constexpr uint32_t kSize = 0x18;
    uint32_t targets;
    float rate;
    uint32_t sel;
    uint32_t clampMode;
    float clampMin;
    float clampMax;
};
// a and b are the two ends of the swing, not an amplitude and an offset, and swapping them changes
// nothing. phase is in degrees, period in units of the chosen counter.
struct _vkmSendSinParam {  // 703
    static constexpr uint32_t kSize = 0x18;
    uint32_t targets;
    float period;
    float a;
    float b;
    float phase;
    uint32_t sel;
};
// mode goes to VkmDraw: 0 and 1 take table numbers picked by a counter, 2 and 3 take the running
// random generator, and other modes draw 0.
struct _vkmSendRandomNormalParam {  // 704
    static constexpr uint32_t kSize = 0x10;
    uint32_t targets;
    float minimum;
    float maximum;
    int32_t mode;
};
// minimum and maximum bound the drawn speed or acceleration, while clampMin and clampMax bound the
// value built from it.
struct _vkmSendRandomAddParam {  // 705, 706
    static constexpr uint32_t kSize = 0x20;
    uint32_t targets;
    float minimum;
    float maximum;
    int32_t mode;
    uint32_t sel;
    uint32_t clampMode;
    float clampMin;
    float clampMax;
};
// Each pair is a minimum and a maximum for one draw; a and b are again the ends of the swing.
struct _vkmSendRandomSinParam {  // 707
    static constexpr uint32_t kSize = 0x2C;
    uint32_t targets;
    float period[2];
    float a[2];
    float b[2];
    float phase[2];
    int32_t mode;
    uint32_t sel;
};
// list leads to a second pointer list, apart from targets. Its entries are goal keys for 708 and
// 709 but _vkmSendSplineKey records for 710.
struct _vkmSendGoalParam {  // 708, 709, 710
    static constexpr uint32_t kSize = 0x0C;
    uint32_t targets;
    uint32_t list;
    uint32_t sel;
};
// mode pushes sel to 0x0C, so this block cannot be read as a _vkmSendGoalParam, where sel is at
// 0x08.
struct _vkmSendRandomGoalParam {  // 711
    static constexpr uint32_t kSize = 0x10;
    uint32_t targets;
    uint32_t list;
    int32_t mode;
    uint32_t sel;
};
struct _vkmSendEqualSpaceParam {  // 712
    static constexpr uint32_t kSize = 0x0C;
    uint32_t targets;
    float first;
    float last;
};
struct _vkmSendSplineKey {
    static constexpr uint32_t kSize = 0x1C;
    float step;  // time from this key to the next
    float value;
    float shape[5];
};

// The field named in these lines is the last of its struct, so its offset plus its size comes to
// kSize: 0x14 + 4 = 0x18 for _vkmSendAddParam, and 0x08 + 5 * 4 = 0x1C for _vkmSendSplineKey. A
// new field has to change both numbers.
VKM_RECORD_LAYOUT(_vkmSendTarget, id, 0x00);
VKM_RECORD_LAYOUT(_vkmSendNormalParam, value, 0x04);
VKM_RECORD_LAYOUT(_vkmSendAddParam, clampMax, 0x14);
VKM_RECORD_LAYOUT(_vkmSendSinParam, sel, 0x14);
VKM_RECORD_LAYOUT(_vkmSendRandomNormalParam, mode, 0x0C);
VKM_RECORD_LAYOUT(_vkmSendRandomAddParam, clampMax, 0x1C);
VKM_RECORD_LAYOUT(_vkmSendRandomSinParam, sel, 0x28);
VKM_RECORD_LAYOUT(_vkmSendGoalParam, sel, 0x08);
VKM_RECORD_LAYOUT(_vkmSendRandomGoalParam, sel, 0x0C);
VKM_RECORD_LAYOUT(_vkmSendEqualSpaceParam, last, 0x08);
VKM_RECORD_LAYOUT(_vkmSendSplineKey, shape, 0x08);

// The protocol every variant shares: the target search at the window's
// first tick, the started bit, and sending the outgoing value once per
// target id.
class _vkmSendParamBase : public _vkmMomBase {
public:
    _vkmSendParamBase(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    // These three are final so that a variant cannot bypass the target search or the failure
    // checks; it plugs in through First, Now and Outgoing.
    void ExecCalling1st(IzMatrix* m, float r) final;
    void ExecCallingNow(IzMatrix* m, float r) final;
    void Exec(IzMatrix*, float r) final;

    // Borrowed from the leaf's list and not owned. It is null until ExecCalling1st finds a
    // receiver, and Exec sends nothing while it is null.
    _vkkMomBase* target = nullptr;
    // The animated quantity before Outgoing clamps it or scales it by r.
    float value = 0.0f;

protected:
    // The parameter block as P, once the target list was found good.
    template <class P>
    const P* Block() {
        // Gives null once the base constructor has failed, so a variant's constructor can call it
        // without a check of its own.
        return IsFailed() ? nullptr : Param<P>();
    }
    // Runs after the receiver is found and before the applied mark is set, so it has to leave
    // value or its source ready for sending.
    virtual void First(float r) = 0;
    // Stays empty for variants whose value is settled in First, such as 700 and 712.
    virtual void Now(float) {}
    // What is sent this tick.
    virtual float Outgoing(float) const { return value; }

private:
    IzRecord<_vkmPointerList> m_targets;
};

class _vkmSendParamNormal : public _vkmSendParamBase, public VkmFactory<_vkmSendParamNormal, 700> {
public:
    _vkmSendParamNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);

protected:
    void First(float) override { value = m_param->value; }
    // Sends a share for this tick's length, so a value of 6 goes out as 3 at r 0.5. The
    // counter-driven variants send value without this scaling.
    float Outgoing(float r) const override { return value * r; }

private:
    const _vkmSendNormalParam* m_param = nullptr;
};

// 701 speed x t, 702 acceleration x t x t / 2; both clamped.
class _vkmSendParamAdd : public _vkmSendParamBase, public VkmFactory<_vkmSendParamAdd, 701> {
public:
    _vkmSendParamAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel = false);
    using VkmFactory<_vkmSendParamAdd, 701>::SetUp;
    using VkmFactory<_vkmSendParamAdd, 701>::GetId;

protected:
    // Nothing to prepare, since Now derives value from the counter alone.
    void First(float) override {}
    void Now(float) override;
    float Outgoing(float) const override;

private:
    const _vkmSendAddParam* m_param = nullptr;
    bool m_accel;
};
class _vkmSendParamAccel : public _vkmSendParamAdd {
public:
    _vkmSendParamAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmSendParamAdd(t, b, l, true) {}
    // Hides the SetUp inherited from the 701 class, which would build the speed form instead. The
    // result is null when memory runs out, so the caller has to check it.
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmSendParamAccel(t, b, l);
    }
    static unsigned long GetId() { return 702; }
};

class _vkmSendParamSin : public _vkmSendParamBase, public VkmFactory<_vkmSendParamSin, 703> {
public:
    _vkmSendParamSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    VkmSin sine;

protected:
    void First(float) override;
    void Now(float) override;

private:
    const _vkmSendSinParam* m_param = nullptr;
};

class _vkmSendParamRandomNormal : public _vkmSendParamBase, public VkmFactory<_vkmSendParamRandomNormal, 704> {
public:
    _vkmSendParamRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);

protected:
    void First(float) override;
    void Now(float r) override;
    float Outgoing(float r) const override { return value * r; }

private:
    // Returns a new number and stores nothing; First and Now decide whether it replaces value.
    float draw() const;
    const _vkmSendRandomNormalParam* m_param = nullptr;
};

// 705 a drawn speed, 706 a drawn acceleration; integrated and clamped.
class _vkmSendParamRandomAdd : public _vkmSendParamBase, public VkmFactory<_vkmSendParamRandomAdd, 705> {
public:
    _vkmSendParamRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel = false);
    using VkmFactory<_vkmSendParamRandomAdd, 705>::SetUp;
    using VkmFactory<_vkmSendParamRandomAdd, 705>::GetId;

    // The speed or acceleration in force, kept until the next redraw.
    float drawn = 0.0f;
    // Used by the acceleration form: the change worked out on one tick but not yet added to value.
    float increment = 0.0f;

protected:
    void First(float) override;
    void Now(float r) override;
    float Outgoing(float) const override;

private:
    float draw() const;
    const _vkmSendRandomAddParam* m_param = nullptr;
    bool m_accel;
};
class _vkmSendParamRandomAccel : public _vkmSendParamRandomAdd {
public:
    _vkmSendParamRandomAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmSendParamRandomAdd(t, b, l, true) {}
    // Needed for the same reason as in 702: the inherited SetUp would create the 705 form.
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmSendParamRandomAccel(t, b, l);
    }
    static unsigned long GetId() { return 706; }
};

class _vkmSendParamRandomSin : public _vkmSendParamBase, public VkmFactory<_vkmSendParamRandomSin, 707> {
public:
    _vkmSendParamRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    VkmSin sine;

protected:
    void First(float) override;
    void Now(float r) override;

private:
    // Replaces the settings of sine but not value, so the caller evaluates the sine afterwards.
    void draw();
    const _vkmSendRandomSinParam* m_param = nullptr;
};

// 708 eased goals, 709 eased goal speeds integrated, 711 drawn goals.
class _vkmSendParamGoal : public _vkmSendParamBase, public VkmFactory<_vkmSendParamGoal, 708> {
public:
    // Selects the block layout in the constructor, and in Now whether track.value is taken as the
    // value or summed as a speed.
    enum Kind { kGOAL, kADD, kRANDOM };
    _vkmSendParamGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, Kind kind = kGOAL);
    void ControlCallback(long command, long argument) override;
    using VkmFactory<_vkmSendParamGoal, 708>::SetUp;
    using VkmFactory<_vkmSendParamGoal, 708>::GetId;

    // value is what is sent; for 709 track.value is the speed.
    VkmKeyTrack track;

protected:
    void First(float) override;
    void Now(float r) override;

private:
    Kind m_kind;
    uint32_t m_sel = 0;
    // Read from the block for kRANDOM; the other kinds leave it at 0.
    int32_t m_mode = 0;
};
class _vkmSendParamAddGoal : public _vkmSendParamGoal {
public:
    _vkmSendParamAddGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmSendParamGoal(t, b, l, kADD) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmSendParamAddGoal(t, b, l);
    }
    static unsigned long GetId() { return 709; }
};
class _vkmSendParamRandomGoal : public _vkmSendParamGoal {
public:
    _vkmSendParamRandomGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmSendParamGoal(t, b, l, kRANDOM) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmSendParamRandomGoal(t, b, l);
    }
    static unsigned long GetId() { return 711; }
};

class _vkmSendParamSpline : public _vkmSendParamBase, public VkmFactory<_vkmSendParamSpline, 710> {
public:
    _vkmSendParamSpline(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    // Built in First, not in the constructor, so it has no keys before the window's first tick.
    IzInterpolationKBSpline spline;

protected:
    void First(float) override;
    void Now(float) override;

private:
    // Kept from the constructor because First reads the keys from it later.
    IzRecord<_vkmPointerList> m_list;
    uint32_t m_sel = 0;
};

class _vkmSendParamEqualSpace : public _vkmSendParamBase, public VkmFactory<_vkmSendParamEqualSpace, 712> {
public:
    _vkmSendParamEqualSpace(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);

protected:
    void First(float) override;
    // The share by emission order is fixed in First; scaling by r makes the amount sent follow the
    // tick length.
    float Outgoing(float r) const override { return value * r; }

private:
    const _vkmSendEqualSpaceParam* m_param = nullptr;
};
