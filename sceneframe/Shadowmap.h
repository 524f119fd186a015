// KScene::Shadowmap: the scene's one shadow map. For each shadow-map group a
// view draws, it fits an orthographic light view around the group's casters
// that the camera sees, renders them into a square map, and hands its
// texture, light matrix, texture matrix, jitter taps and tap scale to the
// main shader while the group's receivers draw. Main thread only.
#pragma once

#include <vector>

#include "src/serial/Math.h"

class _sSceneFrameBuffer;

namespace _sSerial {
class _sTexture;
}

namespace KScene {

class Frustum;
class MainShaderConst;
struct SortGroup;

class Shadowmap {
public:
    static constexpr int kTapMax = 16;

    // A side x side map; with useDepthTexture the light depth lives in the
    // depth texture (hardware comparison), else the casters write it as
    // colour. jitter selects the shifted 1- and 4-tap patterns.
    Shadowmap(int side, bool useDepthTexture, bool jitter);
    ~Shadowmap();
    Shadowmap(const Shadowmap&) = delete;
    Shadowmap& operator=(const Shadowmap&) = delete;

    // 4, 8, 12 or 16 taps; any other count is one tap.
    void setSampleNumber(int n);
    int getSampleNumber() const { return sampleNumber_; }
    void setInverseCullingMode(bool on) { inverseCullingMode_ = on; }
    bool getInverseCullingMode() const { return inverseCullingMode_; }

    _sSerial::_sTexture* getTexture() const { return useDepthTexture_ ? depthTexture_ : colorTexture_; }
    const _sSerial::_sMatrix44& getMatrix() const { return matrix_; }
    const _sSerial::_sMatrix44& getTexMatrix() const { return texMatrix_; }
    // (sampleNumber + 1) / 2 vectors of two taps each, in map units.
    int getOffsetVector(_sSerial::_sVector4d* out) const;
    void getScaleVector(_sSerial::_sVector2d* out) const;

    // Renders the casters, the first count entries of a group's sorted
    // list, and fits the matrices; level halves the drawn square per step.
    void draw(SortGroup* groups, int count, MainShaderConst& constants, const _sSerial::_sMatrix34& view,
              const _sSerial::_sVector3d& lightVector, const Frustum& frustum, int level);
    // Fits the light matrix around the spheres (view-space centre and
    // radius), which it moves into light-view space.
    void createMatrix(std::vector<_sSerial::_sVector4d>& spheres, const _sSerial::_sMatrix34& view,
                      const _sSerial::_sVector3d& lightVector, const Frustum& frustum);
    void createTexMatrix(int level);
    void write(const char*) const {}

    // The map's side: its frame buffer's width.
    int side() const { return side_; }
    bool usesDepthTexture() const { return useDepthTexture_; }
    const _sSerial::_sTexture* colorTexture() const { return colorTexture_; }
    const _sSerial::_sTexture* depthTexture() const { return depthTexture_; }
    _sSceneFrameBuffer* frameBuffer() const { return frameBuffer_; }
    // The tap table in texels.
    const float (&jitterOffsets() const)[kTapMax][2] { return jitterOffsets_; }

    // The square a level draws into on a map of the side (x = y, width =
    // height); the clear covers one texel more on every side.
    struct Square {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Square drawSquare(int side, int level);

private:
    bool useDepthTexture_;
    bool jitter_;
    bool inverseCullingMode_ = true;
    int side_;
    int sampleNumber_ = 1;
    float jitterOffsets_[kTapMax][2] = {};
    _sSceneFrameBuffer* frameBuffer_ = nullptr;
    _sSerial::_sTexture* colorTexture_ = nullptr;
    _sSerial::_sTexture* depthTexture_ = nullptr;
    _sSerial::_sMatrix44 matrix_ = _sSerial::_sMatrix44::unit;
    _sSerial::_sMatrix44 texMatrix_ = _sSerial::_sMatrix44::unit;
};

}  // namespace KScene
