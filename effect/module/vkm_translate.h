// The translate modules (ids 0 to 11): each moves its leaf by an offset
// computed from its parameter block and a counter, every exec tick, on top
// of the matrix the leaf rebuilt for that tick.
#pragma once

#include "effect/core/iz_interpolation.h"
#include "effect/module/vkm_shared.h"

// The parameter structs map raw data, and kSize is the sum of the fields: here five of four bytes,
// 0x14. Adding, resizing or reordering a field breaks the match with the data.
struct _vkmTranslateNormalParam {
    static constexpr uint32_t kSize = 0x14;
    float vector[3];
    int32_t kind;
    int32_t node;
};
struct _vkmTranslateAddParam {  // Add and Accel
    static constexpr uint32_t kSize = 0x18;
    float vector[3];
    // Passed to GetGTCounter to choose the counter that is read as t.
    uint32_t sel;
    int32_t kind;
    int32_t node;
};
// Has no sel, because the offset is scaled by the tick length and not by a counter.
struct _vkmTranslateRandomNormalParam {
    static constexpr uint32_t kSize = 0x24;
    float minimum[3];
    float maximum[3];
    int32_t mode;
    int32_t kind;
    int32_t node;
};
struct _vkmTranslateRandomAddParam {  // RandomAdd and RandomAccel
    static constexpr uint32_t kSize = 0x28;
    float minimum[3];
    float maximum[3];
    int32_t mode;
    uint32_t sel;
    int32_t kind;
    int32_t node;
};
struct _vkmTranslateSinParam {
    static constexpr uint32_t kSize = 0x2C;
    float period;
    float bounds[6];  // x first, x second, y first, ...
    float phase;
    uint32_t sel;
    int32_t kind;
    int32_t node;
};
struct _vkmTranslateRandomSinParam {
    static constexpr uint32_t kSize = 0x50;
    float ranges[16];
    int32_t mode;
    uint32_t sel;
    int32_t kind;
    int32_t node;
};
struct _vkmTranslateSplineParam {
    static constexpr uint32_t kSize = 0x10;
    // Resolved with follow from the block's record to the _vkmGoalList that holds the keys.
    uint32_t list;
    uint32_t sel;
    // Not a translation kind yet; the constructor maps it to one before calling SetKind.
    int32_t space;
    int32_t node;
};
struct _vkmSplineKey {
    static constexpr uint32_t kSize = 0x24;
    // Time since the previous key. The times are summed when the spline is built, so changing one
    // step shifts every later key.
    float step;
    float position[3];
    float shape[5];  // tension, continuity, bias, ease in, ease out
};

// What the translate modules share: the result, the translation kind and
// the draw phase of kinds 5 and 6.
class _vkmTranslateBase : public _vkmMomBase {
public:
    _vkmTranslateBase(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, uint32_t drawPhaseBit)
        : _vkmMomBase(t, b, l), m_drawPhaseBit(drawPhaseBit) {}
    void Exec(IzMatrix* m, float r) override;
    void Draw(IzMatrix* m, float r) override;

    // The offset that Exec or Draw applies through Offset. It lasts between ticks, which the
    // summing modules depend on.
    KfVector result{};
    int32_t kind = 0;
    int32_t node = 0;

protected:
    void SetKind(int32_t k, int32_t n);
    // The offset applied this tick.
    virtual KfVector Offset(float) const { return result; }
    // The status bit that marks the draw phase. It differs by class: the random modules pass
    // kVKM_RANDOM_DRAW_PHASE, the others kVKM_DRAW_PHASE. The goal modules pass 0, which no status
    // can match.
    uint32_t m_drawPhaseBit;
};

// Needs no per-tick state: the offset is computed when it is applied, so result stays unused and
// ExecCallingNow is not overridden.
class _vkmTranslateNormal : public _vkmTranslateBase, public VkmFactory<_vkmTranslateNormal, 0> {
public:
    _vkmTranslateNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override { VkmSetApplied(*this); }
    KfVector vector{};

protected:
    // Scales by the tick length, so a vector x of 6 with r = 0.5 moves the leaf by 3.
    KfVector Offset(float r) const override { return VkmScaled(vector, r); }
};

// Add (closed form speed x t) and Accel (acceleration x t x t / 2).
class _vkmTranslateAdd : public _vkmTranslateBase, public VkmFactory<_vkmTranslateAdd, 1> {
public:
    // The default for accel keeps the three-argument form usable for Add; _vkmTranslateAccel
    // passes true.
    _vkmTranslateAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel = false);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    KfVector vector{};
    using VkmFactory<_vkmTranslateAdd, 1>::SetUp;
    using VkmFactory<_vkmTranslateAdd, 1>::GetId;

private:
    const _vkmTranslateAddParam* m_param = nullptr;
    bool m_accel;
};
// Inherits the factory of id 1 through Add, so it declares its own SetUp and GetId to hide the
// inherited ones. Without them it would be created and listed as Add.
class _vkmTranslateAccel : public _vkmTranslateAdd {
public:
    _vkmTranslateAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmTranslateAdd(t, b, l, true) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        // The nothrow form returns null when memory runs out, so the caller has to expect a null
        // module.
        return new (std::nothrow) _vkmTranslateAccel(t, b, l);
    }
    static unsigned long GetId() { return 2; }
};

class _vkmTranslateRandomNormal : public _vkmTranslateBase, public VkmFactory<_vkmTranslateRandomNormal, 3> {
public:
    _vkmTranslateRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    // Kept between ticks, because a new vector is drawn only when the mode asks for it.
    KfVector drawn{};

private:
    const _vkmTranslateRandomNormalParam* m_param = nullptr;
};

// Sums its offset tick by tick instead of using a closed form, since the speed can change with
// each redraw.
class _vkmTranslateRandomAdd : public _vkmTranslateBase, public VkmFactory<_vkmTranslateRandomAdd, 4> {
public:
    _vkmTranslateRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    KfVector drawn{};

private:
    const _vkmTranslateRandomAddParam* m_param = nullptr;
};

class _vkmTranslateRandomAccel : public _vkmTranslateBase, public VkmFactory<_vkmTranslateRandomAccel, 5> {
public:
    _vkmTranslateRandomAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    // The step that the next tick adds to result, held back so that result matches the counter's
    // present time.
    KfVector increment{};
    KfVector drawn{};

private:
    const _vkmTranslateRandomAddParam* m_param = nullptr;
};

class _vkmTranslateSin : public _vkmTranslateBase, public VkmFactory<_vkmTranslateSin, 6> {
public:
    _vkmTranslateSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    // Set once in ExecCalling1st and then only read, so the offset depends on the counter alone.
    VkmSin sine;

private:
    const _vkmTranslateSinParam* m_param = nullptr;
};

class _vkmTranslateRandomSin : public _vkmTranslateBase, public VkmFactory<_vkmTranslateRandomSin, 7> {
public:
    _vkmTranslateRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    VkmSin sine;

private:
    const _vkmTranslateRandomSinParam* m_param = nullptr;
};

// Goal (8) and RandomGoal (11): eased segments through a goal list, each
// goal in its own space.
class _vkmTranslateGoal : public _vkmTranslateBase, public VkmFactory<_vkmTranslateGoal, 8> {
public:
    // The random flag chooses the block type, the path's mode and whether goals are redrawn, so
    // one class serves both ids.
    _vkmTranslateGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool random = false);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void Exec(IzMatrix* m, float) override;
    // Empty because Exec has already placed the leaf. The base's Draw would apply result, which
    // this class never fills.
    void Draw(IzMatrix*, float) override {}
    // Passes the position reached so far along with the control values.
    void ControlCallback(long id, long value) override { path.Control(id, value, path.current); }
    using VkmFactory<_vkmTranslateGoal, 8>::SetUp;
    using VkmFactory<_vkmTranslateGoal, 8>::GetId;

    VkmGoalPath path;

private:
    KfVector endPosition(const IzMatrix* m) const;
    uint32_t m_sel = 0;
    int32_t m_mode = 0;
    bool m_random;
};
// Differs from Goal only in the flag and the id, and hides SetUp and GetId so that the table
// builds this class.
class _vkmTranslateRandomGoal : public _vkmTranslateGoal {
public:
    _vkmTranslateRandomGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmTranslateGoal(t, b, l, true) {}
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) _vkmTranslateRandomGoal(t, b, l);
    }
    static unsigned long GetId() { return 11; }
};

class _vkmTranslateSpline : public _vkmTranslateBase, public VkmFactory<_vkmTranslateSpline, 9> {
public:
    _vkmTranslateSpline(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix* m, float) override;
    void ExecCallingNow(IzMatrix*, float) override;
    void Exec(IzMatrix* m, float r) override;
    void Draw(IzMatrix* m, float r) override;

    IzInterpolationKBSpline spline;
    // The matrix under which the debug curve is drawn; it stays a unit matrix unless debugging is
    // on.
    IzMatrix debugMatrix{};
    // The last key's time: the debug view's length.
    float keyTime = 0.0f;

private:
    // Found in the constructor and read in ExecCalling1st, so the list's data must still be there
    // by then.
    IzRecord<_vkmGoalList> m_list;
    uint32_t m_sel = 0;
};

class _vkmTranslateAddGoal : public _vkmTranslateBase, public VkmFactory<_vkmTranslateAddGoal, 10> {
public:
    _vkmTranslateAddGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    // Applies result directly, without a kind; the empty Draw keeps the base from applying it a
    // second time.
    void Exec(IzMatrix* m, float) override;
    void Draw(IzMatrix*, float) override {}
    void ControlCallback(long id, long value) override { path.Control(id, value, path.current); }

    // result holds the accumulated offset; path.current the velocity.
    VkmGoalPath path;

private:
    uint32_t m_sel = 0;
};
