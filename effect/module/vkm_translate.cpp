/*
 * Turns a parameter block and a counter or tick length into an offset and puts it on the leaf's
 * matrix. Constructors fetch the block, set the translation kind where one is used, and end with
 * Seal. ExecCalling1st prepares the state and marks the module applied; Exec and Draw leave the
 * matrix alone until that mark is set. ExecCallingNow works out the tick's value, which Exec adds,
 * or Draw for kinds 5 and 6. The goal modules go without kinds and write the matrix themselves in
 * Exec.
 */
#include "effect/module/vkm_translate.h"

#include <new>

#include "effect/runtime/vkk_data_instance.h"

// Kinds 5 and 6 move the work from Exec to Draw: the draw phase bit makes Exec return early, and
// kCALL_DRAWS goes into callState. The constructors call this before Seal.
void _vkmTranslateBase::SetKind(int32_t k, int32_t n) {
    kind = k;
    node = n;
    if (k == 5 || k == 6) {
        status |= m_drawPhaseBit;
        callState |= kCALL_DRAWS;
    }
}

// The draw phase test keeps a kind 5 or 6 offset from being applied here as well as in Draw.
void _vkmTranslateBase::Exec(IzMatrix* m, float r) {
    if (!VkmApplied(*this) || (status & m_drawPhaseBit) != 0) return;
    const KfVector v = Offset(r);
    CalcTranslateVectorMain(m, kind, &v, 0);
}

// Does not test the draw phase bit, so it acts for whatever kind it is called with. The node is
// handed on here, while Exec passes 0.
void _vkmTranslateBase::Draw(IzMatrix* m, float r) {
    if (!VkmApplied(*this)) return;
    const KfVector v = Offset(r);
    CalcTranslateVectorDraw(m, kind, &v, node);
}

// ---- Normal, Add, Accel ------------------------------------------------------------------------------

_vkmTranslateNormal::_vkmTranslateNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, kVKM_DRAW_PHASE) {
    // The vector is copied, so no pointer to the block is kept. Without a block the vector stays
    // zero and the kind 0.
    if (const auto* p = IsFailed() ? nullptr : Param<_vkmTranslateNormalParam>()) {
        vector = VkmVec(p->vector);
        SetKind(p->kind, p->node);
    }
    Seal();
}

// The block pointer is kept and read again by the later calls, so the block has to outlive the
// module.
_vkmTranslateAdd::_vkmTranslateAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel)
    : _vkmTranslateBase(t, b, l, kVKM_DRAW_PHASE), m_accel(accel) {
    if (!IsFailed()) m_param = Param<_vkmTranslateAddParam>();
    if (m_param != nullptr) SetKind(m_param->kind, m_param->node);
    Seal();
}

void _vkmTranslateAdd::ExecCalling1st(IzMatrix*, float) {
    vector = VkmVec(m_param->vector);
    VkmSetApplied(*this);
}

// Worked out afresh from the counter rather than summed over ticks, so uneven tick lengths add up
// no error. With a vector x of 2 and t = 3, Add gives 6 and Accel gives 2 x 0.5 x 9 = 9.
void _vkmTranslateAdd::ExecCallingNow(IzMatrix*, float) {
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    result = m_accel ? VkmScaled(vector, 0.5f * t * t) : VkmScaled(vector, t);
}

// ---- the Random variants -----------------------------------------------------------------------------

_vkmTranslateRandomNormal::_vkmTranslateRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, kVKM_RANDOM_DRAW_PHASE) {
    if (!IsFailed()) m_param = Param<_vkmTranslateRandomNormalParam>();
    if (m_param != nullptr) SetKind(m_param->kind, m_param->node);
    Seal();
}

void _vkmTranslateRandomNormal::ExecCalling1st(IzMatrix*, float) {
    drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    VkmSetApplied(*this);
}

// The first tick uses the vector from ExecCalling1st; later ticks draw a new one when VkmRedraws
// says so. The result is replaced, not summed: a drawn x of 4 with r = 0.5 gives 2.
void _vkmTranslateRandomNormal::ExecCallingNow(IzMatrix*, float r) {
    if ((status & kVKM_FIRST_TICK) != 0 && VkmRedraws(m_param->mode, r))
        drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    result = VkmScaled(drawn, r);
    // Once set, this bit means that the first tick has passed.
    status |= kVKM_FIRST_TICK;
}

_vkmTranslateRandomAdd::_vkmTranslateRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, kVKM_RANDOM_DRAW_PHASE) {
    if (!IsFailed()) m_param = Param<_vkmTranslateRandomAddParam>();
    if (m_param != nullptr) SetKind(m_param->kind, m_param->node);
    Seal();
}

// Starts from the distance already covered at the counter's present time: a drawn x of 3 with the
// counter at 2 starts the result at 6.
void _vkmTranslateRandomAdd::ExecCalling1st(IzMatrix*, float) {
    drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    result = VkmScaled(drawn, GetGTCounter(static_cast<int>(m_param->sel)));
    VkmSetApplied(*this);
}

// When VkmTakeFirstTick returns false, the result stays as ExecCalling1st left it. Other ticks add
// drawn x r, so a redraw changes the speed from then on without moving the offset already
// gathered.
void _vkmTranslateRandomAdd::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmTakeFirstTick(*this)) return;
    if (VkmRedraws(m_param->mode, r))
        drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    result = VkmSum(result, VkmScaled(drawn, r));
}

_vkmTranslateRandomAccel::_vkmTranslateRandomAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, kVKM_RANDOM_DRAW_PHASE) {
    if (!IsFailed()) m_param = Param<_vkmTranslateRandomAddParam>();
    if (m_param != nullptr) SetKind(m_param->kind, m_param->node);
    Seal();
}

void _vkmTranslateRandomAccel::ExecCalling1st(IzMatrix*, float) {
    drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    // A nonzero sel starts the result at a t t / 2, so a drawn x of 4 at t = 3 gives 18. With sel
    // 0 the result is not touched here.
    if (m_param->sel != 0) {
        const float t = GetGTCounter(static_cast<int>(m_param->sel));
        result = VkmScaled(VkmScaled(drawn, 0.5f), t * t);
    }
    VkmSetApplied(*this);
}

void _vkmTranslateRandomAccel::ExecCallingNow(IzMatrix*, float r) {
    if ((status & kVKM_FIRST_TICK) != 0) {
        if (VkmRedraws(m_param->mode, r))
            drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
        // Adds the step worked out on the previous tick, with the vector of that tick. A redraw
        // just above only affects the increment computed below.
        result = VkmSum(result, increment);
    }
    // Added on the next tick, so the result follows a t t / 2 exactly.
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    // With a drawn x of 2, r = 1 and the counter at 0, 1, 2, the increments are 1, 3, 5. The
    // result is then 0, 1, 4 on those ticks, which is t squared, as a t t / 2 requires.
    increment = VkmScaled(VkmScaled(drawn, 0.5f), (t + r) * (t + r) - t * t);
    status |= kVKM_FIRST_TICK;
}

// ---- Sin, RandomSin ---------------------------------------------------------------------------------

_vkmTranslateSin::_vkmTranslateSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, kVKM_DRAW_PHASE) {
    if (!IsFailed()) m_param = Param<_vkmTranslateSinParam>();
    if (m_param != nullptr) SetKind(m_param->kind, m_param->node);
    Seal();
}

// The block stores the bounds in pairs per axis, while Set takes them as two vectors: bounds 0 to
// 5 become first = {0, 2, 4} and second = {1, 3, 5}.
void _vkmTranslateSin::ExecCalling1st(IzMatrix*, float) {
    const float* b = m_param->bounds;
    const float first[3] = {b[0], b[2], b[4]};
    const float second[3] = {b[1], b[3], b[5]};
    sine.Set(m_param->period, first, second, m_param->phase, true);
    VkmSetApplied(*this);
}

void _vkmTranslateSin::ExecCallingNow(IzMatrix*, float) {
    result = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
}

_vkmTranslateRandomSin::_vkmTranslateRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, kVKM_RANDOM_DRAW_PHASE) {
    if (!IsFailed()) m_param = Param<_vkmTranslateRandomSinParam>();
    if (m_param != nullptr) SetKind(m_param->kind, m_param->node);
    Seal();
}

void _vkmTranslateRandomSin::ExecCalling1st(IzMatrix*, float) {
    sine.Draw(VkmDraw(*this, m_param->mode), m_param->ranges, false);
    // The first value is computed here because ExecCallingNow leaves the result alone when
    // VkmTakeFirstTick returns false.
    result = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
    VkmSetApplied(*this);
}

// A redraw swaps the curve while the counter runs on, so the new curve is read at the current time
// and not from its beginning.
void _vkmTranslateRandomSin::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmTakeFirstTick(*this)) return;
    if (VkmRedraws(m_param->mode, r)) sine.Draw(VkmDraw(*this, m_param->mode), m_param->ranges, false);
    result = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
}

// ---- Goal, RandomGoal -------------------------------------------------------------------------------

namespace {

// The plain and random blocks are different types, so the lookup is chosen here, in a form the
// constructor's initializer list can use.
IzRecord<_vkmGoalList> goalList(_vkkMomBase& m, bool random) {
    return random ? VkmGoalListOf<_vkmRandomGoalParam>(m) : VkmGoalListOf<_vkmGoalParam>(m);
}

}  // namespace

// path is declared before m_random and so is initialized first; its arguments must use the
// parameter random, since the member is not set yet. A failed base gives path an empty list
// record. The draw phase bit is 0 because these modules never call SetKind.
_vkmTranslateGoal::_vkmTranslateGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool random)
    : _vkmTranslateBase(t, b, l, 0),
      path(this, IsFailed() ? IzRecord<_vkmGoalList>() : goalList(*this, random),
           random ? VkmGoalPath::kRANDOM : VkmGoalPath::kGOAL,
           random ? VkmGoalMode<_vkmRandomGoalParam>(*this) : 0),
      m_random(random) {
    if (!IsFailed()) {
        if (random) {
            m_mode = Param<_vkmRandomGoalParam>()->mode;
            m_sel = Param<_vkmRandomGoalParam>()->sel;
        } else {
            m_sel = Param<_vkmGoalParam>()->sel;
        }
        path.Restart({});
    }
    Seal();
}

void _vkmTranslateGoal::ExecCalling1st(IzMatrix*, float) {
    path.pending = GetGTCounter(static_cast<int>(m_sel));
    VkmSetApplied(*this);
}

// Finds the current goal's position for this tick, so a goal tied to the leaf or to a node follows
// its movement. Space 2 uses only the leaf's translation, not its rotation or scale: a leaf at
// (10, 0, 0) and a goal of (1, 2, 0) give (11, 2, 0).
KfVector _vkmTranslateGoal::endPosition(const IzMatrix* m) const {
    if (path.space == 2) {
        KfVector at;
        IzMatrixGetTranslate(&at, m);
        return VkmSum(at, path.goal);
    }
    HyObject3D* object = path.space == -1 && branchStatus != nullptr ? branchStatus->coordObject : nullptr;
    if (object != nullptr) {
        // A node of the followed object, in the trunk's placement when the
        // branch follows the trunk's object, else in the leaf's matrix.
        const VkkBranchData record = dataInst != nullptr ? dataInst->GetCurrentBranchData() : VkkBranchData();
        // An empty branch record or a missing trunk status falls back to the leaf's matrix.
        const bool trunkSource = record && record->coordMode == 1 && trunkStatus != nullptr;
        IzMatrix node;
        if (object->GetNodeConverted(&node, trunkSource ? &trunkStatus->coordMatrix : m, path.node) != 0) {
            KfVector out;
            IzMatrixCalcPoint(&out, &node, &path.goal);
            out.w = 0.0f;
            return out;
        }
    }
    // Spaces 0 and 1 take the goal as it is; so do a node space without a
    // coordinate object or node and spaces outside -1 to 2.
    return path.goal;
}

void _vkmTranslateGoal::ExecCallingNow(IzMatrix* m, float r) {
    if (m_random) {
        // Loads the same index again, so a redraw changes the current goal's values and does not
        // move on to the next goal.
        if (VkmTakeFirstTick(*this) && VkmRedraws(m_mode, r)) path.Load(path.index, false);
    }
    float u = 0.0f;
    const VkmGoalPath::Outcome outcome = path.Step(r, false, &u);
    // path.current keeps its last value, and Exec goes on applying that.
    if (outcome == VkmGoalPath::kFAILED) return;
    const KfVector end = endPosition(m);
    // At the end of the path the position is taken from the goal directly, so it still follows a
    // goal that moves.
    if (outcome == VkmGoalPath::kEND) {
        path.current = end;
        return;
    }
    // Start and end must be in the same space before they are blended. A local start goes through
    // the leaf's matrix for a nonzero space, and a start that is not local goes through the
    // inverse for space 0. With the leaf moved by (10, 0, 0), a start of (12, 0, 0) becomes (2, 0,
    // 0).
    KfVector begin = path.start;
    if (path.space != 0 && path.startIsLocal != 0) {
        IzMatrixCalcPoint(&begin, m, &path.start);
    } else if (path.space == 0 && path.startIsLocal == 0) {
        IzMatrix inverse;
        IzMatrixInvert(&inverse, m);
        IzMatrixCalcPoint(&begin, &inverse, &path.start);
    }
    path.current = VkmLerp(begin, end, u);
}

void _vkmTranslateGoal::Exec(IzMatrix* m, float) {
    if (!VkmApplied(*this) || IsFailed() || !path.hasRecord) return;
    // For a nonzero space path.current is a full position and replaces the matrix's translation;
    // adding it would count the leaf's own position twice. For space 0 it is an offset within the
    // leaf.
    if (path.space != 0) IzMatrixSetTranslate(m, &path.current);
    else IzMatrixTranslate(m, &path.current);
}

// ---- Spline -----------------------------------------------------------------------------------------

_vkmTranslateSpline::_vkmTranslateSpline(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, kVKM_DRAW_PHASE) {
    IzMatrixUnit(&debugMatrix);
    const IzRecord<_vkmTranslateSplineParam> p = IsFailed() ? IzRecord<_vkmTranslateSplineParam>()
                                                             : ParamRecord<_vkmTranslateSplineParam>();
    if (p) {
        m_sel = p->sel;
        m_list = p.follow<_vkmGoalList>(p->list);
        // Space numbers are not kind numbers: -1 becomes kind 0 and 0 becomes kind 2, while other
        // values pass unchanged. Space 5 thus stays 5 and is applied in Draw.
        const int32_t k = p->space == -1 ? 0 : p->space == 0 ? 2 : p->space == 1 ? 1 : p->space;
        SetKind(k, p->node);
        // The debug curve is drawn from Draw, so the flag is needed for kinds that otherwise work
        // in Exec.
        if (IsDebug() != 0) callState |= kCALL_DRAWS;
    }
    // A curve needs two keys at least. The list is tested first because the count is read through
    // it.
    if (!m_list || VkkGetListNum(m_list, m_list->count, m_list->entries) < 2) SetFailed();
    Seal();
}

void _vkmTranslateSpline::ExecCalling1st(IzMatrix* m, float) {
    const uint32_t count = VkkGetListNum(m_list, m_list->count, m_list->entries);
    auto* keys = new (std::nothrow) IzInterpolationKBSpline::Key[count];
    if (keys == nullptr) {
        SetFailed();
        return;
    }
    float time = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* k = ParamListItem<_vkmSplineKey>(m_list, m_list->count, m_list->entries, i);
        if (k == nullptr) {
            delete[] keys;
            return;
        }
        // The list holds steps between keys, while the spline takes absolute times: steps 0, 2, 3
        // give times 0, 2, 5, and keyTime ends as 5.
        time += k->step;
        IzInterpolationKBSpline::SetKey(&keys[i], time, k->position[0], k->position[1], k->position[2], k->shape[0],
                                        k->shape[1], k->shape[2], k->shape[3], k->shape[4]);
    }
    keyTime = time;
    if (spline.Create(keys, static_cast<int32_t>(count)) == 0) SetFailed();
    delete[] keys;
    if (IsDebug() != 0) {
        // Keeps the leaf's matrix as it is at this call, so the debug curve does not move with the
        // leaf afterwards.
        IzMatrixCopy(&debugMatrix, m);
        if (kind == 1) IzMatrixUnitRotate(&debugMatrix);
    }
    VkmSetApplied(*this);
}

void _vkmTranslateSpline::ExecCallingNow(IzMatrix*, float) {
    spline.GetPosition(&result, GetGTCounter(static_cast<int>(m_sel)));
    result.w = 0.0f;
}

// The applied mark is set even when spline.Create fails, so the base's test is not enough and the
// failure is tested here and in Draw.
void _vkmTranslateSpline::Exec(IzMatrix* m, float r) {
    if (!IsFailed()) _vkmTranslateBase::Exec(m, r);
}

void _vkmTranslateSpline::Draw(IzMatrix* m, float r) {
    if (IsFailed()) return;
    _vkmTranslateBase::Draw(m, r);
    if (VkmApplied(*this) && IsDebug() != 0 && (kind == 0 || kind == 1))
        _vkkDebugDrawKBSpline(&spline, keyTime, &debugMatrix, 100);
}

// ---- AddGoal ----------------------------------------------------------------------------------------

_vkmTranslateAddGoal::_vkmTranslateAddGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmTranslateBase(t, b, l, 0),
      path(this, IsFailed() ? IzRecord<_vkmGoalList>() : VkmGoalListOf<_vkmGoalParam>(*this), VkmGoalPath::kPLAIN) {
    if (!IsFailed()) {
        m_sel = Param<_vkmGoalParam>()->sel;
        path.Restart({});
    }
    Seal();
}

void _vkmTranslateAddGoal::ExecCalling1st(IzMatrix*, float) {
    path.pending = GetGTCounter(static_cast<int>(m_sel));
    VkmSetApplied(*this);
}

// path.current is multiplied by the tick length and summed: a velocity x of 2 with r = 0.5 adds 1.
// When the step returns false, the offset gathered so far stays.
void _vkmTranslateAddGoal::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmPlainGoalStep(*this, path, r, true, false, 0)) return;
    result = VkmSum(result, VkmScaled(path.current, r));
}

void _vkmTranslateAddGoal::Exec(IzMatrix* m, float) {
    if (VkmApplied(*this) && !IsFailed()) IzMatrixTranslate(m, &result);
}
