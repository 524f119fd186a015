// _sSceneFrameBuffer: a render target. A GL framebuffer object rendering
// straight into a colour and a depth texture (direct texture rendering), an
// off-screen GLX pbuffer with its own GL context whose result is copied
// into textures, or, for the primary frame buffer, the window with the main
// GL context. Main thread only.
#pragma once

#include <cstdint>

#include "src/scene/Scene.h"

namespace _sSerial {
class _sTexture;
}

// Xlib's and GLX's types by their tags, so that this header brings no X11
// macros with it.
struct _XDisplay;
struct __GLXcontextRec;

struct _sSceneFrameBufferDef {
    // The creation record.
    struct _sSceneFrameBufferParam {
        uint32_t ulWidth = 0;
        uint32_t ulHeight = 0;
        // Multisample samples of a pbuffer; 0 none.
        uint32_t ulSampleCount = 0;
        uint32_t ulReserved = 0;
        // Decides a pbuffer's channel sizes.
        _sScene::TEXTURE_FORMAT format = 0;
        uint8_t ucDepthBits = 0;
        uint8_t ucStencilBits = 0;
        // Render through a framebuffer object into the textures.
        bool bDirectTextureRendering = false;
        _sSerial::_sTexture* pColorTexture = nullptr;
        _sSerial::_sTexture* pDepthTexture = nullptr;
    };
};

// The GLX side of a target: the pbuffer (or the window for the primary
// frame buffer, whose record has no display of its own) and its context.
struct _sSceneFrameBufferGLX {
    unsigned long drawable = 0;  // GLXDrawable
    _XDisplay* display = nullptr;
    __GLXcontextRec* context = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

class _sSceneFrameBuffer {
public:
    using Param = _sSceneFrameBufferDef::_sSceneFrameBufferParam;

    _sSceneFrameBuffer() = default;
    ~_sSceneFrameBuffer();
    _sSceneFrameBuffer(const _sSceneFrameBuffer&) = delete;
    _sSceneFrameBuffer& operator=(const _sSceneFrameBuffer&) = delete;

    // Creates the target; true on success. Direct rendering falls back to a
    // pbuffer (and clears the record's flag) with samples, without
    // framebuffer objects, or when the framebuffer object fails.
    bool initialize(Param* param);
    // Releases the framebuffer object, else the GLX record; twice is
    // harmless.
    void terminate();
    bool createFrameBuffer(Param* param);
    void destroyFrameBuffer();
    // The window with a new main GL context when there is none yet, else a
    // pbuffer. No pbuffer configuration at all ends the process with -1.
    bool createPBuffer(Param* param);
    void destroyPBuffer();
    // Copies a rectangle of this target (top-down coordinates) into a
    // render texture; nothing for other textures or a direct-rendering
    // target. The GL context current before is current after.
    void copyFrameToTexture(_sSerial::_sTexture* texture, uint32_t dstX, uint32_t dstY, uint32_t srcX,
                            uint32_t srcY, uint32_t width, uint32_t height);

    const Param& getParam() const { return param_; }
    uint32_t getFrameBufferObject() const { return frameBufferObject_; }
    uint32_t getDepthRenderBuffer() const { return depthRenderBuffer_; }
    const _sSceneFrameBufferGLX* getGLX() const { return glx_; }
    bool isFrameBufferObject() const { return param_.bDirectTextureRendering && frameBufferObject_ != 0; }

private:
    Param param_;
    uint32_t frameBufferObject_ = 0;
    uint32_t depthRenderBuffer_ = 0;
    _sSceneFrameBufferGLX* glx_ = nullptr;
};

// The channel sizes of a texture format; a format outside the table leaves
// the values as they are. total is the sum of the four.
void convertTexFmtToBits(_sScene::TEXTURE_FORMAT format, int* red, int* green, int* blue, int* alpha, int* total,
                         bool* isFloat);

// The pbuffer configuration choice over the sizes the driver offers, in its
// order: the first that matches exactly, else the first; -1 when there are
// none. An exact match has the channel, depth, stencil and sample sizes
// asked, a true or direct colour visual, and a visual deep enough for all
// its channels (visualDepth of the wanted record: their total): drawing
// into a pbuffer whose visual is shallower fails on some servers.
struct PBufferConfigSizes {
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0, samples = 0;
    bool trueOrDirectColour = false;
    int visualDepth = 0;
};
int choosePBufferConfig(const PBufferConfigSizes* offered, int count, const PBufferConfigSizes& wanted,
                        bool* exact);

// True when the bound framebuffer object is complete.
bool checkFrameBufferStatus();

// Copies the rectangle (x, y, width, height) of the read buffer into level
// 0 of the texture at (xOffset, yOffset). Without copy-texture functions it
// reads the texture's area back instead and makes a new texture of it.
// Returns the texture name that holds the result.
uint32_t FrameBuffer2Texture(uint32_t name, uint32_t internalFormat, uint32_t textureWidth, uint32_t textureHeight,
                             int32_t xOffset, int32_t yOffset, int32_t x, int32_t y, uint32_t width,
                             uint32_t height);
