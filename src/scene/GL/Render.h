// _sRender: the one way the program changes fixed-function GL state, over a
// cache of what it issued last (the bk_ statics) so that a repeated request
// costs no GL call; the tables from the engine's enumerations to GL values;
// the viewport, the projections and the render target. Static only; main
// thread only, with the engine's GL context current.
//
// Engine codes that come from scene files index the tables only within
// range: an out-of-range code changes nothing.
#pragma once

#include <cstdint>

#include "src/scene/Camera.h"
#include "src/scene/GL/Shader.h"
#include "src/scene/Scene.h"
#include "src/serial/Math.h"

struct _sViewport;
class _sModel;
class _sShader;
struct _sPolyVertexP;
struct _sPolyVertexPC;
struct _sPolyVertexPT;
struct _sPolyVertexPCT;

namespace _sSerial {
class _sState;
class _sDisplayList;
class _sGeometry;
class _sTexture;
}  // namespace _sSerial

class _sRender {
public:
    // Engine code to GL value; codes 26 to 31 of format_table hold 0.
    static const uint32_t bope_list[5];
    static const uint32_t bfct_list[13];
    static const uint32_t zcmp_list[12];
    static const uint32_t stencil_op_table[8];
    static const uint32_t fog_list[4];
    static const uint32_t g_PrimitiveTypeList[9];
    static const uint32_t format_table[32];
    // Texture wrap codes (0 repeat, 1 mirror, 2 clamp, 3 border); 0 marks a
    // mode the driver lacks. wrap_table points at the one chosen when the
    // GL extensions load.
    static const uint32_t wrap_tableNormal[4];
    static const uint32_t wrap_tableWithMirror[4];
    static const uint32_t wrap_tableWithBorder[4];
    static const uint32_t wrap_tableWithMirrorAndBorder[4];
    static const uint32_t* wrap_table;
    // Magnification filter codes: 0 nearest, 1 linear.
    static const uint32_t filter_table[2];

    // The cache, as initializeRenderStatus leaves it.
    static bool bk_isAlphaBlend;
    static bool bk_isBlendModeSeparate;
    static uint8_t bk_BlendMode;
    static uint8_t bk_BlendSrc;
    static uint8_t bk_BlendDst;
    static uint8_t bk_BlendModeAlpha;
    static uint8_t bk_BlendSrcAlpha;
    static uint8_t bk_BlendDstAlpha;
    static _sSerial::_sColor8 bk_BlendColor;
    static bool bk_isPunchThrough;
    // A CMP_KIND through zcmp_list: 6 (greater) after start-up and after
    // every punch-through threshold.
    static int32_t bk_AlphaCompareKind;
    static uint32_t bk_ulThresholdNumber;
    static uint8_t bk_CullMode;
    static int32_t bk_DepthCompareKind;
    static bool bk_isWriteDepth;
    static bool bk_isEnableDepthTest;
    static bool bk_isFog;
    static int32_t bk_slDepthBias;
    static float bk_fDepthBiasSlope;
    static bool bk_vertexProgram;
    static bool bk_fragmentProgram;
    static bool bk_isWriteR;
    static bool bk_isWriteG;
    static bool bk_isWriteB;
    static bool bk_isWriteA;
    static uint32_t bk_viewportX;
    static uint32_t bk_viewportY;
    static uint32_t bk_viewportWidth;
    static uint32_t bk_viewportHeight;
    static bool bk_isEnableStencil;
    static int32_t bk_stencil_op_fail;
    static int32_t bk_stencil_op_zfail;
    static int32_t bk_stencil_op_pass;
    static int32_t bk_stencil_func;
    static int32_t bk_stencil_ref;
    static uint32_t bk_stencil_mask;
    static uint32_t bk_stencil_write_mask;
    static bool bk_isEnableMultiSample;
    static _sSceneFrameBuffer* bk_pFrameBuffer;
    static const _sSerial::_sState* pCurrentState;
    static const _sModel* pCurrentModel;
    static const _sSerial::_sDisplayList* pCurrentDisplayList;

    // Cached setters issue nothing for the value they hold.
    static void setEnableAlphaBlend(bool enable);
    static void setBlendMode(_sScene::BLEND_MODE mode, _sScene::BLEND_FACTOR src, _sScene::BLEND_FACTOR dst);
    static void setEnableBlendModeSeparate(bool enable);
    static void setBlendModeSeparate(_sScene::BLEND_MODE mode, _sScene::BLEND_FACTOR src, _sScene::BLEND_FACTOR dst,
                                     _sScene::BLEND_MODE alphaMode, _sScene::BLEND_FACTOR alphaSrc,
                                     _sScene::BLEND_FACTOR alphaDst);
    static void setBlendColor(const _sSerial::_sColor8& colour);
    // The alpha test switch and, independently, its reference (of 255) with
    // the greater-than comparison.
    static void setEnablePunchThrough(bool enable, uint32_t threshold);
    static void setAlphaTestRef(uint32_t threshold);
    static void setAlphaTestFunc(_sScene::CMP_KIND kind);
    // Always issued.
    static void setCullMode(_sScene::CULL_MODE mode);
    // Kind 0: depth test off, function and write mask untouched.
    static void setDepthMode(_sScene::DEPTHBUFFER_KIND kind, _sScene::CMP_KIND function, bool write);
    static void setEnableWriteDepth(bool enable);
    static void setEnableDepthTest(bool enable);
    static void setEnableStencil(bool enable);
    static void setStencilFail(_sScene::STENCIL_OP_MODE op);
    static void setStencilZFail(_sScene::STENCIL_OP_MODE op);
    static void setStencilPass(_sScene::STENCIL_OP_MODE op);
    static void setStencilFunc(_sScene::CMP_KIND function);
    static void setStencilRef(int32_t ref);
    static void setStencilMask(uint32_t mask);
    static void setStencilWriteMask(uint32_t mask);
    // Always issued.
    static void setColorMask(bool r, bool g, bool b, bool a);
    // Clears the buffers asked for (depth even while depth writes are off);
    // the colour and stencil write masks apply.
    static void clear(bool colour, bool depth, bool stencil, _sSerial::_sColor8 colourValue, float depthValue,
                      uint32_t stencilValue);
    // Always issued: polygon offset factor -slope, units bias x -2.
    static void setDepthBias(int32_t bias, float slope);
    // The current pass's fog; a pass with fog kind 0 changes nothing.
    static void setEnableFog(bool enable);
    static void setEnableMultiSample(bool enable);
    // Always issued, GL convention.
    static void setViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    // y from the top of the record's surface.
    static void setViewport(const _sViewport* viewport);
    static void setScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    static void setViewProjMatrix(const _sSerial::_sMatrix34& view, const _sSerial::_sMatrix44& projection,
                                  _sCamera::PROJ_KIND kind);
    static void setViewProjMatrix(const _sSerial::_sMatrix44& viewProjection, _sCamera::PROJ_KIND kind);
    static void setProjectCameraMatrix();
    // Pixels of the current pass's viewport (the window without a pass) to
    // clip space, y downwards.
    static void set2DScreenMatrix();
    // Pixel projections with a depth mapping; nothing without a current pass.
    static void setUnprojectZViewMatrix();
    static void setUnprojectZWorldMatrix();
    static void setMaterialColor(const _sSerial::_sVector4d& colour);
    // Null is the primary frame buffer. Every switch to the window or a
    // pbuffer re-runs initializeRenderStatus in that target's context.
    static void setRenderTarget(_sSceneFrameBuffer* frameBuffer, bool ignored = false);
    static void setCurrentState(const _sSerial::_sState* state) { pCurrentState = state; }
    static void setCurrentModel(const _sModel* model) { pCurrentModel = model; }
    static void setCurrentDisplayList(const _sSerial::_sDisplayList* list) { pCurrentDisplayList = list; }
    static void initializeRenderStatus();

    // ---- material, texture and geometry binding ----
    // Culling, depth test, blending (the model's forced mode, else the
    // state's), alpha by fill type (or forced alpha), the state's textures
    // and the depth bias with the model's sort group x 128 added.
    static void loadState(const _sSerial::_sState* state, const _sModel* model);
    // The state's textures on units 0 to n - 1; 2D texturing off on units n
    // to 15.
    static void executeTexture(const _sSerial::_sState* state);
    // Binds a texture on a unit with its sampling, recorded the first time
    // into a GL display list that later binds replay; its UV scale, offset
    // and set go to the constant store on every call. Null switches the
    // unit off. Units from 16 up are refused.
    static void loadTexture(uint32_t unit, const _sSerial::_sTexture* texture);
    // A texture on a unit (GL_TEXTURE_2D etc.), or that target off for
    // name 0. Not cached.
    static void setTexture(uint32_t unit, uint32_t target, uint32_t name);
    // The minification filter from the two codes; true when it mipmaps.
    // Codes outside the table set nothing.
    static bool setTextureMinMipFilter(uint32_t target, uint8_t minFilter, uint8_t mipFilter);
    // Binds the geometry's buffers and components and draws every primitive
    // list of the display list with 16-bit indices.
    static void loadDisplayList(const _sSerial::_sDisplayList* list);
    // The descriptor's components, in record order from offset, onto the
    // generic attributes the input record names (-1: skipped, the offset
    // still advances).
    static void setVertexAttr(_sVertexShader::tag_VerrtexAttr* record, uint32_t descriptor, uint32_t stride,
                              void* offset);
    // Disables the attribute arrays the last setVertexAttr enabled.
    static void unsetVertexAttr();
    using VertexElementCallback = void (*)(void* data);
    // Replaces the attribute setup of loadDisplayList; null switches back.
    static void setSetVertexElementCallBack(VertexElementCallback callback, void* data);
    static VertexElementCallback pSetVertexElementCallbackProc;
    static void* pSetVertexElementCallbackData;
    // The manager's shader for the descriptor, bound with its constants.
    static void loadShader(uint32_t descriptor, uint32_t ignored);
    static void loadShader(const _sShader* shader, uint32_t ignored);
    // Immediate primitives: the fixed shader of the record's layout, the
    // texture (or none) on unit 0, then one GL vertex per record, fed both
    // to the fixed-function inputs and to the generic attributes the bound
    // program reads.
    static void drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexP* vertices);
    static void drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPC* vertices);
    static void drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPT* vertices,
                              const _sSerial::_sTexture* texture);
    static void drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPCT* vertices,
                              const _sSerial::_sTexture* texture);
    // The same four layouts by descriptor (0x1, 0x9, 0x21, 0x29) without
    // touching shader or texture; any other descriptor draws nothing.
    static void drawVerticesUP(_sScene::PRIMITIVE_TYPE type, uint32_t count, const void* vertices,
                               uint32_t descriptor);
    static void drawModel(const _sModel* model);
    static void setVertexBuffer(_sSerial::_sGeometry* geometry);

    // Getters answer from the cache.
    static void getEnableAlphaBlend(bool* enable);
    static void getBlendMode(_sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* src, _sScene::BLEND_FACTOR* dst);
    static void getEnableBlendModeSeparate(bool* enable);
    static void getBlendModeSeparate(_sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* src,
                                     _sScene::BLEND_FACTOR* dst, _sScene::BLEND_MODE* alphaMode,
                                     _sScene::BLEND_FACTOR* alphaSrc, _sScene::BLEND_FACTOR* alphaDst);
    static void getBlendColor(_sSerial::_sColor8* colour);
    static void getEnablePunchThrough(bool* enable, uint32_t* threshold);
    static void getAlphaTestRef(uint32_t* threshold);
    static void getAlphaTestFunc(_sScene::CMP_KIND* kind);
    static void getCullMode(_sScene::CULL_MODE* mode);
    static bool getEnableWriteDepth(bool* enable);
    static void getEnableDepthTest(bool* enable);
    // Kind 1 while the depth test is on, else 0.
    static void getDepthMode(_sScene::DEPTHBUFFER_KIND* kind, _sScene::CMP_KIND* function, bool* write);
    static void getColorMask(bool* r, bool* g, bool* b, bool* a);
    static void getDepthBias(int32_t* bias);
    static void getDepthBias(int32_t* bias, float* slope);
    static void getEnableFog(bool* enable);
    static void getEnableMultiSample(bool& enable);
    static void getViewport(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height);
    static void getViewport(_sViewport* viewport);
    // The scissor rectangle is not kept: writes nothing.
    static void getScissor(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height);
    static const _sSerial::_sState* getCurrentState() { return pCurrentState; }
    static const _sModel* getCurrentModel() { return pCurrentModel; }
    static const _sSerial::_sDisplayList* getCurrentDisplayList() { return pCurrentDisplayList; }

    static constexpr uint32_t kInvalidPrimitive = 0xFFFFFFFFu;
    // kInvalidPrimitive for a code outside the table.
    static uint32_t getNativePrimitiveType(_sScene::PRIMITIVE_TYPE type);
    // 0 for a code without a format.
    static uint32_t convertFormat(_sScene::TEXTURE_FORMAT format);
    // The smallest power of two from 2 to 8192 that is at least n (8192
    // above that).
    static uint32_t getDepthTexSize(uint32_t n);
    static uint32_t getPrimCount(uint32_t vertexCount, uint32_t glPrimitive);
    static const char* getGLEnumToString(int32_t value);
    // The live GL state to the debug console.
    static void putCurrentRenderState();
};
