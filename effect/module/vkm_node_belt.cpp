/*
 * Moves a head place along a copied chain of nodes and turns the places it has passed into a
 * textured strip. ExecCalling1st copies the nodes, sizes the ring of places and the vertices, and
 * runs the pre-roll. Each later ExecCallingNow adds one place with _addFrame, then
 * _execPolygonMode builds a pair of vertices per place, which DrawCallingNow submits. A non-null
 * vertices array marks a finished set-up, so ExecCalling1st clears it first and again on failure.
 */
#include "effect/module/vkm_node_belt.h"

#include "effect/draw/hy_object3d.h"
#include "effect/module/vkm_motion.h"

_vkmNodeBelt::_vkmNodeBelt(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    if (!IsFailed()) m_param = Param<_vkmNodeBeltParam>();
    Seal();
}

bool _vkmNodeBelt::copyChain() {
    const IzRecord<_vkmNodeBeltParam> p = ParamRecord<_vkmNodeBeltParam>();
    const IzRecord<_vkmNodeBeltList> list = p ? p.follow<_vkmNodeBeltList>(p->nodes) : IzRecord<_vkmNodeBeltList>();
    if (!list || list->count > static_cast<uint32_t>(kVkmMaxRibbonSize)) return false;
    nodeCount = VkmRibbonSize(static_cast<int32_t>(list->count), 0, 2);
    chain = VkmNewArray<Link>(nodeCount);
    if (chain == nullptr) return false;
    for (int32_t j = 0; j < nodeCount; ++j) {
        const auto* r = ParamListItem<_vkmNodeBeltNode>(list, list->count, list->entries, static_cast<uint32_t>(j));
        if (r == nullptr) return false;
        chain[j] = {r->node,
                    {r->offset[0], r->offset[1], r->offset[2], 0.0f},
                    r->width * 0.5f,
                    {r->color[0], r->color[1], r->color[2], r->alpha}};
    }
    return true;
}

void _vkmNodeBelt::ExecCalling1st(IzMatrix* m, float dt) {
    texture = static_cast<HyTexture*>(leafStatus->GetTexturePtr());
    // A repeated set-up (after initializeState) replaces the earlier arrays.
    vertices.reset();
    if (texture == nullptr) {
        SetFailed();
        return;
    }
    const _vkmNodeBeltParam& p = *m_param;
    length = VkmRibbonSize(p.length, 0, 1);
    history = VkmNewArray<Place>(length);
    vertices = VkmNewArray<HyTextureVertex>(2 * length);
    // Pre-roll is a count of steps from data: capped like the sizes.
    if (history == nullptr || vertices == nullptr || !copyChain() || p.preRoll > kVkmMaxRibbonSize) {
        vertices.reset();
        SetFailed();
        return;
    }
    framesPerLink = p.framesPerLink;
    approach = p.approach;
    preRoll = p.preRoll;
    blendMode = p.blend;
    tickCounter = 0;
    countdown = 0;
    _init();
    for (int32_t i = 0; i < preRoll && !IsFailed(); ++i) _addFrame(m, dt);
}

void _vkmNodeBelt::_init() {
    runCounter = 0;
    runEnd = 0;
    head = 0;
    for (int32_t d = 0; d < length; ++d) history[d] = {0, 0.0f};
}

void _vkmNodeBelt::_addFrame(const IzMatrix*, float dt) {
    // framesPerLink is converted to ticks of dt: 10 frames give 10 ticks at dt 1 and 20 at dt 0.5.
    // A dt above framesPerLink gives 0 ticks, and the module fails below.
    const int32_t ticks = VkmTruncate(static_cast<float>(framesPerLink) * (1.0f / dt));
    // The run needs at least one tick per link.
    if (ticks < 1) {
        SetFailed();
        return;
    }
    // A tick counter past a shorter link (dt grew) ends that link too.
    if (++tickCounter >= ticks) {
        ++runCounter;
        // nodeCount nodes make nodeCount - 1 links: with 4 nodes the links are 0 to 2, so
        // runCounter 3 means the last node is reached. runEnd keeps the countdown from starting
        // twice in one run.
        if (runEnd == 0 && runCounter == nodeCount - 1) {
            runEnd = 1;
            countdown = m_param->length;
        }
        tickCounter = 0;
    }
    bool rests = false;
    if (countdown > 0) {
        --countdown;
        // The head is pushed to the end of its last link, and that place is repeated on each tick
        // of the countdown so the older entries close up on it. When the countdown runs out, _init
        // puts the whole history back at the first node.
        history[head].fraction = 1.0f;
        rests = true;
        if (countdown == 0) {
            _init();
            tickCounter = 0;
        }
    }
    // The shift: the old head becomes entry 1; a resting head stays entry 0.
    const Place previous = history[head];
    // Adding length before the modulo keeps the index from going negative: with length 5, head 0
    // moves to slot 4, and Entry(1) then finds the old head in slot 0.
    head = (head + length - 1) % length;
    history[head] = rests ? previous : Place{runCounter, static_cast<float>(tickCounter) / static_cast<float>(ticks)};
}

_vkmNodeBelt::Place _vkmNodeBelt::Bounded(const Place& p) const {
    if (p.link < 0) return {0, 0.0f};
    // _execPolygonMode reads chain[link + 1] as well, so the last usable link is nodeCount - 2.
    // With 4 nodes, {3, 0.0} becomes {2, 1.0}, which is the same point.
    if (p.link > nodeCount - 2) return {nodeCount - 2, 1.0f};
    return p;
}

void _vkmNodeBelt::_execPolygonMode(const IzMatrix* matrix) {
    const KfVector camera = VkmCameraPosition();
    KfVector view = VkmSub(VkmCameraTarget(), camera);
    IzMatrix inverse;
    IzMatrixInvert(&inverse, matrix);
    IzMatrixCalcVector(&view, &inverse);
    view = VkmUnitOrUp(view);

    const Place top = Bounded(Entry(0));
    uint32_t channel[4];
    for (int c = 0; c < 4; ++c) {
        const float a = chain[top.link].color[c];
        const float b = chain[top.link + 1].color[c];
        channel[c] = static_cast<uint32_t>(VkmTruncate((a + (b - a) * top.fraction) * 255.0f)) & 0xFFu;
    }
    const _sSerial::_sColor8 color = {channel[3] << 24 | channel[0] << 16 | channel[1] << 8 | channel[2]};

    HyObject3D* object = branchStatus->coordObject;
    const uint32_t mode = object != nullptr ? VkmCoordMode(*this) : 0;
    IzMatrix parent = VkmUseMatrix(*this, matrix);
    for (int32_t i = 0; i < length; ++i) {
        const Place e = Bounded(Entry(i));
        const Link& l0 = chain[e.link];
        const Link& l1 = chain[e.link + 1];
        KfVector p0 = {0.0f, 0.0f, 0.0f, 0.0f};
        KfVector p1 = p0;
        if (mode == 1 || mode == 2) {
            KfVector offset = l0.offset;
            GetNodeWorldOffPos(object, &parent, l0.node, &offset, &p0);
            offset = l1.offset;
            GetNodeWorldOffPos(object, &parent, l1.node, &offset, &p1);
        }
        const KfVector centre = VkmSum(p0, VkmScaled(VkmSub(p1, p0), e.fraction));
        const float w = l0.halfWidth + (l1.halfWidth - l0.halfWidth) * e.fraction;
        const KfVector side = VkmScaled(VkmUnitOrUp(VkmCross(view, VkmSub(p0, p1))), w);
        KfVector toward = {0.0f, 0.0f, 0.0f, 0.0f};
        if (approach != 0.0f) toward = VkmScaled(VkmUnitOrUp(VkmSub(camera, centre)), approach);
        // With length 4 the pairs get u = 0, 0.25, 0.5 and 1; the last is set to 1 so the texture
        // ends exactly at the tail.
        const float u = i == length - 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(length);
        const KfVector even = VkmSum(VkmSum(centre, side), toward);
        const KfVector odd = VkmSum(VkmSub(centre, side), toward);
        vertices[2 * i] = {even.x, even.y, even.z, u, 0.0f, color};
        vertices[2 * i + 1] = {odd.x, odd.y, odd.z, u, 1.0f, color};
    }
}

void _vkmNodeBelt::ExecCallingNow(IzMatrix* m, float dt) {
    // A dt of 0 would divide by zero in _addFrame. Returning here leaves history and vertices as
    // they were, so the same band is drawn again.
    if (!ready() || dt == 0.0f) return;
    _addFrame(m, dt);
    if (!IsFailed()) _execPolygonMode(m);
}

void _vkmNodeBelt::DrawCallingNow(IzMatrix*, float) {
    if (!ready()) return;
    VkmDrawWorldStrip(texture, blendMode, vertices.get(), static_cast<uint32_t>(2 * length), false);
}
