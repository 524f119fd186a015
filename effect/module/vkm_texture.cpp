/*
 * Plays flip-book animations by turning elapsed time into a current texture or grid cell on the
 * leaf. Constructors check the parameters and pick the start, ExecCalling1st loads it, and
 * ExecCallingNow spends the tick's time and steps on when a frame's time is used up. A quad's
 * texture is set as soon as a frame is entered, while cells are kept as a rectangle that ApplyCell
 * writes. Once the failed or ended bit is set, the per-tick methods return early.
 */
#include "effect/module/vkm_texture.h"

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "src/scene/Random.h"
#include "src/serial/SceneDatabase.h"

namespace {

constexpr float kMinDuration = 0.0001f;

// Resource list of a leaf by object type, for the modules that need one.
int listOfType(uint32_t type) {
    if (type == _vkkLeaf::kOBJECT_QUAD) return 1;
    if (type == _vkkLeaf::kOBJECT_3D) return 4;
    return 0;
}

}  // namespace

// Cells run left to right, then down. With 4 columns and 2 rows, cell 5 has column 5 % 4 = 1 and
// row 5 / 4 = 1, so rect becomes 0.25, 0.5, 0.5, 1. On false, rect keeps its old contents.
bool VkmCellRect(int32_t columns, int32_t rows, int32_t cell, float* rect) {
    if (columns <= 0 || rows < 0 || cell < 0) return false;
    const int64_t r = rows == 0 ? columns : rows;
    // The product is taken in 64 bits, since two large 32-bit counts could overflow.
    if (cell >= static_cast<int64_t>(columns) * r) return false;
    const int32_t c = cell % columns;
    const int32_t w = cell / columns;
    const float fc = 1.0f / static_cast<float>(columns);
    const float fr = 1.0f / static_cast<float>(r);
    rect[0] = fc * static_cast<float>(c);
    rect[1] = fr * static_cast<float>(w);
    rect[2] = fc * static_cast<float>(c + 1);
    rect[3] = fr * static_cast<float>(w + 1);
    return true;
}

// ---- the base ---------------------------------------------------------------------------------------

bool _vkmTextureBase::OnQuad() const { return leafStatus->objectType == _vkkLeaf::kOBJECT_QUAD; }

uint32_t _vkmTextureBase::ListCount() const { return m_list != 0 ? VkkGetResourceRefNum(leafControl, m_list) : 0u; }

HyTexture* _vkmTextureBase::Texture(int32_t index) const {
    if (!InList(index) || dataInst == nullptr) return nullptr;
    const IzRecord<_vkdResourceRef> ref = VkkGetResourceRef(leafControl, m_list, static_cast<uint32_t>(index));
    // Only a texture resource has textures to show.
    return ref ? dataInst->GetTexture(ref->index) : nullptr;
}

int32_t _vkmTextureBase::TextureCount(const HyTexture* t) {
    return t != nullptr && t->database != nullptr ? t->database->getTextureNumber() : 0;
}

bool _vkmTextureBase::HasTexture(int32_t index, int32_t n) const { return n >= 0 && n < TextureCount(Texture(index)); }

void _vkmTextureBase::ShowOnQuad(HyTexture* t, int32_t n) {
    leafStatus->texture = t;
    leafStatus->textureSurface = static_cast<uint32_t>(n);
}

void _vkmTextureBase::ApplyCell(const float* rect) {
    if (OnQuad()) {
        for (int i = 0; i < 4; ++i) leafStatus->uvRect[i] = rect[i];
    } else if (leafStatus->object != nullptr) {
        // A 3D object takes just the left and top as an offset, so the cell's size has no effect
        // there.
        leafStatus->object->SetUvOffset(0, rect[0], rect[1]);
    }
}

// ---- 250, 251, 255 ----------------------------------------------------------------------------------

_vkmTextureFrameAnimation::_vkmTextureFrameAnimation(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l,
                                                     Kind kind)
    : _vkmTextureBase(t, b, l), m_kind(kind) {
    if (!IsFailed()) {
        if (kind == kLIST) {
            if (const auto p = ParamRecord<_vkmTextureListParam>()) {
                m_frames = p.follow<_vkmPointerList>(p->frames);
                m_loop = p->loop;
            }
        } else if (const auto p = ParamRecord<_vkmTextureFrameParam>()) {
            m_frames = p.follow<_vkmPointerList>(p->frames);
            m_loop = p->loop;
            const uint32_t count = VkmListCount(m_frames);
            // Start mode 1 draws a frame from 0 to count - 1: with 5 frames, a draw of 12 starts
            // at 12 % 5 = 2. The count test keeps the divisor from being zero.
            if (p->startMode == 1 && count != 0) m_start = static_cast<int32_t>(_sRandom::getRandMT_U32() % count);
        }
    }
    if (leafStatus != nullptr && OnQuad()) SetList(1);
    else if (leafStatus != nullptr && leafStatus->object != nullptr) SetList(4);
    if (VkmListCount(m_frames) == 0) SetFailed();
    Seal();
}

// Reads the record type of the module's kind into one common form, then checks it. An answer of
// false with *ok true means a zero duration, which the caller's loop passes through at once.
bool _vkmTextureFrameAnimation::load(int32_t i, bool* ok) {
    *ok = false;
    const uint32_t n = static_cast<uint32_t>(i);
    _vkmTexturePatternFrame f{};
    if (m_kind == kLIST) {
        const auto* r = ParamListItem<_vkmTextureListFrame>(m_frames, m_frames->count, m_frames->entries, n);
        if (r == nullptr) return false;
        f.duration = r->duration;
        f.resource = r->resource;
    } else if (m_kind == kSURFACE) {
        const auto* r = ParamListItem<_vkmTextureSurfaceFrame>(m_frames, m_frames->count, m_frames->entries, n);
        if (r == nullptr) return false;
        f.duration = r->duration;
        f.resource = r->resource;
        f.texture = r->texture;
    } else {
        const auto* r = ParamListItem<_vkmTexturePatternFrame>(m_frames, m_frames->count, m_frames->entries, n);
        if (r == nullptr) return false;
        f = *r;
    }
    frame = i;
    remaining = f.duration;
    bool good = true;
    // A leaf with list 0 skips the texture checks, so timing and cells still run there.
    if (List() != 0) {
        good = InList(f.resource) && (m_kind == kLIST || HasTexture(f.resource, f.texture));
        if (good && OnQuad()) ShowOnQuad(Texture(f.resource), m_kind == kLIST ? 0 : f.texture);
    }
    if (good && m_kind == kPATTERN) good = VkmCellRect(f.columns, f.rows, f.cell, cell);
    if (!good) {
        SetFailed();
        return false;
    }
    status &= ~kSTATUS_FAILED;
    *ok = true;
    return f.duration != 0.0f;
}

void _vkmTextureFrameAnimation::ExecCalling1st(IzMatrix*, float) {
    bool ok;
    load(m_start, &ok);
    pending = GetMyCounter();
}

// Time is spent one tick late: pending holds the tick before, and r is stored for the next. With 2
// remaining, pending 2.5 and a next frame of 3, the loop leaves pending 0.5, then remaining
// becomes 2.5 and pending r.
void _vkmTextureFrameAnimation::ExecCallingNow(IzMatrix*, float r) {
    if (Idle()) return;
    const uint32_t count = VkmListCount(m_frames);
    const int32_t from = frame;
    bool timedSeen = false;
    int steps = 0;
    while (pending >= remaining) {
        // The cap bounds the work of one tick. On reaching it, pending keeps its unspent time plus
        // r, which is why the subtraction after the loop is skipped.
        if (++steps > VkmKeyTrack::kMaxSteps) {
            // The rest is taken on the next ticks.
            pending += r;
            break;
        }
        int32_t i = frame + 1;
        if (static_cast<uint32_t>(i) >= count) {
            if (m_loop == 0) {
                End();
                return;
            }
            i = 0;
        }
        pending -= remaining;
        bool ok;
        if (load(i, &ok)) timedSeen = true;
        if (!ok) return;
        // Back at the frame this tick began with and no duration met, the list would loop without
        // using time, so the module fails.
        if (i == from && !timedSeen) {
            SetFailed();
            return;
        }
    }
    if (steps <= VkmKeyTrack::kMaxSteps) {
        remaining -= pending;
        pending = r;
    }
    if (m_kind == kPATTERN) ApplyCell(cell);
}

// ---- 253 --------------------------------------------------------------------------------------------

_vkmTextureSurfaceAnimationEasy::_vkmTextureSurfaceAnimationEasy(_vkkTrunkStatus* t, _vkkBranchStatus* b,
                                                                 _vkkLeafStatus* l)
    : _vkmTextureBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmTextureSurfaceEasyParam>();
    if (m_param != nullptr) {
        SetList(listOfType(leafStatus->objectType));
        const _vkmTextureSurfaceEasyParam& p = *m_param;
        const int64_t count = ListCount();
        // Resources must run forward inside the list; texture numbers are compared just when both
        // ends share a resource.
        if (count == 0 || p.startResource < 0 || p.startResource > p.endResource || p.endResource >= count ||
            (p.startResource == p.endResource && p.startTexture > p.endTexture)) {
            SetFailed();
        }
    }
    if (!IsFailed()) {
        const _vkmTextureSurfaceEasyParam& p = *m_param;
        resource = p.startResource;
        texture = p.startTexture;
        if (p.randomStart == 1) {
            const uint32_t x = _sRandom::getRandMT_U32();
            // The draw leaves out the end resource: for resources 2 to 5, x % 3 gives 2, 3 or 4.
            // With a single resource the divisor would be zero, hence the test.
            if (p.startResource != p.endResource)
                resource = p.startResource + static_cast<int32_t>(x % static_cast<uint32_t>(p.endResource - p.startResource));
            const uint32_t x2 = _sRandom::getRandMT_U32();
            // An end number of 0 (or below) leaves nothing to draw from.
            const int32_t n = resource == p.endResource ? p.endTexture : TextureCount(Texture(resource));
            texture = n > 0 ? static_cast<int32_t>(x2 % static_cast<uint32_t>(n)) : 0;
        }
        // The block's start number and the one drawn must both exist.
        const int32_t n = TextureCount(Texture(resource));
        // The negated comparison also rejects a NaN duration, which a plain less-than test would
        // let through.
        if (p.startTexture < 0 || p.startTexture >= n || texture >= n || !(p.duration >= kMinDuration)) SetFailed();
    }
    Seal();
}

void _vkmTextureSurfaceAnimationEasy::apply() {
    timeLeft = m_param->duration;
    if (OnQuad()) ShowOnQuad(Texture(resource), texture);
}

// The end number applies in the end resource alone; earlier ones run to their last texture. From
// (0, 1) to (1, 1) with three textures in each, the order is (0, 1), (0, 2), (1, 0), (1, 1).
// Ending without the loop flag leaves the position unchanged.
bool _vkmTextureSurfaceAnimationEasy::advance() {
    const int32_t n = TextureCount(Texture(resource));
    bool over = false;
    if (resource < m_param->endResource) {
        if (++texture >= n) {
            texture = 0;
            ++resource;
        }
    } else if (texture >= m_param->endTexture || texture >= n - 1) {
        over = true;
    } else {
        ++texture;
    }
    if (!over) return true;
    if (m_param->loop == 0) {
        End();
        return false;
    }
    resource = m_param->startResource;
    texture = m_param->startTexture;
    return true;
}

void _vkmTextureSurfaceAnimationEasy::ExecCalling1st(IzMatrix*, float) {
    if (IsFailed()) return;
    apply();
    timeLeft -= GetMyCounter();
}

void _vkmTextureSurfaceAnimationEasy::ExecCallingNow(IzMatrix*, float r) {
    if (Idle()) return;
    // At most one pass through the run per tick, however short the
    // duration.
    const int32_t fromResource = resource, fromTexture = texture;
    int steps = 0;
    // apply restarts the full duration without carrying leftover time: with a duration of 2, 0.5
    // left and r of 1, the new texture ends the tick with 1 left.
    while (timeLeft < r) {
        if (!advance()) return;
        apply();
        if ((resource == fromResource && texture == fromTexture) || ++steps >= VkmKeyTrack::kMaxSteps) break;
    }
    timeLeft -= r;
}

void _vkmTextureSurfaceAnimationEasy::ExecCallingAfter(IzMatrix*, float) {
    // The next run begins at the start parameters; the random start is drawn in the constructor
    // and not again.
    if (_isKeepAffection() != 0) return;
    resource = m_param->startResource;
    texture = m_param->startTexture;
}

// ---- 254 --------------------------------------------------------------------------------------------

_vkmTexturePatternAnimationEasy::_vkmTexturePatternAnimationEasy(_vkkTrunkStatus* t, _vkkBranchStatus* b,
                                                                 _vkkLeafStatus* l)
    : _vkmTextureBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmTexturePatternEasyParam>();
    if (m_param != nullptr) {
        const _vkmTexturePatternEasyParam& p = *m_param;
        SetList(listOfType(leafStatus->objectType));
        columns = p.columns;
        rows = p.rows == 0 ? p.columns : p.rows;
        const int64_t cells = static_cast<int64_t>(columns) * rows;
        // A grid without cells (or with more than a cell number can name)
        // has nothing to show.
        if (ListCount() == 0 || !InList(p.resource) || columns <= 0 || rows <= 0 || cells > INT32_MAX ||
            p.startCell < 0 || p.startCell >= cells || p.endCell < 0 || p.endCell >= cells) {
            SetFailed();
        } else {
            cellCount = static_cast<int32_t>(cells);
        }
    }
    if (!IsFailed()) {
        const _vkmTexturePatternEasyParam& p = *m_param;
        const int32_t s = p.startCell, e = p.endCell, n = cellCount;
        // A direction other than 1 counts upward.
        if (s == e) stepMode = 4;
        else if (p.direction != 1) stepMode = s < e ? 0 : 1;
        else stepMode = s < e ? 2 : 3;
        m_first = s;
        if (p.randomStart == 1) {
            const uint64_t x = _sRandom::getRandMT_U32();
            int64_t c = s;
            // Each divisor is the number of cells in the run. For 8 cells, mode 1 from 6 to 1 has
            // 8 - 6 + 1 + 1 = 4, so c is 6 to 9, and 8 and 9 fold back to 0 and 1 below.
            switch (stepMode) {
            case 0: c = s + static_cast<int64_t>(x % static_cast<uint64_t>(e - s + 1)); break;
            case 1: c = s + static_cast<int64_t>(x % static_cast<uint64_t>(int64_t{n} - s + e + 1)); break;
            case 2: c = e + static_cast<int64_t>(x % static_cast<uint64_t>(int64_t{n} - e + s + 1)); break;
            case 3: c = e + static_cast<int64_t>(x % static_cast<uint64_t>(s - e + 1)); break;
            default: break;
            }
            if (c >= n) c -= n;
            m_first = static_cast<int32_t>(c);
        }
        cellIndex = m_first;
        if (!HasTexture(p.resource, p.texture) || !(p.duration >= kMinDuration)) SetFailed();
    }
    Seal();
}

void _vkmTexturePatternAnimationEasy::enter(int32_t n) {
    cellIndex = n;
    timeLeft = m_param->duration + kMinDuration;
    if (OnQuad()) ShowOnQuad(Texture(m_param->resource), m_param->texture);
    VkmCellRect(columns, rows, n, cell);
    status &= ~kSTATUS_FAILED;
}

// The end cell itself is shown; the run is over on the step beyond it. In the wrapping modes that
// next cell lies inside the grid, because start and end differ in the right order, so the equality
// tests are not jumped over.
bool _vkmTexturePatternAnimationEasy::step() {
    const int32_t e = m_param->endCell;
    int32_t n = cellIndex;
    bool over = false;
    switch (stepMode) {
    case 0:
        ++n;
        over = n > e || n >= cellCount;
        break;
    case 1:
        n = n + 1 >= cellCount ? 0 : n + 1;
        over = n == e + 1;
        break;
    case 2:
        n = n == 0 ? cellCount - 1 : n - 1;
        over = n == e - 1;
        break;
    case 3:
        --n;
        over = n < e;
        break;
    default:
        return true;
    }
    if (!over) {
        cellIndex = n;
        return true;
    }
    if (m_param->loop == 0) {
        End();
        return false;
    }
    // A looped run returns to the start cell even if it first began at a random one.
    cellIndex = m_param->startCell;
    return true;
}

void _vkmTexturePatternAnimationEasy::ExecCalling1st(IzMatrix*, float) {
    if (IsFailed()) return;
    enter(cellIndex);
    timeLeft -= GetMyCounter();
}

void _vkmTexturePatternAnimationEasy::ExecCallingNow(IzMatrix*, float r) {
    if (Idle()) return;
    float x = r;
    // At most one pass through the run per tick; time beyond it is dropped.
    int32_t steps = 0;
    // Leftover time carries over: with a duration of 1, 0.5 left and r of 2, the loop steps twice,
    // leaving x at 1.5 and then about 0.5, which comes off the new cell's time.
    while (timeLeft <= x) {
        // A run of one cell has nowhere to go, so it neither ends nor loops.
        if (stepMode == 4) return;
        if (steps++ >= cellCount) {
            x = 0.0f;
            break;
        }
        x -= timeLeft;
        if (!step()) return;
        enter(cellIndex);
    }
    timeLeft -= x;
}

void _vkmTexturePatternAnimationEasy::ExecCallingAfter(IzMatrix*, float) {
    if (Idle() || _isKeepAffection() != 0) return;
    // The rectangle goes back to the whole texture, but is not written to the leaf here.
    cell[0] = cell[1] = 0.0f;
    cell[2] = cell[3] = 1.0f;
    cellIndex = m_param->startCell;
}

void _vkmTexturePatternAnimationEasy::Exec(IzMatrix*, float) {
    if (!Idle()) ApplyCell(cell);
}
