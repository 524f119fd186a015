// Plays a movie through the kit and shows it as a textured quad. play or playLoop sets the source
// size and the first status; draw then queues procDrawFrame, which makes the buffer and texture on
// first use, polls the player through execute and draws the result. slStatus_ steers this path:
// once it leaves the preparing and playing states, the next callback frees the texture instead of
// drawing. pFrameBuffer_ doubles as the sign that frame resources exist, so buffer and texture are
// made and released together.
#define GL_GLEXT_PROTOTYPES 1
#include "game/core/Sofdec.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "runtime/file/FileManager.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"

bool SofdecHelper::bInitialized_ = false;

namespace {

// The engine's built-in shader for a textured quad without colour.
constexpr uint32_t kQuadShader = 65538;
constexpr _sScene::PRIMITIVE_TYPE kTriangleList = 3;
// Position and one texture coordinate a vertex.
constexpr uint32_t kQuadFormat = 0x21;

// Preparing counts as playing, so the draw path already runs and polls while the kit gets ready.
bool playing(long status) { return status == MWPLY_STAT_PREP || status == MWPLY_STAT_PLAYING; }

}  // namespace

SofdecHelper::~SofdecHelper() {
    destroy();
    destroyFrameTexture();
}

bool SofdecHelper::initialize(MwsfdInitPrm* prm) {
    mwPlyInitSfdFx(prm);
    bInitialized_ = true;
    return true;
}

// Does nothing without an earlier initialize, so a repeated call does not finish the kit twice.
void SofdecHelper::terminate() {
    if (!bInitialized_) return;
    mwPlyFinishSfdFx();
    bInitialized_ = false;
}

bool SofdecHelper::create(MwsfdCrePrm* prm) {
    if (prm == nullptr) return false;
    // A second create without a destroy would lose the first player.
    destroy();
    cprm_ = *prm;
    // The frame buffer and texture are sized from the largest frame: refuse
    // what no texture can hold.
    if (cprm_.max_width < 1 || cprm_.max_width > kTEX_SIZE_MAX || cprm_.max_height < 1 ||
        cprm_.max_height > kTEX_SIZE_MAX)
        return false;
    // A caller's work buffer is used as it is and stays the caller's; one allocated here is marked
    // by bOwnWork_ so that destroy frees it.
    if (cprm_.work == nullptr) {
        const int32_t size = mwPlyCalcWorkCprmSfd(&cprm_);
        void* work = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
        if (work == nullptr) return false;
        cprm_.work = work;
        cprm_.wksize = size;
        bOwnWork_ = true;
    }
    slSrcWidth_ = slDstWidth_ = cprm_.max_width;
    slSrcHeight_ = slDstHeight_ = cprm_.max_height;
    ply_ = mwPlyCreateSofdec(&cprm_);
    // A work buffer allocated above is kept on this failure; the next destroy, create or the
    // destructor frees it.
    if (ply_ == nullptr) return false;
    // Turns off the kit's automatic time update, so getFrameTexture has to advance the time itself
    // before it asks for a frame.
    mwPlySetUpdateTimeAuto(ply_, 0);
    return true;
}

// The player goes before the work buffer it runs in. All fields are reset, so calling this again
// or without a player is harmless.
void SofdecHelper::destroy() {
    if (ply_ != nullptr) mwPlyDestroy(ply_);
    ply_ = nullptr;
    if (bOwnWork_) std::free(cprm_.work);
    bOwnWork_ = false;
    cprm_.work = nullptr;
}

long SofdecHelper::start(const char* file, long width, long height, bool loop) {
    // A size below 1 falls back to the largest frame given to create.
    slSrcWidth_ = width < 1 ? cprm_.max_width : width;
    slSrcHeight_ = height < 1 ? cprm_.max_height : height;
    if (ply_ == nullptr) {
        slStatus_ = kSTAT_NO_PLAYER;
        return slStatus_;
    }
    if (loop) {
        // The looping name is kept in the object, so it outlives the caller's string. It is cut at
        // 255 characters and terminated by hand, as strncpy does not do so for a long name.
        std::strncpy(szFileName_, file != nullptr ? file : "", sizeof(szFileName_) - 1);
        szFileName_[sizeof(szFileName_) - 1] = '\0';
        corvell::FileManager::mwPlyStartFnameLp(ply_, szFileName_);
    } else {
        corvell::FileManager::mwPlyStartFname(ply_, file);
    }
    // Set here and again when the end is seen; execute counts it down.
    slEndCount_ = 1;
    slStatus_ = mwPlyGetStat(ply_);
    return slStatus_;
}

long SofdecHelper::play(const char* file, long width, long height) { return start(file, width, height, false); }

long SofdecHelper::playLoop(const char* file, long width, long height) { return start(file, width, height, true); }

void SofdecHelper::stop() {
    if (ply_ != nullptr) mwPlyStop(ply_);
}

void SofdecHelper::setVolume(long volume) {
    if (ply_ != nullptr && volume >= -960 && volume <= 0) mwPlySetOutVol(ply_, static_cast<int32_t>(volume));
}

void SofdecHelper::setDestination(float x, float y, float z, long width, long height) {
    fDstX_ = x;
    fDstY_ = y;
    fDstZ_ = z;
    slDstWidth_ = width;
    slDstHeight_ = height;
}

void SofdecHelper::execute() {
    if (ply_ == nullptr) {
        slStatus_ = kSTAT_NO_PLAYER;
        return;
    }
    // After an end one call is spent here without polling: slEndCount_ goes from 1 to 0, slEnded_
    // is cleared and the end status stays readable. The call after that polls again.
    if (slEnded_ != 0) {
        const long was = slEndCount_;
        --slEndCount_;
        if (was < 2) slEnded_ = 0;
        return;
    }
    slStatus_ = mwPlyGetStat(ply_);
    if (slStatus_ == MWPLY_STAT_STOP || slStatus_ == MWPLY_STAT_PLAYEND) {
        slEndCount_ = 1;
        slEnded_ = 1;
    } else if (playing(slStatus_)) {
        getFrameTexture();
    }
}

void SofdecHelper::draw() {
    // A leftover frame buffer is reason enough to register: the callback then runs once more after
    // the end and frees the buffer and texture.
    if ((playing(slStatus_) || pFrameBuffer_ != nullptr) && pSceneManager_ != nullptr)
        pSceneManager_->addCallBack(0, &SofdecHelper::procDrawFrame, this);
}

void SofdecHelper::getQuad(float out[6][5]) const {
    const float x = fDstX_, y = fDstY_, z = fDstZ_;
    const float w = static_cast<float>(slDstWidth_), h = static_cast<float>(slDstHeight_);
    // The source fills only a corner of the texture. For a 640 wide movie in a 1024 texture u ends
    // at 639 / 1024, which keeps the linear filter from blending in texels beyond the picture.
    // Without a texture size the result is 0 rather than a division by zero.
    const float u = slTexWidth_ > 0 ? static_cast<float>(slSrcWidth_ - 1) / static_cast<float>(slTexWidth_) : 0.0f;
    const float v = slTexHeight_ > 0 ? static_cast<float>(slSrcHeight_ - 1) / static_cast<float>(slTexHeight_) : 0.0f;
    const float quad[6][5] = {{x, y, z, 0.0f, 0.0f},     {x + w, y, z, u, 0.0f}, {x, y + h, z, 0.0f, v},
                              {x + w, y, z, u, 0.0f},    {x, y + h, z, 0.0f, v}, {x + w, y + h, z, u, v}};
    std::memcpy(out, quad, sizeof(quad));
}

void SofdecHelper::procDrawFrame(void* data) {
    auto* self = static_cast<SofdecHelper*>(data);
    if (!playing(self->slStatus_)) {
        self->destroyFrameTexture();
        return;
    }
    // Made before execute, so that the first frame has somewhere to go. If it fails the player is
    // still polled, and only the drawing is skipped.
    const bool ready = self->pFrameBuffer_ != nullptr || self->createFrameTexture();
    self->execute();
    if (!ready) return;
    _sScene::initializeDirectRender();
    _sRender::set2DScreenMatrix();
    float quad[6][5];
    self->getQuad(quad);
    self->setupTexture();
    _sRender::drawVerticesUP(kTriangleList, 6, quad, kQuadFormat);
    _sScene::terminateDirectRender();
}

// A size of 640 gives 1024, and anything up to 2, even a negative size, gives 2.
long SofdecHelper::searchTexSize(long size) {
    for (long side = 2; side <= kTEX_SIZE_MAX; side *= 2)
        if (side >= size) return side;
    return 0;
}

bool SofdecHelper::createFrameTexture() {
    slTexWidth_ = searchTexSize(slSrcWidth_);
    slTexHeight_ = searchTexSize(slSrcHeight_);
    // A source larger than the largest texture would convert past the buffer.
    if (slTexWidth_ == 0 || slTexHeight_ == 0) return false;
    if (pFrameBuffer_ == nullptr) {
        // Four bytes a pixel: a 640 x 480 movie gets a 1024 x 512 texture and a buffer of 2097152
        // bytes. calloc clears it, so the texture starts as zeros until a frame is converted.
        const size_t size = static_cast<size_t>(slTexWidth_) * static_cast<size_t>(slTexHeight_) * 4;
        pFrameBuffer_ = static_cast<uint8_t*>(std::calloc(size, 1));
        if (pFrameBuffer_ == nullptr) return false;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLuint name = 0;
    glGenTextures(1, &name);
    uTexture_ = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, so the texture is declared complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(slTexWidth_), static_cast<GLsizei>(slTexHeight_), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pFrameBuffer_);
    return true;
}

void SofdecHelper::destroyFrameTexture() {
    std::free(pFrameBuffer_);
    pFrameBuffer_ = nullptr;
    // Only a texture that was made, which was made on a thread with the context.
    if (uTexture_ != 0) {
        const GLuint name = uTexture_;
        glDeleteTextures(1, &name);
        uTexture_ = 0;
    }
}

void SofdecHelper::getFrameTexture() {
    mwPlyUpdateTime(ply_);
    MwsfdFrmInf frame;
    mwPlyGetCurFrm(ply_, &frame);
    // No frame is due yet: the texture keeps its last picture and there is nothing to release.
    if (frame.frame == nullptr) return;
    // The rows set here fit the frame buffer: the source is never larger
    // than the texture the buffer was sized for.
    if (pFrameBuffer_ != nullptr && slSrcWidth_ <= slTexWidth_ && slSrcHeight_ <= slTexHeight_) {
        // Rows are packed at the source width, not the texture width: 640 pixels make 2560 bytes.
        // The upload below reads the buffer with the same width, so the two must change together.
        mwPlyFxSetOutBufPitchHeight(ply_, static_cast<int32_t>(slSrcWidth_ * 4), static_cast<int32_t>(slSrcHeight_));
        mwPlyFxCnvFrmRgba8888(ply_, &frame, pFrameBuffer_);
        if (uTexture_ != 0) {
            glBindTexture(GL_TEXTURE_2D, uTexture_);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(slSrcWidth_),
                            static_cast<GLsizei>(slSrcHeight_), GL_RGBA, GL_UNSIGNED_BYTE, pFrameBuffer_);
        }
    }
    // Reached even when the conversion was skipped, so that each frame obtained is handed back to
    // the kit.
    mwPlyRelCurFrm(ply_, &frame);
}

void SofdecHelper::setupTexture() {
    glEnable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, uTexture_);
    if (_sShaderConstant* constants = standardShaderConstant()) {
        // Scale 1 and offset 0 on set 0 pass the coordinates from getQuad through unchanged.
        constants->textureUVScale[0] = {1.0f, 1.0f, 0.0f, 0.0f};
        constants->textureUVOffset[0] = {0.0f, 0.0f, 0.0f, 0.0f};
        constants->uvSetIndex[0] = 0;
    }
    _sRender::loadShader(kQuadShader, 0);
}
