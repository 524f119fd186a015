// vk_gameefx: the short effects of play. Racket and bounce impacts are
// effect handles kept in one ring per kind, so that a new impact restarts
// the oldest handle of its kind; the marks on the court (ball marks and
// footprints) are rebuilt every update into one batch of textured quads
// (BoardEffect); the tail behind a fast ball is a camera-facing ribbon
// through its last positions (StripEffect). Filled on the game thread,
// drawn on the main thread from scene callbacks.
#pragma once

#include <cstdint>
#include <list>

#include "src/scene/GL/PolyVertex.h"
#include "src/serial/Math.h"

class _sSceneManager;

namespace KScene {
class Texture;
class VkHandle;
class VkResource;
}  // namespace KScene

// One batch of textured quads, double-buffered: the game thread fills one
// buffer while the main thread draws the other.
class BoardEffect {
public:
    static constexpr uint32_t kCALLBACK_KIND = 259;

    explicit BoardEffect(int capacity);
    ~BoardEffect();
    BoardEffect(const BoardEffect&) = delete;
    BoardEffect& operator=(const BoardEffect&) = delete;

    // A new engine texture from DDS bytes (null bytes: none); the previous
    // one goes through the deferred manager. The quad count is cleared.
    void setTexture(void* data, int size);
    // The unit square's corners (-1, 0, -1), (-1, 0, 1), (1, 0, -1), (1, 0, 1)
    // placed by the matrix. Nothing once the batch is full.
    void add(const _sSerial::_sMatrix34& placement, unsigned int colour, float uFirst, float uSecond, float vFirst,
             float vSecond);
    void addToScene(_sSceneManager* manager);
    static void drawCallback(void* batch);
    void clear() { slCount_ = 0; }

    int getCount() const { return slCount_; }
    int getDrawCount() const { return slDrawCount_; }
    int getCapacity() const { return slCapacity_; }
    const _sPolyVertexPCT* getWriteBuffer() const { return pBuffer_[ulWrite_]; }
    const _sPolyVertexPCT* getDrawBuffer() const { return pBuffer_[ulWrite_ ^ 1]; }
    KScene::Texture* getTexture() const { return pTexture_; }

private:
    _sPolyVertexPCT* pBuffer_[2] = {};
    uint32_t ulWrite_ = 0;
    KScene::Texture* pTexture_ = nullptr;
    int slCount_ = 0;
    int slDrawCount_ = 0;
    int slCapacity_ = 0;
};

// One ribbon through the last capacity points, newest opaque, oldest clear.
class StripEffect {
public:
    static constexpr uint32_t kCALLBACK_KIND = 259;

    StripEffect(float width, const _sSerial::_sVector2d& texA, const _sSerial::_sVector2d& texB, int capacity,
                bool additive);
    ~StripEffect();
    StripEffect(const StripEffect&) = delete;
    StripEffect& operator=(const StripEffect&) = delete;

    // As BoardEffect::setTexture; the point count is cleared.
    void setTexture(void* data, int size);
    void add(const _sSerial::_sVector3d& point);
    // Needs two points and the pass's camera.
    void addToScene(_sSceneManager* manager);
    static void drawCallback(void* strip);
    void clear() { slPoints_ = 0; }

    int getPointCount() const { return slPoints_; }
    // The point added last; zero without points.
    _sSerial::_sVector3d getNewestPoint() const;
    int getVertexCount() const { return slVertices_; }
    const _sPolyVertexPCT* getVertices() const { return pVertices_; }
    KScene::Texture* getTexture() const { return pTexture_; }

private:
    KScene::Texture* pTexture_ = nullptr;
    float fWidth_ = 0.0f;
    _sPolyVertexPCT* pVertices_ = nullptr;
    float* pPoints_ = nullptr;
    int slHead_ = 0;
    int slPoints_ = 0;
    int slVertices_ = 0;
    int slCapacity_ = 0;
    _sSerial::_sVector2d vTex_[2];
    bool bAdditive_ = false;
};

// A footprint on the court: its atlas cell, placement and fade.
struct tag_tex_fp_efx_data {
    uint32_t cell = 0;
    _sSerial::_sMatrix34 placement = _sSerial::_sMatrix34::unit;
    float alphaStart = 0.0f;
    float alphaEnd = 0.0f;
    uint32_t fadeIn = 0;
    uint32_t fadeOutStart = 0;
    uint32_t total = 0;
    uint32_t frame = 0;
};

class vk_gameefx {
public:
    struct Pattern {
        uint8_t count;
        uint8_t size;
    };
    static constexpr int kPATTERNS = 2;
    static const Pattern efx_pattern_[kPATTERNS];
    static constexpr int kKINDS = 6;
    static constexpr int kBOARD_QUADS = 100;
    // Each mark list keeps fewer than half the batch.
    static constexpr int kLIST_LIMIT = kBOARD_QUADS / 2;
    static constexpr int kTAIL_POINTS = 9;
    static constexpr int kSCENE_MANAGER = 5;
    static int efx_num_max_;

    // A ball mark: alpha on a 0..255 scale.
    struct BallMark {
        float alpha = 0.0f;
        _sSerial::_sMatrix34 placement = _sSerial::_sMatrix34::unit;
    };

    vk_gameefx();
    ~vk_gameefx();
    vk_gameefx(const vk_gameefx&) = delete;
    vk_gameefx& operator=(const vk_gameefx&) = delete;

    void init();
    void finish();
    void add_all();

    // A kind outside 0..5 does nothing.
    void setEfx(long kind, const _sSerial::_sMatrix34& placement, float step);
    void setShotImpact(float power, const _sSerial::_sMatrix34& placement, float step);
    void setServiceImpact(float power, const _sSerial::_sMatrix34& placement, float step);
    void setHardBound(unsigned long type, const _sSerial::_sMatrix34& placement, float step);
    // The kind a shot or service impact of this power plays.
    static long impactKind(float power);

    void exec();
    void draw();
    void clearEfx();

    // Newest first.
    void addBallMark(const _sSerial::_sMatrix34& placement, float alpha);
    void addFootPrint(const tag_tex_fp_efx_data& footprint);
    void clearBallMarks() { ball_marks_.clear(); }
    const std::list<BallMark>& getBallMarks() const { return ball_marks_; }
    const std::list<tag_tex_fp_efx_data>& getFootPrints() const { return footprints_; }

    // The mark atlas's start-up entry for a surface type.
    static int markTextureEntry(int surfaceType);
    // The second resource's start-up pair for a surface type.
    static int boundResourceEntry(int surfaceType);
    // The current stage's surface type (-1 without a court).
    static int surfaceType();

    KScene::VkHandle* getHandle(int i) const { return (i >= 0 && i < efx_num_max_) ? pHandle_[i] : nullptr; }
    int32_t getAge(int i) const { return (i >= 0 && i < efx_num_max_) ? pAge_[i] : 0; }
    int32_t getRingStart(int kind) const { return slRingStart_[kind]; }
    int32_t getRingNext(int kind) const { return slRingNext_[kind]; }
    KScene::VkResource* getResource(int i) const { return pResource_[i]; }
    const BoardEffect& getBoard() const { return board_; }
    const StripEffect& getStrip() const { return strip_; }
    uint32_t getFrame() const { return ulFrame_; }

private:
    int32_t slRingSize_[kKINDS] = {};
    int32_t slRingStart_[kKINDS] = {};
    int32_t slRingNext_[kKINDS] = {};
    KScene::VkResource* pResource_[kPATTERNS] = {};
    KScene::VkHandle** pHandle_ = nullptr;
    int32_t* pAge_ = nullptr;
    BoardEffect board_;
    std::list<BallMark> ball_marks_;
    std::list<tag_tex_fp_efx_data> footprints_;
    StripEffect strip_;
    uint32_t ulFrame_ = 0;
};
