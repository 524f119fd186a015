// The texture animation modules (ids 250, 251, 253, 254, 255): flip-books
// over the leaf's textures, by whole textures, by cells of a grid over one
// texture, or by a list of resources. On a textured quad they set its
// texture, texture number and UV rectangle; on a 3D object the pattern
// modules set UV set 0's offset. They stop through the failed and ended
// bits, never the started one.
#pragma once

#include "effect/module/vkm_key_track.h"

class HyTexture;

struct _vkmTextureFrameParam {  // 250, 251; 255 has no start mode
    static constexpr uint32_t kSize = 0x0C;
    uint32_t frames;
    uint32_t loop;
    uint32_t startMode;
};
struct _vkmTextureListParam {  // 255
    static constexpr uint32_t kSize = 0x08;
    uint32_t frames;
    uint32_t loop;
};
// Frame records: 255 reads the first two fields, 250 three, 251 all.
struct _vkmTextureListFrame {
    static constexpr uint32_t kSize = 0x08;
    float duration;
    int32_t resource;
};
struct _vkmTextureSurfaceFrame {
    static constexpr uint32_t kSize = 0x0C;
    float duration;
    int32_t resource;
    int32_t texture;
};
struct _vkmTexturePatternFrame {
    static constexpr uint32_t kSize = 0x18;
    float duration;
    int32_t resource;
    int32_t texture;
    int32_t columns;
    int32_t rows;  // 0: as many as columns
    int32_t cell;
};
struct _vkmTextureSurfaceEasyParam {  // 253
    static constexpr uint32_t kSize = 0x1C;
    float duration;
    int32_t startResource;
    int32_t startTexture;
    int32_t endResource;
    int32_t endTexture;
    uint32_t loop;
    uint32_t randomStart;
};
struct _vkmTexturePatternEasyParam {  // 254
    static constexpr uint32_t kSize = 0x28;
    float duration;
    int32_t columns;
    int32_t rows;
    int32_t resource;
    int32_t texture;
    int32_t startCell;
    int32_t endCell;
    uint32_t loop;
    int32_t direction;
    uint32_t randomStart;
};

VKM_RECORD_LAYOUT(_vkmTextureFrameParam, startMode, 0x08);
VKM_RECORD_LAYOUT(_vkmTextureListParam, loop, 0x04);
VKM_RECORD_LAYOUT(_vkmTextureListFrame, resource, 0x04);
VKM_RECORD_LAYOUT(_vkmTextureSurfaceFrame, texture, 0x08);
VKM_RECORD_LAYOUT(_vkmTexturePatternFrame, cell, 0x14);
VKM_RECORD_LAYOUT(_vkmTextureSurfaceEasyParam, randomStart, 0x18);
VKM_RECORD_LAYOUT(_vkmTexturePatternEasyParam, randomStart, 0x24);

// Cell n of a grid of columns x rows (rows 0: square) as left, top, right,
// bottom; false for a grid without cells or a cell outside it.
bool VkmCellRect(int32_t columns, int32_t rows, int32_t cell, float* rect);

// What the texture modules share: the ended bit and the leaf's texture list
// (resource list 1 of a textured quad, list 4 of a 3D object).
class _vkmTextureBase : public _vkmMomBase {
public:
    using _vkmMomBase::_vkmMomBase;
    void ExecCallingAfter(IzMatrix*, float) override {}

    bool IsEnded() const { return (status & kSTATUS_ENDING) != 0; }
    bool Idle() const { return IsFailed() || IsEnded(); }

protected:
    void End() { status |= kSTATUS_ENDING; }
    bool OnQuad() const;
    // 1, 4, or 0 for a leaf with neither list.
    void SetList(int list) { m_list = list; }
    int List() const { return m_list; }
    uint32_t ListCount() const;
    bool InList(int32_t index) const { return index >= 0 && static_cast<uint32_t>(index) < ListCount(); }
    // The texture resource of entry index; null when there is none.
    HyTexture* Texture(int32_t index) const;
    // Its number of textures.
    static int32_t TextureCount(const HyTexture* t);
    // Texture number n of entry index exists.
    bool HasTexture(int32_t index, int32_t n) const;
    void ShowOnQuad(HyTexture* t, int32_t n);
    // The cell on the leaf: the quad's UV rectangle, or UV set 0's offset.
    void ApplyCell(const float* rect);

private:
    int m_list = 0;
};

// 250, 251 and 255: a list of frames, each with its own duration.
class _vkmTextureFrameAnimation : public _vkmTextureBase {
public:
    enum Kind { kSURFACE = 250, kPATTERN = 251, kLIST = 255 };
    _vkmTextureFrameAnimation(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, Kind kind);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;

    int32_t frame = 0;
    float remaining = 0.0f;
    float pending = 0.0f;
    float cell[4] = {0.0f, 0.0f, 1.0f, 1.0f};

private:
    // Frame i becomes current; answers whether it has a duration. *ok
    // false when it failed the module.
    bool load(int32_t i, bool* ok);
    Kind m_kind;
    IzRecord<_vkmPointerList> m_frames;
    uint32_t m_loop = 0;
    int32_t m_start = 0;
};

class _vkmTextureSurfaceAnimation : public _vkmTextureFrameAnimation,
                                    public VkmFactory<_vkmTextureSurfaceAnimation, 250> {
public:
    _vkmTextureSurfaceAnimation(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmTextureFrameAnimation(t, b, l, kSURFACE) {}
};
class _vkmTexturePatternAnimation : public _vkmTextureFrameAnimation,
                                    public VkmFactory<_vkmTexturePatternAnimation, 251> {
public:
    _vkmTexturePatternAnimation(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmTextureFrameAnimation(t, b, l, kPATTERN) {}
};
class _vkmTextureListAnimation : public _vkmTextureFrameAnimation,
                                 public VkmFactory<_vkmTextureListAnimation, 255> {
public:
    _vkmTextureListAnimation(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
        : _vkmTextureFrameAnimation(t, b, l, kLIST) {}
};

// 253: every texture from a start (resource, number) to an end one.
class _vkmTextureSurfaceAnimationEasy : public _vkmTextureBase,
                                        public VkmFactory<_vkmTextureSurfaceAnimationEasy, 253> {
public:
    _vkmTextureSurfaceAnimationEasy(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    void ExecCallingAfter(IzMatrix*, float) override;

    int32_t resource = 0;
    int32_t texture = 0;
    float timeLeft = 0.0f;

private:
    void apply();
    // One texture on; false when the run ended without the loop flag.
    bool advance();
    const _vkmTextureSurfaceEasyParam* m_param = nullptr;
};

// 254: the cells of one texture from a start cell to an end cell.
class _vkmTexturePatternAnimationEasy : public _vkmTextureBase,
                                        public VkmFactory<_vkmTexturePatternAnimationEasy, 254> {
public:
    _vkmTexturePatternAnimationEasy(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix*, float) override;
    void ExecCallingNow(IzMatrix*, float r) override;
    void ExecCallingAfter(IzMatrix*, float) override;
    void Exec(IzMatrix*, float) override;

    int32_t cellIndex = 0;
    int32_t cellCount = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    // 0 up, 1 up wrapping, 2 down wrapping, 3 down, 4 still.
    int32_t stepMode = 4;
    float timeLeft = 0.0f;
    float cell[4] = {0.0f, 0.0f, 1.0f, 1.0f};

private:
    void enter(int32_t n);
    // One cell on; false when the run ended without the loop flag.
    bool step();
    const _vkmTexturePatternEasyParam* m_param = nullptr;
    int32_t m_first = 0;
};
