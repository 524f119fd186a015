// Drives GL render state through static setters that keep a copy of what they last sent. Many
// setters compare with that bk_ copy and call GL only on a difference, so a GL call that bypasses
// them can leave later changes unsent. setRenderTarget switches between framebuffer objects and
// GLX drawables; for a GLX drawable it runs initializeRenderStatus, which resets the copy and
// issues start-up GL state. The projection helpers build a matrix from the current pass or the
// window size and load it as GL_PROJECTION. What the getters report comes from the copy, while
// putCurrentRenderState asks GL itself.
#define GL_GLEXT_PROTOTYPES 1
#include "src/scene/GL/Render.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cmath>

#include "src/scene/Debug.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Texture.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"

// The copy of GL state the setters compare with. initializeRenderStatus assigns the same start
// values to the entries it resets, so change both places together.
bool _sRender::bk_isAlphaBlend = false;
bool _sRender::bk_isBlendModeSeparate = false;
uint8_t _sRender::bk_BlendMode = 0;
// Blend, compare and stencil entries are indices into bope_list, bfct_list, zcmp_list and
// stencil_op_table, not GL enums.
uint8_t _sRender::bk_BlendSrc = 1;
uint8_t _sRender::bk_BlendDst = 0;
uint8_t _sRender::bk_BlendModeAlpha = 0;
uint8_t _sRender::bk_BlendSrcAlpha = 1;
uint8_t _sRender::bk_BlendDstAlpha = 0;
_sSerial::_sColor8 _sRender::bk_BlendColor = _sSerial::_sColor8::zero;
bool _sRender::bk_isPunchThrough = false;
int32_t _sRender::bk_AlphaCompareKind = 6;
uint32_t _sRender::bk_ulThresholdNumber = 0;
// 2 means no culling, as setCullMode reads it.
uint8_t _sRender::bk_CullMode = 2;
// initializeRenderStatus pairs this index with GL_LEQUAL.
int32_t _sRender::bk_DepthCompareKind = 5;
bool _sRender::bk_isWriteDepth = true;
bool _sRender::bk_isEnableDepthTest = true;
bool _sRender::bk_isFog = false;
int32_t _sRender::bk_slDepthBias = 0;
float _sRender::bk_fDepthBiasSlope = 0.0f;
bool _sRender::bk_vertexProgram = false;
bool _sRender::bk_fragmentProgram = false;
bool _sRender::bk_isWriteR = true;
bool _sRender::bk_isWriteG = true;
bool _sRender::bk_isWriteB = true;
bool _sRender::bk_isWriteA = true;
uint32_t _sRender::bk_viewportX = 0xFFFFFFFFu;
uint32_t _sRender::bk_viewportY = 0xFFFFFFFFu;
uint32_t _sRender::bk_viewportWidth = 0;
uint32_t _sRender::bk_viewportHeight = 0;
bool _sRender::bk_isEnableStencil = false;
int32_t _sRender::bk_stencil_op_fail = 0;
int32_t _sRender::bk_stencil_op_zfail = 0;
int32_t _sRender::bk_stencil_op_pass = 0;
int32_t _sRender::bk_stencil_func = 1;
int32_t _sRender::bk_stencil_ref = 0;
uint32_t _sRender::bk_stencil_mask = 0xFFFFFFFFu;
uint32_t _sRender::bk_stencil_write_mask = 0xFFFFFFFFu;
bool _sRender::bk_isEnableMultiSample = true;
_sSceneFrameBuffer* _sRender::bk_pFrameBuffer = nullptr;
const _sSerial::_sState* _sRender::pCurrentState = nullptr;
const _sModel* _sRender::pCurrentModel = nullptr;
const _sSerial::_sDisplayList* _sRender::pCurrentDisplayList = nullptr;

namespace {

// The framebuffer object bound last; 0 is the window's.
uint32_t bk_fb = 0;

// The alpha greater-than comparison of the punch-through test.
constexpr int32_t kAlphaGreater = 6;
// Arguments at or above these counts are ignored, which keeps them from indexing the tables. A
// count must never exceed the length of its table.
constexpr uint32_t kBlendModeCount = 5;
constexpr uint32_t kBlendFactorCount = 13;
constexpr uint32_t kCmpKindCount = 12;
constexpr uint32_t kStencilOpCount = 8;
constexpr uint32_t kFogKindCount = 4;
constexpr float kEpsilon = 1.1920929e-7f;

void setEnabled(GLenum cap, bool enable) {
    if (enable) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

// Stores value in the cache entry; true when that changed it.
template <class T, class U>
bool changed(T& cache, U value) {
    // Compares after the cast, so the value is judged in the form it would be stored in. The copy
    // is updated before the GL call, so a caller that gets true must issue it.
    if (cache == static_cast<T>(value)) return false;
    cache = static_cast<T>(value);
    return true;
}

// A cached switch: GL only when the value changes.
void switchCached(bool& cache, GLenum cap, bool enable) {
    if (changed(cache, enable)) setEnabled(cap, enable);
}

// glAlphaFunc takes function and reference together, so a change of either resends both from the
// copy. A threshold of 128 is sent as 128 / 255, about 0.502; GL clamps anything above 1.
void issueAlphaFunc() {
    glAlphaFunc(_sRender::zcmp_list[_sRender::bk_AlphaCompareKind],
                static_cast<GLclampf>(static_cast<float>(_sRender::bk_ulThresholdNumber) / 255.0f));
}

void issueStencilOp() {
    glStencilOp(_sRender::stencil_op_table[_sRender::bk_stencil_op_fail],
                _sRender::stencil_op_table[_sRender::bk_stencil_op_zfail],
                _sRender::stencil_op_table[_sRender::bk_stencil_op_pass]);
}

void issueStencilFunc() {
    glStencilFunc(_sRender::zcmp_list[_sRender::bk_stencil_func], _sRender::bk_stencil_ref, _sRender::bk_stencil_mask);
}

// One stencil operation entry; the three go to GL together.
void setStencilOpEntry(int32_t& entry, _sScene::STENCIL_OP_MODE op) {
    if (op < kStencilOpCount && changed(entry, op)) issueStencilOp();
}

// The blend equation, cached on its own.
void setBlendEquation(_sScene::BLEND_MODE mode) {
    if (mode < kBlendModeCount && changed(_sRender::bk_BlendMode, mode)) glBlendEquationEXT(_sRender::bope_list[mode]);
}

// Colours are packed as 0xAARRGGBB: shift 24 picks alpha, 16 red, 8 green, 0 blue. 0xFF becomes 1
// and 0x80 about 0.502.
float channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFFu) * (1.0f / 255.0f); }

// The pixel projections: x from [0, W] and y from [0, H] (downwards) to
// [-1, 1] and [1, -1], with the third row given.
_sSerial::_sMatrix44 pixelMatrix(float width, float height, float m20, float m21, float m22, float m23) {
    // The first two rows stand for x * 2 / W - 1 and 1 - y * 2 / H, with w kept at 1. At W 800 and
    // H 600, pixel (400, 150) becomes (0, 0.5). Width and height must not be 0.
    _sSerial::_sMatrix44 m = _sSerial::_sMatrix44::zero;
    m.m[0][0] = 2.0f / width;
    m.m[0][3] = -1.0f;
    m.m[1][1] = -2.0f / height;
    m.m[1][3] = 1.0f;
    m.m[2][0] = m20;
    m.m[2][1] = m21;
    m.m[2][2] = m22;
    m.m[2][3] = m23;
    m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

// ---- blending and alpha -----------------------------------------------------

void _sRender::setEnableAlphaBlend(bool enable) { switchCached(bk_isAlphaBlend, GL_BLEND, enable); }

// The equation and the factor pair are checked apart: one bad factor drops both factors, but the
// equation still applies.
void _sRender::setBlendMode(_sScene::BLEND_MODE mode, _sScene::BLEND_FACTOR src, _sScene::BLEND_FACTOR dst) {
    setBlendEquation(mode);
    if (src < kBlendFactorCount && dst < kBlendFactorCount && (bk_BlendSrc != src || bk_BlendDst != dst)) {
        bk_BlendSrc = static_cast<uint8_t>(src);
        bk_BlendDst = static_cast<uint8_t>(dst);
        glBlendFunc(bfct_list[src], bfct_list[dst]);
    }
}

// Sends nothing to GL; it only opens or closes setBlendModeSeparate, which returns at once while
// this is false.
void _sRender::setEnableBlendModeSeparate(bool enable) { bk_isBlendModeSeparate = enable; }

void _sRender::setBlendModeSeparate(_sScene::BLEND_MODE mode, _sScene::BLEND_FACTOR src, _sScene::BLEND_FACTOR dst,
                                    _sScene::BLEND_MODE alphaMode, _sScene::BLEND_FACTOR alphaSrc,
                                    _sScene::BLEND_FACTOR alphaDst) {
    if (!bk_isBlendModeSeparate) return;
    setBlendEquation(mode);
    if (alphaMode < kBlendModeCount) bk_BlendModeAlpha = static_cast<uint8_t>(alphaMode);
    // All four factors must be valid, since they go to GL in one call. The equation above has
    // already been applied by then.
    if (src >= kBlendFactorCount || dst >= kBlendFactorCount || alphaSrc >= kBlendFactorCount ||
        alphaDst >= kBlendFactorCount)
        return;
    if (bk_BlendSrc == src && bk_BlendDst == dst && bk_BlendSrcAlpha == alphaSrc && bk_BlendDstAlpha == alphaDst) return;
    bk_BlendSrc = static_cast<uint8_t>(src);
    bk_BlendDst = static_cast<uint8_t>(dst);
    bk_BlendSrcAlpha = static_cast<uint8_t>(alphaSrc);
    bk_BlendDstAlpha = static_cast<uint8_t>(alphaDst);
    glBlendFuncSeparateEXT(bfct_list[src], bfct_list[dst], bfct_list[alphaSrc], bfct_list[alphaDst]);
}

void _sRender::setBlendColor(const _sSerial::_sColor8& colour) {
    if (!changed(bk_BlendColor, colour)) return;
    glBlendColorEXT(channel(colour.argb, 16), channel(colour.argb, 8), channel(colour.argb, 0),
                    channel(colour.argb, 24));
}

// A new threshold also puts the comparison back to greater-than, replacing one set by
// setAlphaTestFunc, even when enable is false. With the threshold unchanged only the switch is
// touched.
void _sRender::setEnablePunchThrough(bool enable, uint32_t threshold) {
    switchCached(bk_isPunchThrough, GL_ALPHA_TEST, enable);
    if (!changed(bk_ulThresholdNumber, threshold)) return;
    bk_AlphaCompareKind = kAlphaGreater;
    issueAlphaFunc();
}

void _sRender::setAlphaTestRef(uint32_t threshold) {
    if (changed(bk_ulThresholdNumber, threshold)) issueAlphaFunc();
}

void _sRender::setAlphaTestFunc(_sScene::CMP_KIND kind) {
    if (kind < kCmpKindCount && changed(bk_AlphaCompareKind, kind)) issueAlphaFunc();
}

// ---- culling, depth, stencil, masks -------------------------------------------

void _sRender::setCullMode(_sScene::CULL_MODE mode) {
    // 1 culls back faces, 2 nothing, and any other value front faces. Front means clockwise, by
    // the glFrontFace call in initializeRenderStatus. The calls are made each time, without
    // comparing.
    if (mode == 2) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(mode == 1 ? GL_BACK : GL_FRONT);
    }
    bk_CullMode = static_cast<uint8_t>(mode);
}

// Kind 0 switches the test off and ignores function and write; their copies stay for the next
// enabling call. GL writes no depth while the test is off, so the mask need not change.
void _sRender::setDepthMode(_sScene::DEPTHBUFFER_KIND kind, _sScene::CMP_KIND function, bool write) {
    if (kind == 0) {
        setEnableDepthTest(false);
        return;
    }
    setEnableDepthTest(true);
    if (function < kCmpKindCount && changed(bk_DepthCompareKind, function)) glDepthFunc(zcmp_list[function]);
    setEnableWriteDepth(write);
}

void _sRender::setEnableWriteDepth(bool enable) {
    if (changed(bk_isWriteDepth, enable)) glDepthMask(enable ? GL_TRUE : GL_FALSE);
}

void _sRender::setEnableDepthTest(bool enable) { switchCached(bk_isEnableDepthTest, GL_DEPTH_TEST, enable); }

void _sRender::setEnableStencil(bool enable) { switchCached(bk_isEnableStencil, GL_STENCIL_TEST, enable); }

void _sRender::setStencilFail(_sScene::STENCIL_OP_MODE op) { setStencilOpEntry(bk_stencil_op_fail, op); }

void _sRender::setStencilZFail(_sScene::STENCIL_OP_MODE op) { setStencilOpEntry(bk_stencil_op_zfail, op); }

void _sRender::setStencilPass(_sScene::STENCIL_OP_MODE op) { setStencilOpEntry(bk_stencil_op_pass, op); }

void _sRender::setStencilFunc(_sScene::CMP_KIND function) {
    if (function < kCmpKindCount && changed(bk_stencil_func, function)) issueStencilFunc();
}

void _sRender::setStencilRef(int32_t ref) {
    if (changed(bk_stencil_ref, ref)) issueStencilFunc();
}

void _sRender::setStencilMask(uint32_t mask) {
    if (changed(bk_stencil_mask, mask)) issueStencilFunc();
}

void _sRender::setStencilWriteMask(uint32_t mask) {
    if (changed(bk_stencil_write_mask, mask)) glStencilMask(mask);
}

void _sRender::setColorMask(bool r, bool g, bool b, bool a) {
    bk_isWriteR = r;
    bk_isWriteG = g;
    bk_isWriteB = b;
    bk_isWriteA = a;
    glColorMask(r ? GL_TRUE : GL_FALSE, g ? GL_TRUE : GL_FALSE, b ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
}

void _sRender::clear(bool colour, bool depth, bool stencil, _sSerial::_sColor8 colourValue, float depthValue,
                     uint32_t stencilValue) {
    if (!colour && !depth && !stencil) return;
    // Remembered because glClear obeys the depth mask: with writes off, a depth clear would do
    // nothing.
    const bool writeDepth = bk_isWriteDepth;
    GLbitfield mask = 0;
    if (colour) {
        glClearColor(channel(colourValue.argb, 16), channel(colourValue.argb, 8), channel(colourValue.argb, 0),
                     channel(colourValue.argb, 24));
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        mask |= GL_DEPTH_BUFFER_BIT;
        // Goes through the setter so that copy and GL stay equal; the restoring call at the end
        // then reaches GL only if the old value differs.
        setEnableWriteDepth(true);
        glClearDepth(depthValue);
    }
    if (stencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(static_cast<GLint>(stencilValue));
    }
    glClear(mask);
    setEnableWriteDepth(writeDepth);
}

void _sRender::setDepthBias(int32_t bias, float slope) {
    // With no bias the offset is switched off. Otherwise both signs are flipped: bias 3 and slope
    // 1.5 give glPolygonOffset(-1.5, -6), which lowers the depth values.
    if (bias == 0 && std::fabs(slope) <= kEpsilon) {
        glPolygonOffset(0.0f, 0.0f);
        glDisable(GL_POLYGON_OFFSET_FILL);
    } else {
        glPolygonOffset(-slope, static_cast<float>(bias) * -2.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
    }
    bk_slDepthBias = bias;
    bk_fDepthBiasSlope = slope;
}

// A fragment program cannot see GL's fog switch: the shader programs fog
// only while program.env[0].x of the fragment target is 1.
namespace {
void setFragmentFogSwitch(bool on) {
    if (!qv::g_glh_helper.fragment_program) return;
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, on ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
}
}  // namespace

void _sRender::setEnableFog(bool enable) {
    const _sSceneManager* pass = _sSceneManager::getCurrent();
    // Fog settings come from the current pass, so having no pass is treated like switching fog
    // off.
    if (!enable || pass == nullptr) {
        if (bk_isFog) {
            glDisable(GL_FOG);
            setFragmentFogSwitch(false);
            bk_isFog = false;
        }
        return;
    }
    _sScene::FOG_KIND kind = 0;
    float density = 0.0f, fogNear = 0.0f, fogFar = 0.0f;
    _sSerial::_sColor8 colour;
    pass->getFog(&kind, &density, &fogNear, &fogFar, &colour);
    // Returns before touching GL: a pass without a usable kind leaves the switch as it was. The
    // test also guards the fog_list index.
    if (kind == 0 || kind >= kFogKindCount) return;
    // The GL switch and the one for fragment programs change together and only on a transition,
    // but mode, range and colour are sent on every enabling call because another pass may be
    // current.
    if (!bk_isFog) {
        glEnable(GL_FOG);
        setFragmentFogSwitch(true);
        bk_isFog = true;
    }
    glFogi(GL_FOG_MODE, static_cast<GLint>(fog_list[kind]));
    glFogf(GL_FOG_DENSITY, density);
    glFogf(GL_FOG_START, fogNear);
    glFogf(GL_FOG_END, fogFar);
    const GLfloat rgba[4] = {
        static_cast<float>(colour.getR()) / 255.0f, static_cast<float>(colour.getG()) / 255.0f,
        static_cast<float>(colour.getB()) / 255.0f, static_cast<float>(colour.getA()) / 255.0f};
    glFogfv(GL_FOG_COLOR, rgba);
}

void _sRender::setEnableMultiSample(bool enable) { switchCached(bk_isEnableMultiSample, GL_MULTISAMPLE_ARB, enable); }

// ---- viewport and projections ----------------------------------------------------

void _sRender::setViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    bk_viewportX = x;
    bk_viewportY = y;
    bk_viewportWidth = width;
    bk_viewportHeight = height;
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void _sRender::setViewport(const _sViewport* viewport) {
    if (viewport == nullptr) return;
    // The record counts y from the top and GL from the bottom. On a surface 600 high, y 10 with
    // height 100 becomes 600 - 10 - 100 = 490. A surfaceHeight of -1 means the window's height.
    const uint32_t surface =
        viewport->surfaceHeight == -1 ? _sSystem::ulWindowSizeY : static_cast<uint32_t>(viewport->surfaceHeight);
    setViewport(viewport->x, surface - viewport->y - viewport->height, viewport->width, viewport->height);
}

// Passed on as given, so y counts from the bottom as GL does, unlike the _sViewport form of
// setViewport. No copy is kept.
void _sRender::setScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    glScissor(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void _sRender::setViewProjMatrix(const _sSerial::_sMatrix34& view, const _sSerial::_sMatrix44& projection,
                                 _sCamera::PROJ_KIND kind) {
    _sSerial::_sMatrix44 m;
    m.setMul(projection, view);
    setViewProjMatrix(m, kind);
}

void _sRender::setViewProjMatrix(const _sSerial::_sMatrix44& viewProjection, _sCamera::PROJ_KIND) {
    // The matrix mode stays at GL_PROJECTION on return, so code that loads a modelview matrix must
    // select it itself. The modelview matrix is not touched.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&viewProjection.m[0][0]);
    // The standard constant store comes with the shader manager; the
    // manager that stands until then has none.
}

void _sRender::setProjectCameraMatrix() {
    const _sSceneManager* pass = _sSceneManager::getCurrent();
    if (pass == nullptr) return;
    setViewProjMatrix(pass->mtxViewProj, _sCamera::kPROJ_PERSPECTIVE);
}

void _sRender::set2DScreenMatrix() {
    uint32_t width = _sSystem::ulWindowSizeX;
    uint32_t height = _sSystem::ulWindowSizeY;
    // The size of the pass's viewport replaces the window size when there is a pass, so pixel
    // coordinates span that area. The depth row is 2z - 1, which takes 0 to -1 and 1 to 1.
    if (const _sSceneManager* pass = _sSceneManager::getCurrent()) pass->getViewport(nullptr, nullptr, &width, &height);
    setViewProjMatrix(pixelMatrix(static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f, 2.0f, -1.0f),
                      _sCamera::kPROJ_ORTHO);
}

// Pixel coordinates span the whole window here, not the pass's viewport. For near 1 and far 3 the
// depth row is z + 2, so z -1 gives 1 and z -3 gives -1. Near and far must differ, as their
// difference is the divisor.
void _sRender::setUnprojectZViewMatrix() {
    const _sSceneManager* pass = _sSceneManager::getCurrent();
    if (pass == nullptr) return;
    const float n = pass->fNear;
    const float f = pass->fFar;
    setViewProjMatrix(pixelMatrix(static_cast<float>(_sSystem::ulWindowSizeX),
                                  static_cast<float>(_sSystem::ulWindowSizeY), 0.0f, 0.0f, 2.0f / (f - n),
                                  (f + n) / (f - n)),
                      _sCamera::kPROJ_ORTHO);
}

// The depth row works out as -(z + t) / f, with t the z translation of the view matrix: t -20, z
// -30 and f 100 give 0.5. The far distance must not be 0.
void _sRender::setUnprojectZWorldMatrix() {
    const _sSceneManager* pass = _sSceneManager::getCurrent();
    if (pass == nullptr) return;
    const float f = pass->fFar;
    const float t = pass->mtxView.m[2][3];
    setViewProjMatrix(pixelMatrix(static_cast<float>(_sSystem::ulWindowSizeX),
                                  static_cast<float>(_sSystem::ulWindowSizeY), 0.0f, 0.0f, -1.0f / f, -t / f),
                      _sCamera::kPROJ_ORTHO);
}

void _sRender::setMaterialColor(const _sSerial::_sVector4d&) {
    // Only the standard constant store takes the material colour, and it
    // comes with the shader manager.
}

// ---- render target and start-up -----------------------------------------------

void _sRender::setRenderTarget(_sSceneFrameBuffer* frameBuffer, bool) {
    if (frameBuffer == bk_pFrameBuffer) return;
    _sSceneFrameBuffer* const previous = bk_pFrameBuffer;
    bk_pFrameBuffer = frameBuffer;
    _sSceneFrameBuffer* target = frameBuffer != nullptr ? frameBuffer : _sScene::_pPrimaryFrameBuffer;
    if (target == nullptr) return;

    // Binding a framebuffer object does not change the current context, so no GLX call is needed
    // and the state copy still applies: this branch returns without initializeRenderStatus.
    if (frameBuffer != nullptr && frameBuffer->isFrameBufferObject()) {
        const _sSceneFrameBufferDef::_sSceneFrameBufferParam& param = frameBuffer->getParam();
        const uint32_t name = frameBuffer->getFrameBufferObject();
        if (bk_fb != name) {
            bk_fb = name;
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
        }
        // Attachments are set on every switch to this target, even when its object is still bound,
        // so textures replaced in param take effect.
        if (param.pColorTexture != nullptr) {
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                      param.pColorTexture->getTextureTarget(), param.pColorTexture->getTextureName(),
                                      0);
        }
        // A depth renderbuffer wins over the depth texture, but only when param has a depth
        // texture at all; without one the depth attachment is left alone.
        if (param.pDepthTexture != nullptr) {
            if (frameBuffer->getDepthRenderBuffer() != 0) {
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             frameBuffer->getDepthRenderBuffer());
            } else {
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                          param.pDepthTexture->getTextureTarget(),
                                          param.pDepthTexture->getTextureName(), 0);
            }
        }
        return;
    }

    // The object must be unbound before drawing to a GLX drawable, or drawing would still land in
    // its attachments.
    if (bk_fb != 0) {
        bk_fb = 0;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    const _sSceneFrameBufferGLX* glx = target->getGLX();
    if (glx == nullptr) return;
    // glXMakeCurrent flushes the outgoing context, so it is skipped when the right context and
    // drawable are already current.
    if (glXGetCurrentContext() != glx->context || glXGetCurrentDrawable() != glx->drawable) {
        if (!glXMakeCurrent(g_pDisplay, glx->drawable, glx->context)) {
            // GL stays on the previous target: so does the cache.
            bk_pFrameBuffer = previous;
            return;
        }
    }
    // Runs even when glXMakeCurrent was skipped. Drawables can have different contexts, each with
    // its own GL state, while the bk_ copy is shared by all.
    initializeRenderStatus();
    // The cache's start values name no target; it now describes this one.
    bk_pFrameBuffer = frameBuffer;
}

void _sRender::initializeRenderStatus() {
    bk_isAlphaBlend = false;
    bk_isBlendModeSeparate = false;
    bk_BlendMode = 0;
    bk_BlendSrc = 1;
    bk_BlendDst = 0;
    bk_BlendModeAlpha = 0;
    bk_BlendSrcAlpha = 1;
    bk_BlendDstAlpha = 0;
    bk_isPunchThrough = false;
    bk_AlphaCompareKind = kAlphaGreater;
    bk_ulThresholdNumber = 0;
    bk_CullMode = 2;
    bk_DepthCompareKind = 5;
    bk_isWriteDepth = true;
    bk_isEnableDepthTest = true;
    bk_isFog = false;
    bk_slDepthBias = 0;
    bk_fDepthBiasSlope = 0.0f;
    bk_vertexProgram = false;
    bk_fragmentProgram = false;
    bk_isWriteR = bk_isWriteG = bk_isWriteB = bk_isWriteA = true;
    bk_viewportX = bk_viewportY = 0xFFFFFFFFu;
    bk_viewportWidth = bk_viewportHeight = 0;
    bk_isEnableStencil = false;
    bk_stencil_op_fail = bk_stencil_op_zfail = bk_stencil_op_pass = 0;
    bk_stencil_func = 1;
    bk_stencil_ref = 0;
    bk_stencil_mask = 0xFFFFFFFFu;
    bk_stencil_write_mask = 0xFFFFFFFFu;
    bk_isEnableMultiSample = true;
    bk_pFrameBuffer = nullptr;
    pCurrentState = nullptr;
    pCurrentModel = nullptr;
    pCurrentDisplayList = nullptr;

    // These calls go to GL directly: the setters would find the copy just written equal to the
    // wanted value and send nothing.
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glPolygonMode(GL_FRONT, GL_FILL);
    glFrontFace(GL_CW);
    glClearDepth(1.0);
    glClearStencil(0);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    // The cached reference, so that a first punch-through with threshold 0
    // finds GL as the cache says.
    issueAlphaFunc();
    glDisable(GL_FOG);
    // Has to follow GL_FOG, or fragment programs would go on fogging with the old switch.
    setFragmentFogSwitch(false);
    // With this flag only the test is switched off. Otherwise the write mask, function and
    // operations are also brought to the copied start values: full mask, index 1 as GL_ALWAYS and
    // index 0 as GL_KEEP.
    if (_sSystem::ulFlags & _sSystem::FLAG_CLEAR_NO_STENCIL) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glStencilMask(0xFFFFFFFFu);
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glEnable(GL_MULTISAMPLE_ARB);
    // With the two calls after it, this takes shader objects and ARB programs out of use, so
    // drawing starts on the fixed pipeline.
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

void _sRender::setTexture(uint32_t unit, uint32_t target, uint32_t name) {
    // Without multitexturing, unit is ignored and the call acts on the only unit. With it, the
    // chosen unit stays active on return.
    if (qv::g_glh_helper.multi_texture) glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    // Name 0 switches the target off on this unit and leaves its binding alone. Only the given
    // target is touched, so a cube map target enabled earlier stays enabled.
    if (name != 0) {
        glEnable(target);
        glBindTexture(target, name);
    } else {
        glDisable(target);
    }
}

// ---- getters -------------------------------------------------------------------

void _sRender::getEnableAlphaBlend(bool* enable) { *enable = bk_isAlphaBlend; }

// This answers from the copy without asking GL, so the values are indices as passed to the
// setters. The pointers must not be null.
void _sRender::getBlendMode(_sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* src, _sScene::BLEND_FACTOR* dst) {
    *mode = bk_BlendMode;
    *src = bk_BlendSrc;
    *dst = bk_BlendDst;
}

void _sRender::getEnableBlendModeSeparate(bool* enable) { *enable = bk_isBlendModeSeparate; }

void _sRender::getBlendModeSeparate(_sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* src,
                                    _sScene::BLEND_FACTOR* dst, _sScene::BLEND_MODE* alphaMode,
                                    _sScene::BLEND_FACTOR* alphaSrc, _sScene::BLEND_FACTOR* alphaDst) {
    getBlendMode(mode, src, dst);
    *alphaMode = bk_BlendModeAlpha;
    *alphaSrc = bk_BlendSrcAlpha;
    *alphaDst = bk_BlendDstAlpha;
}

void _sRender::getBlendColor(_sSerial::_sColor8* colour) { *colour = bk_BlendColor; }

void _sRender::getEnablePunchThrough(bool* enable, uint32_t* threshold) {
    *enable = bk_isPunchThrough;
    *threshold = bk_ulThresholdNumber;
}

void _sRender::getAlphaTestRef(uint32_t* threshold) { *threshold = bk_ulThresholdNumber; }

void _sRender::getAlphaTestFunc(_sScene::CMP_KIND* kind) { *kind = static_cast<_sScene::CMP_KIND>(bk_AlphaCompareKind); }

void _sRender::getCullMode(_sScene::CULL_MODE* mode) { *mode = bk_CullMode; }

bool _sRender::getEnableWriteDepth(bool* enable) {
    *enable = bk_isWriteDepth;
    return bk_isWriteDepth;
}

void _sRender::getEnableDepthTest(bool* enable) { *enable = bk_isEnableDepthTest; }

// Any kind other than 0 given to setDepthMode comes back as 1, since only the switch is stored.
void _sRender::getDepthMode(_sScene::DEPTHBUFFER_KIND* kind, _sScene::CMP_KIND* function, bool* write) {
    *kind = bk_isEnableDepthTest ? 1 : 0;
    *function = static_cast<_sScene::CMP_KIND>(bk_DepthCompareKind);
    *write = bk_isWriteDepth;
}

void _sRender::getColorMask(bool* r, bool* g, bool* b, bool* a) {
    *r = bk_isWriteR;
    *g = bk_isWriteG;
    *b = bk_isWriteB;
    *a = bk_isWriteA;
}

void _sRender::getDepthBias(int32_t* bias) { *bias = bk_slDepthBias; }

void _sRender::getDepthBias(int32_t* bias, float* slope) {
    *bias = bk_slDepthBias;
    *slope = bk_fDepthBiasSlope;
}

void _sRender::getEnableFog(bool* enable) { *enable = bk_isFog; }

void _sRender::getEnableMultiSample(bool& enable) { enable = bk_isEnableMultiSample; }

// Until the first setViewport after initializeRenderStatus, x and y are 0xFFFFFFFF and the sizes
// 0.
void _sRender::getViewport(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) {
    *x = bk_viewportX;
    *y = bk_viewportY;
    *width = bk_viewportWidth;
    *height = bk_viewportHeight;
}

void _sRender::getViewport(_sViewport* viewport) {
    // y comes from the copy and so counts from the bottom, while setViewport takes a record with y
    // from the top. surfaceHeight is not written.
    getViewport(&viewport->x, &viewport->y, &viewport->width, &viewport->height);
}

void _sRender::getScissor(uint32_t*, uint32_t*, uint32_t*, uint32_t*) {}

// ---- diagnostics -------------------------------------------------------------------

void _sRender::putCurrentRenderState() {
    // The values printed below are read from GL, not from the bk_ copy, so comparing them with the
    // getters shows where the two differ.
    auto enabled = [](GLenum cap) { return glIsEnabled(cap) ? "TRUE" : "FALSE"; };
    auto integer = [](GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    };
    auto name = [&](GLenum pname) { return getGLEnumToString(integer(pname)); };
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    GLboolean colourMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    GLfloat accum[4] = {};
    glGetFloatv(GL_ACCUM_CLEAR_VALUE, accum);
    GLfloat clearIndex = 0.0f;
    glGetFloatv(GL_INDEX_CLEAR_VALUE, &clearIndex);
    auto flag = [](GLboolean b) { return b ? "TRUE" : "FALSE"; };

    _sDebug::putConsole("GL_SCISSOR_TEST = %s", enabled(GL_SCISSOR_TEST));
    _sDebug::putConsole("GL_SCISSOR_BOX = %d, %d, %d, %d", box[0], box[1], box[2], box[3]);
    _sDebug::putConsole("GL_ALPHA_TEST = %s", enabled(GL_ALPHA_TEST));
    _sDebug::putConsole("GL_ALPHA_TEST_FUNC = %s", name(GL_ALPHA_TEST_FUNC));
    // GL scales this float when asked for an integer: a reference of 1.0 prints as 2147483647, not
    // 1. GL_DEPTH_CLEAR_VALUE below behaves the same.
    _sDebug::putConsole("GL_ALPHA_TEST_REF = %d", integer(GL_ALPHA_TEST_REF));
    _sDebug::putConsole("GL_STENCIL_TEST = %s", enabled(GL_STENCIL_TEST));
    _sDebug::putConsole("GL_STENCIL_FUNC = %s", name(GL_STENCIL_FUNC));
    _sDebug::putConsole("GL_STENCIL_VALUE_MASK = %d", integer(GL_STENCIL_VALUE_MASK));
    _sDebug::putConsole("GL_STENCIL_REF = %d", integer(GL_STENCIL_REF));
    _sDebug::putConsole("GL_STENCIL_FAIL = %s", name(GL_STENCIL_FAIL));
    _sDebug::putConsole("GL_STENCIL_PASS_DEPTH_FAIL = %s", name(GL_STENCIL_PASS_DEPTH_FAIL));
    _sDebug::putConsole("GL_STENCIL_PASS_DEPTH_PASS = %s", name(GL_STENCIL_PASS_DEPTH_PASS));
    _sDebug::putConsole("GL_DEPTH_TEST = %s", enabled(GL_DEPTH_TEST));
    _sDebug::putConsole("GL_DEPTH_FUNC = %s", name(GL_DEPTH_FUNC));
    _sDebug::putConsole("GL_BLEND = %s", enabled(GL_BLEND));
    _sDebug::putConsole("GL_BLEND_SRC = %s", name(GL_BLEND_SRC));
    _sDebug::putConsole("GL_BLEND_DST = %s", name(GL_BLEND_DST));
    _sDebug::putConsole("GL_DITHER = %s", enabled(GL_DITHER));
    _sDebug::putConsole("GL_INDEX_LOGIC_OP = %s", enabled(GL_INDEX_LOGIC_OP));
    _sDebug::putConsole("GL_COLOR_LOGIC_OP = %s", enabled(GL_COLOR_LOGIC_OP));
    _sDebug::putConsole("GL_LOGIC_OP_MODE = %s", name(GL_LOGIC_OP_MODE));
    _sDebug::putConsole("GL_DRAW_BUFFER = %d", integer(GL_DRAW_BUFFER));
    _sDebug::putConsole("GL_INDEX_WRITEMASK = %d", integer(GL_INDEX_WRITEMASK));
    _sDebug::putConsole("GL_COLOR_WRITEMASK = %s, %s, %s, %s", flag(colourMask[0]), flag(colourMask[1]),
                        flag(colourMask[2]), flag(colourMask[3]));
    // GL has one depth write flag; it fills all four places.
    _sDebug::putConsole("GL_DEPTH_WRITEMASK = %s, %s, %s, %s", flag(depthMask), flag(depthMask), flag(depthMask),
                        flag(depthMask));
    _sDebug::putConsole("GL_STENCIL_WRITEMASK = %d", integer(GL_STENCIL_WRITEMASK));
    _sDebug::putConsole("GL_COLOR_CLEAR_VALUE = %f, %f, %f, %f", clearColour[0], clearColour[1], clearColour[2],
                        clearColour[3]);
    _sDebug::putConsole("GL_INDEX_CLEAR_VALUE = %f", clearIndex);
    _sDebug::putConsole("GL_DEPTH_CLEAR_VALUE = %d", integer(GL_DEPTH_CLEAR_VALUE));
    _sDebug::putConsole("GL_STENCIL_CLEAR_VALUE = %d", integer(GL_STENCIL_CLEAR_VALUE));
    _sDebug::putConsole("GL_ACCUM_CLEAR_VALUE = %f, %f, %f, %f", accum[0], accum[1], accum[2], accum[3]);
    _sDebug::putConsole("");
}
