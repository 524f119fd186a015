// SofdecHelper: the movie kit's player behind the attract movie. The game
// thread creates, starts, stops and destroys the player and registers the
// draw; on the main thread, while its scene pass renders, the player is
// polled, the current frame is converted to RGBA, uploaded into one texture
// and drawn as a quad over the destination.
#pragma once

#include <cstdint>

#include "device/kit/Movie.h"

class _sSceneManager;

class SofdecHelper {
public:
    // The largest texture side; a movie larger than this is refused.
    static constexpr long kTEX_SIZE_MAX = 4096;
    // Status of a helper without a player.
    static constexpr long kSTAT_NO_PLAYER = 4;

    SofdecHelper() = default;
    virtual ~SofdecHelper();
    SofdecHelper(const SofdecHelper&) = delete;
    SofdecHelper& operator=(const SofdecHelper&) = delete;

    static bool initialize(MwsfdInitPrm* prm);
    static void terminate();
    static bool isInitialized() { return bInitialized_; }

    // False when the work buffer cannot be had, the largest frame lies
    // outside 1..4096, or the kit makes no player.
    bool create(MwsfdCrePrm* prm);
    void destroy();
    long play(const char* file, long width, long height);
    long playLoop(const char* file, long width, long height);
    void stop();
    // Ignored outside -960..0 or without a player.
    void setVolume(long volume);

    // Main thread: polls the player and takes its frame.
    void execute();
    // Game thread, draw phase: registers procDrawFrame on the scene pass.
    void draw();
    static void procDrawFrame(void* helper);
    bool createFrameTexture();
    void destroyFrameTexture();
    void getFrameTexture();
    void setupTexture();
    // The smallest of 2, 4, ..., 4096 not below size; 0 above 4096.
    static long searchTexSize(long size);

    void setSceneManager(_sSceneManager* manager) { pSceneManager_ = manager; }
    void setDestination(float x, float y, float z, long width, long height);

    MWPLY getPlayer() const { return ply_; }
    long getStatus() const { return slStatus_; }
    long getEndCount() const { return slEndCount_; }
    long getSrcWidth() const { return slSrcWidth_; }
    long getSrcHeight() const { return slSrcHeight_; }
    long getTexWidth() const { return slTexWidth_; }
    long getTexHeight() const { return slTexHeight_; }
    const uint8_t* getFrameBuffer() const { return pFrameBuffer_; }
    uint32_t getTextureName() const { return uTexture_; }
    // The six vertices of the frame quad: x, y, z, u, v each.
    void getQuad(float out[6][5]) const;

private:
    long start(const char* file, long width, long height, bool loop);

    MWPLY ply_ = nullptr;
    MwsfdCrePrm cprm_{};
    bool bOwnWork_ = false;
    _sSceneManager* pSceneManager_ = nullptr;
    char szFileName_[256] = {};
    float fDstX_ = 0.0f;
    float fDstY_ = 0.0f;
    float fDstZ_ = 0.0f;
    long slDstWidth_ = 0;
    long slDstHeight_ = 0;
    long slSrcWidth_ = 0;
    long slSrcHeight_ = 0;
    long slTexWidth_ = 0;
    long slTexHeight_ = 0;
    long slEndCount_ = 0;
    long slEnded_ = 0;
    long slStatus_ = kSTAT_NO_PLAYER;
    uint8_t* pFrameBuffer_ = nullptr;
    uint32_t uTexture_ = 0;

    static bool bInitialized_;
};
