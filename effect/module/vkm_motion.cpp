/*
 * Plays motions on objects, cameras, screens and lights, detaches a coordinate at a set counter
 * value, and sends notices when a motion frame or a counter is reached. The motion set picks an
 * info record, resolves its resource and frame range through the leaf's lists, then applies the
 * motion on each tick before moving the frame on. At the end of a range it holds, loops or picks
 * the next info. Targets it made itself are tracked by an ownership bit and released together. The
 * notice modules copy their tables when built, and all notices leave through the trunk's message
 * callback.
 */
#include "effect/module/vkm_motion.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_camera.h"
#include "effect/runtime/vkk_data_instance.h"
#include "src/scene/Random.h"

namespace {

// Object types the motion set drives.
constexpr uint32_t kTYPE_OBJECT = 0;
constexpr uint32_t kTYPE_CAMERA = 5;
constexpr uint32_t kTYPE_SCREEN = 6;
constexpr uint32_t kTYPE_LIGHT = 7;

// The records of a table of the parameter block, copied; empty, and the
// module failed, when the table is empty or any record lies outside the
// block.
template <class R, class P>
std::vector<R> readTable(_vkkMomBase& m, const IzRecord<P>& owner, uint32_t ref) {
    std::vector<R> out;
    const IzRecord<_vkmGoalList> table = owner ? owner.template follow<_vkmGoalList>(ref) : IzRecord<_vkmGoalList>();
    // The number of entries found must equal the stated count, so a table cut short is refused
    // whole. A null owner ends here too, as an empty table.
    if (!table || table->count == 0 || VkkGetListNum(table, table->count, table->entries) != table->count) {
        m.SetFailed();
        return out;
    }
    out.reserve(table->count);
    for (uint32_t i = 0; i < table->count; ++i) {
        const R* r = m.ParamListItem<R>(table, table->count, table->entries, i);
        if (r == nullptr) {
            // One unreadable record empties the result, so a caller gets the full table or
            // nothing.
            out.clear();
            return out;
        }
        out.push_back(*r);
    }
    return out;
}

// The control value carries the bit pattern of a float in its low 32 bits, so it is copied and not
// converted: 0x3F800000 gives 1.0.
float bitsAsFloat(long value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

// Without a trunk or a callback the notice is dropped silently.
void VkmSendNotice(const _vkkMomBase& m, float frame, long a, long b) {
    if (m.trunkStatus != nullptr && m.trunkStatus->messageCallBack != nullptr) m.trunkStatus->messageCallBack(3, frame, a, b);
}

namespace {

// Node numbers come from effect data as longs; the object's are ints.
bool nodeInRange(long node) { return node >= INT32_MIN && node <= INT32_MAX; }

}  // namespace

int GetNodeWorldPos(HyObject3D* object, IzMatrix* parent, long node, KfVector* out) {
    IzMatrix m;
    // The range is tested before the cast, so a wide number is refused and not cut down to some
    // other valid node. On a return of 0, out is left as it was.
    if (object == nullptr || out == nullptr || !nodeInRange(node) ||
        object->GetNodeConverted(&m, parent, static_cast<int>(node)) == 0)
        return 0;
    IzMatrixGetTranslate(out, &m);
    return 1;
}

int GetNodeWorldOffPos(HyObject3D* object, IzMatrix* parent, long node, KfVector* offset, KfVector* out) {
    IzMatrix m;
    if (object == nullptr || out == nullptr || offset == nullptr || !nodeInRange(node) ||
        object->GetNodeConverted(&m, parent, static_cast<int>(node)) == 0)
        return 0;
    KfVector t, d = *offset;
    IzMatrixGetTranslate(&t, &m);
    // The offset goes through the node's matrix as a vector and is then added to the node's
    // position, so it turns with the node.
    IzMatrixCalcVector(&d, &m, offset);
    *out = VkmSum(t, d);
    return 1;
}

// ---- motion set --------------------------------------------------------------------------------------

_vkmMotionSet::_vkmMotionSet(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmMomBase(t, b, l) {
    if (!IsFailed()) {
        const IzRecord<_vkmMotionSetParam> p = ParamRecord<_vkmMotionSetParam>();
        if (p) {
            m_param = *p;
            m_infos = p.follow<_vkmGoalList>(p->infos);
        }
        repeatsLeft = m_param.repeats;
        // The share of a blend gained per unit of r: a length of 20 gives 0.05. A length of 0
        // gives infinity, and infinity times an r of 0 is not a number, hence the test on r in
        // ExecCallingNow.
        blendRate = 1.0f / m_param.blendLength;
        infoCount = m_infos ? m_infos->count : 0;
        // _DetermineInfoNum takes a remainder by this count, so it must not be zero.
        if (infoCount == 0) SetFailed();
    }
    Seal();
}

_vkmMotionSet::~_vkmMotionSet() { _ReleaseObject(); }

void _vkmMotionSet::initializeState(float t) {
    _vkmMomBase::initializeState(t);
    frame = 0.0f;
}

// Two indices are involved: n counts within one of the leaf's lists, and the result is the index
// the data instance uses. A negative n or a missing entry gives -1.
int32_t _vkmMotionSet::resourceSlot(int list, int32_t n) const {
    if (n < 0) return -1;
    const IzRecord<_vkdResourceRef> ref = VkkGetResourceRef(m_lists, list, static_cast<uint32_t>(n));
    return ref ? ref->index : -1;
}

// Sources 0 to 2 draw a random info; any other source leaves infoIndex as it stands.
void _vkmMotionSet::_DetermineInfoNum() {
    switch (m_param.source) {
    case 0:
    case 1:
        infoIndex = VkmEasyRandom(*this, m_param.source == 1) % infoCount;
        break;
    case 2:
        infoIndex = _sRandom::getRandMT_U32() % infoCount;
        break;
    default:
        break;
    }
}

// Picks an info when advance is set, then loads its resource, frame range, loops and holds.
// ControlCallback passes false because it has set infoIndex itself. If the table is used up, the
// set is marked as ending and the old info stays loaded.
void _vkmMotionSet::_SetMotionInfo(bool advance) {
    // ExecCallingNow sets this bit, so first holds until the set has had its first such tick.
    const bool first = (status & kCALLED) == 0;
    if (advance) {
        // Order 0 goes through the table in sequence, 1 draws anew each time, and 2 draws once and
        // keeps that info.
        switch (m_param.order) {
        case 0:
            if (first) break;
            if (infoIndex + 1 >= infoCount) {
                // Repeats count the extra rounds: 2 plays the table three times, and a negative
                // count never runs out.
                if (repeatsLeft == 0) {
                    status |= kSTATUS_ENDING;
                    return;
                }
                infoIndex = 0;
                if (repeatsLeft > 0) --repeatsLeft;
            } else {
                ++infoIndex;
            }
            break;
        case 1:
            _DetermineInfoNum();
            break;
        case 2:
            if (first) _DetermineInfoNum();
            break;
        default:
            break;
        }
    }
    const _vkmMotionInfo* record = ParamListItem<_vkmMotionInfo>(m_infos, infoCount, m_infos->entries, infoIndex);
    if (record == nullptr) {
        SetFailed();
        return;
    }
    info = *record;
    speed = info.speed;
    if (speed < 0.0f) status |= kBACKWARDS;
    else status &= ~kBACKWARDS;

    // The motion resource by object type; anything else is refused.
    const uint32_t type = leafStatus->objectType;
    float frames = 0.0f;
    motion = nullptr;
    if (type == kTYPE_OBJECT && info.variant == 0) {
        HyMotion* m = dataInst->GetMotion(resourceSlot(2, info.index));
        motion = m;
        if (m != nullptr) frames = m->GetMaxMotionFrame();
    } else {
        static constexpr struct {
            uint32_t type;
            int list;
            uint32_t kind;
        } kKinds[] = {{kTYPE_OBJECT, 3, VkkDataInst::kTAG_HMRT},
                      {kTYPE_CAMERA, 2, VkkDataInst::kTAG_HCMT},
                      {kTYPE_SCREEN, 2, VkkDataInst::kTAG_HSCM},
                      {kTYPE_LIGHT, 2, VkkDataInst::kTAG_HLMT}};
        for (const auto& k : kKinds) {
            if (k.type != type) continue;
            const int32_t slot = resourceSlot(k.list, info.index);
            // A resource whose kind does not match the object type leaves motion null, which fails
            // the module below. This matters because apply casts the pointer without a test of its
            // own.
            if (dataInst->GetResourceKind(slot) == k.kind) motion = dataInst->GetResourcePtr(slot);
        }
    }
    if (motion == nullptr) {
        SetFailed();
        return;
    }
    if (type == kTYPE_OBJECT && info.variant == 0) {
        HyObject3D* object = leafStatus->object;
        // A blend still running is cut off and its link reset before a new one may start from 0.
        if ((status & kBLENDING) != 0) {
            if (object != nullptr) object->ResetLink();
            status &= ~kBLENDING;
        }
        if (m_param.blend != 0 && !first) {
            blendFactor = 0.0f;
            status |= kBLENDING;
        }
    }

    const bool backwards = (status & kBACKWARDS) != 0;
    // Negative start or end values stand for the motion's own limits. With 60 frames and both at
    // -1, a forward run starts at 0 with end 60 and final frame 59, and a backward run starts at
    // 59 and ends at 0.
    if (!backwards) {
        frame = info.start < 0.0f ? 0.0f : info.start;
        // A start of 10 and an end of 30 loop over 20 frames; with restartFirst set, later rounds
        // begin at 0 and the loop length is 30.
        loopStart = info.restartFirst != 0 ? 0.0f : frame;
        end = info.end < 0.0f ? frames : info.end;
        finalFrame = info.end < 0.0f ? frames - 1.0f : end;
    } else {
        frame = info.start < 0.0f ? frames - 1.0f : info.start;
        loopStart = info.restartFirst != 0 ? frames - 1.0f : frame;
        end = info.end < 0.0f ? 0.0f : info.end;
        finalFrame = end;
    }
    const float loopLength = std::fabs(end - loopStart);
    loopsLeft = info.loops;
    loopHold = info.loopHold;
    endHold = info.endHold;
    // A loop of no length can neither be looped nor synchronised.
    if (!(loopLength > 0.0f) && (info.loops != 0 || info.sync != 0)) {
        SetFailed();
        return;
    }
    // Starts where the motion would be had it run since the counter was 0. With p = 50 and a loop
    // length of 20 the frame moves on by 10. With syncLoops set, n is 2.5, so 5 loops become 3,
    // while 2 loops count as used up and the motion stands at its final frame.
    if (info.sync != 0) {
        float p = GetGTCounter(static_cast<int>(info.sync)) * speed;
        if (!std::isfinite(p)) p = 0.0f;
        frame += std::fmod(p, loopLength);
        if (info.syncLoops != 0) {
            const float n = std::fabs(p / loopLength);
            if (!(n <= static_cast<float>(loopsLeft))) {
                loopsLeft = 0;
                frame = finalFrame;
            } else {
                loopsLeft -= static_cast<int32_t>(n);
            }
        }
    }
}

void _vkmMotionSet::ExecCalling1st(IzMatrix*, float) {
    // Must come first, since _SetMotionInfo finds its resources through these lists.
    m_lists = leafStatus->leafControl;
    _SetMotionInfo(true);
}

void _vkmMotionSet::apply(IzMatrix* m) {
    switch (leafStatus->objectType) {
    case kTYPE_OBJECT: {
        HyObject3D* object = leafStatus->object;
        if (info.variant != 0 || object == nullptr) return;
        auto* hyMotion = static_cast<HyMotion*>(motion);
        // Compared on each tick, so a motion put on the object from elsewhere is replaced again.
        if (object->motion != hyMotion) object->SetMotion(hyMotion);
        // A frame sent by control may be anything.
        object->SetFrameMotion(std::isfinite(frame) ? frame : 0.0f);
        return;
    }
    case kTYPE_CAMERA: {
        // The current camera comes first, then the one listed for this info, and last a camera the
        // set makes once and keeps.
        HyCamera* target = VkmCurrentCamera();
        if (target == nullptr) {
            const int32_t slot = resourceSlot(1, info.index);
            if (info.index >= 0 && static_cast<uint32_t>(info.index) < VkkGetResourceRefNum(m_lists, 1)) {
                target = dataInst->GetCamera(slot);
            } else {
                if (camera == nullptr) {
                    camera = new (std::nothrow) HyCamera(static_cast<VelkoraCameraResource*>(nullptr));
                    if (camera != nullptr) status |= kOWNS;
                }
                target = camera;
            }
            if (target == nullptr) return;
            // An owned camera must not be overwritten, or _ReleaseObject would lose the pointer it
            // has to destroy.
            if ((status & kOWNS) == 0) camera = target;
        }
        auto* cameraMotion = static_cast<HyMotion*>(motion);
        // Bit 0 selects the offset motion. Variants below 2 also move position and target through
        // the matrix, so 0 and 1 follow it, while 2 and 3 do not.
        if ((info.variant & 1) != 0) target->ExecOffsetMotion(cameraMotion);
        else target->ExecMotion(cameraMotion);
        if (info.variant < 2 && target->camera != nullptr) {
            KfVector v;
            target->GetPosition(&v);
            IzMatrixCalcPoint(&v, m);
            target->SetPosition(&v);
            target->GetTarget(&v);
            IzMatrixCalcPoint(&v, m);
            target->SetTarget(&v);
        }
        return;
    }
    case kTYPE_SCREEN: {
        // A screen that is already current is left alone, which includes the one this set put
        // there on an earlier tick.
        if (g_pEnv == nullptr || g_pEnv->GetCurrentScreen() != nullptr) return;
        if (info.index >= 0 && static_cast<uint32_t>(info.index) < VkkGetResourceRefNum(m_lists, 1)) {
            void* listed = dataInst->GetResourcePtr(resourceSlot(1, info.index));
            if (listed == nullptr) return;
            g_pEnv->SetCurrentScreen(listed);
            return;
        }
        if (screen == nullptr) {
            screen = new (std::nothrow) _vkmMotionScreen;
            if (screen == nullptr) return;
            status |= kOWNS;
        }
        g_pEnv->SetCurrentScreen(screen);
        return;
    }
    case kTYPE_LIGHT:
        // The first info with a variant of 0 or more fixes the light number, and the first light
        // found or made stays for later infos.
        if (lightNumber < 0 && info.variant >= 0) lightNumber = info.variant;
        if (light != nullptr) return;
        if (info.index >= 0 && static_cast<uint32_t>(info.index) < VkkGetResourceRefNum(m_lists, 1)) {
            light = static_cast<HyLight*>(dataInst->GetResourcePtr(resourceSlot(1, info.index)));
        } else {
            light = new (std::nothrow) HyLight;
            if (light != nullptr) status |= kOWNS;
        }
        return;
    default:
        return;
    }
}

void _vkmMotionSet::ExecCallingNow(IzMatrix* m, float r) {
    status |= kCALLED;
    // Applied before the frame moves on, so the start frame itself is shown. An ended or failed
    // set gets no further than the line after this.
    apply(m);
    if (IsFailed() || (status & kSTATUS_ENDING) != 0) return;
    frame += r * speed;
    const bool backwards = (status & kBACKWARDS) != 0;
    const float loopLength = std::fabs(end - loopStart);
    // The last round stops one frame short of end when running forward: with end 60 it is held at
    // 59. The hold then runs down by r, after which the next info is chosen; order 2 stays on that
    // frame.
    if (loopsLeft == 0) {
        const bool past = backwards ? frame < end : frame > end - 1.0f;
        if (past) {
            frame = backwards ? end : end - 1.0f;
            if (endHold > 0.0f) {
                endHold -= r;
            } else if (m_param.order != 2) {
                if (m_param.notify != 0) VkmSendNotice(*this, GetMyCounter(), m_param.message1, m_param.message2);
                _SetMotionInfo(true);
            }
        }
    } else if (backwards ? frame <= end : frame >= end) {
        // While a hold is left, the frame is put back to the last one, and only ticks that reach
        // the end take from the hold.
        if (loopHold > 0.0f) {
            loopHold -= r;
            frame = backwards ? end : end - 1.0f;
        } else {
            if (m_param.notify != 0) VkmSendNotice(*this, GetMyCounter(), m_param.message1, m_param.message2);
            // Moving by the loop length keeps the overshoot: from 31.5 with a length of 20 the
            // motion goes on at 11.5.
            frame += backwards ? loopLength : -loopLength;
            // A negative count is not lowered, so such a loop never ends.
            if (loopsLeft > 0) --loopsLeft;
            loopHold = info.loopHold;
        }
    }
    if ((status & kBLENDING) != 0 && leafStatus->object != nullptr) {
        leafStatus->object->SetLink(VkmTruncate(blendFactor));
        // A blend of no length ends on its first moving tick.
        if (r != 0.0f) blendFactor += r * blendRate;
        if (blendFactor > 1.0f) {
            leafStatus->object->ResetLink();
            status &= ~kBLENDING;
        }
    }
}

// When affection is not kept, the set lets go of its camera, screen and light here and ends.
void _vkmMotionSet::ExecCallingAfter(IzMatrix*, float) {
    if (IsFailed() || (status & kSTATUS_ENDING) != 0 || _isKeepAffection() != 0) return;
    _ReleaseObject();
    status |= kSTATUS_ENDING;
}

void _vkmMotionSet::_ReleaseObject() {
    const bool owns = (status & kOWNS) != 0;
    if (g_pEnv != nullptr && g_pEnv->GetCurrentScreen() != nullptr) {
        void* listed = nullptr;
        if (leafStatus != nullptr && leafStatus->objectType == kTYPE_SCREEN && info.index >= 0 && dataInst != nullptr)
            listed = dataInst->GetResourcePtr(resourceSlot(1, info.index));
        // The environment must not go on pointing at a screen that is deleted below, so it is
        // cleared first. A screen set by someone else matches neither pointer and stays.
        if (g_pEnv->GetCurrentScreen() == screen || g_pEnv->GetCurrentScreen() == listed)
            g_pEnv->SetCurrentScreen(nullptr);
    }
    // The bit says the set made its target itself; listed resources are only forgotten, not
    // destroyed.
    if (owns) {
        if (camera != nullptr) camera->Destroy();
        delete screen;
        delete light;
    }
    // With the pointers and the bit cleared, the destructor can call this again after
    // ExecCallingAfter and finds nothing left to destroy.
    camera = nullptr;
    screen = nullptr;
    light = nullptr;
    status &= ~kOWNS;
}

void _vkmMotionSet::ControlCallback(long control, long value) {
    switch (control) {
    case 0:
        // Only an info of the table.
        if (value < 0 || static_cast<unsigned long>(value) >= infoCount) return;
        infoIndex = static_cast<uint32_t>(value);
        // A control may arrive before ExecCalling1st has fetched the lists.
        if (!m_lists) m_lists = leafStatus->leafControl;
        _SetMotionInfo(false);
        return;
    case 1:
        frame = bitsAsFloat(value);
        return;
    case 2:
        speed = bitsAsFloat(value);
        return;
    default:
        return;
    }
}

// ---- detach ------------------------------------------------------------------------------------------

_vkmDetachCoordinate::_vkmDetachCoordinate(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    if (const _vkmDetachParam* p = IsFailed() ? nullptr : Param<_vkmDetachParam>()) m_param = *p;
    Seal();
}

void _vkmDetachCoordinate::Exec(IzMatrix*, float) {
    const float t = GetGTCounter(static_cast<int>(m_param.sel));
    // A counter that is not a number never triggers.
    if (!(t >= m_param.trigger) || done != 0) return;
    DetachCoordinate();
    status |= kSTATUS_ENDING;
    // The counter can stay past the trigger, so this keeps the detach to a single time.
    done = 1;
}

// ---- notices by motion -------------------------------------------------------------------------------

_vkmSimpleNoticeByMotion::_vkmSimpleNoticeByMotion(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l,
                                                   bool nodes)
    : _vkmMomBase(t, b, l), m_nodes(nodes) {
    if (!IsFailed()) {
        const IzRecord<_vkmNoticeParam> p = ParamRecord<_vkmNoticeParam>();
        if (p) {
            if (nodes) m_nodeNotices = readTable<_vkmNodeNoticeRecord>(*this, p, p->table);
            else m_notices = readTable<_vkmNoticeRecord>(*this, p, p->table);
        }
        // One flag per record of whichever table is in use, so the same index serves both.
        fired.assign(nodes ? m_nodeNotices.size() : m_notices.size(), 0);
    }
    Seal();
}

void _vkmSimpleNoticeByMotion::_Callback(uint32_t i) {
    if (!m_nodes) {
        const _vkmNoticeRecord& n = m_notices[i];
        VkmSendNotice(*this, n.frame, VkmTruncate(n.value1), VkmTruncate(n.value2));
        return;
    }
    const _vkmNodeNoticeRecord& n = m_nodeNotices[i];
    HyObject3D* object = branchStatus->coordObject;
    // A notice for every tick reads the node where the motion stands.
    if (n.frame >= 0.0f) object->SetFrameMotion(n.frame);
    IzMatrix m;
    // A node outside the tree has no matrix to hand over.
    if (object->GetNodeMatrix(&m, n.node) == 0) return;
    // Translation, rotation and scale build on one another, so their order is part of the result.
    IzMatrixTranslateXYZ(&m, n.translation[0], n.translation[1], n.translation[2]);
    const IzRotation r = {VkmBinaryAngle(n.rotation[0]), VkmBinaryAngle(n.rotation[1]), VkmBinaryAngle(n.rotation[2])};
    IzMatrixRotate(&m, &r);
    IzMatrixScaleXYZ(&m, n.scale[0], n.scale[1], n.scale[2]);
    // The matrix is a local, so its address holds only during the callback; a receiver that needs
    // it later must copy it.
    VkmSendNotice(*this, n.frame, reinterpret_cast<long>(&m), n.node);
}

void _vkmSimpleNoticeByMotion::ExecCallingNow(IzMatrix*, float) {
    HyObject3D* object = branchStatus->coordObject;
    if (object == nullptr) return;
    current = object->motionFrame;
    const uint32_t count = static_cast<uint32_t>(fired.size());
    auto frameOf = [&](uint32_t i) { return m_nodes ? m_nodeNotices[i].frame : m_notices[i].frame; };
    // With notices at 5 and 55 and a step from frame 50 back to 6, the one at 55 goes out here;
    // then the flags are cleared, and the loop below sends the one at 5 for the new round.
    if (current < previous) {
        // The motion restarted or wrapped: what was not reached goes now.
        for (uint32_t i = 0; i < count; ++i)
            if (fired[i] == 0 && (!m_nodes || frameOf(i) >= 0.0f)) _Callback(i);
        fired.assign(count, 0);
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Node notices with a negative frame go out on every tick and are never flagged, which is
        // why the loop above passes them over.
        if (m_nodes && frameOf(i) < 0.0f) {
            _Callback(i);
        } else if (fired[i] == 0 && frameOf(i) <= current) {
            _Callback(i);
            fired[i] = 1;
        }
    }
    // The node callbacks may have moved the motion to their own frames.
    if (m_nodes) object->SetFrameMotion(current);
    previous = current;
}

// ---- notice by frame ---------------------------------------------------------------------------------

_vkmSimpleNoticeByFrame::_vkmSimpleNoticeByFrame(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    if (!IsFailed()) {
        const IzRecord<_vkmFrameNoticeParam> p = ParamRecord<_vkmFrameNoticeParam>();
        if (p) {
            repeatsLeft = p->repeats;
            m_notices = readTable<_vkmFrameNoticeRecord>(*this, p, p->table);
        }
    }
    Seal();
}

void _vkmSimpleNoticeByFrame::ExecCalling1st(IzMatrix*, float) {
    if ((status & kSTATUS_ENDING) != 0 || m_notices.empty()) return;
    nextDue = m_notices[0].interval;
    previous = GetGTCounter(static_cast<int>(m_notices[0].sel));
}

void _vkmSimpleNoticeByFrame::ExecCallingNow(IzMatrix*, float) {
    // The ending bit has to be tested as well, because a finished count stands at -1, the same
    // value that means repeating for ever.
    if ((status & kSTATUS_ENDING) != 0 || repeatsLeft < -1 || m_notices.empty()) return;
    const _vkmFrameNoticeRecord& n = m_notices[index];
    current = GetGTCounter(static_cast<int>(n.sel));
    // Sends when the due time lies between the last counter value and this one, both included.
    if (previous <= nextDue && nextDue <= current) {
        VkmSendNotice(*this, n.interval, VkmTruncate(n.value1), VkmTruncate(n.value2));
        // Repeats count extra rounds here too: 2 sends the table three times before the module
        // ends.
        if (++index >= m_notices.size()) {
            // -1 repeats for ever.
            if (repeatsLeft != -1 && --repeatsLeft < 0) status |= kSTATUS_ENDING;
            index = 0;
        }
        // Intervals add up from the last due time and not from the current counter, so uneven
        // ticks do not shift them: 10 and 5 come due at 10, 15, 25 and 30.
        nextDue += m_notices[index].interval;
    }
    previous = current;
}
