// movie: the attract movie. The game root owns one; the attract screen
// starts it, polls isPlaying every frame and stops it; the draw phase gives
// it one step a frame, which draws the frame and, two draw phases after a
// stop, destroys the kit's player.
#pragma once

#include <cstdint>

#include "device/kit/Movie.h"

class _sSceneManager;
class SofdecHelper;

// The kit's set-up record followed by its creation record.
struct SofdecParam {
    MwsfdInitPrm init;
    MwsfdCrePrm create;
    SofdecParam();
};
static_assert(sizeof(MwsfdInitPrm) == 8 * 4);

class movie {
public:
    static constexpr const char* kFILE_JAPAN = "./resource/movie/sj_00000.sfd";
    static constexpr const char* kFILE_JAPAN_WIDE = "./resource/movie/Lj_0000.sfd";
    static constexpr const char* kFILE_OTHER = "./resource/movie/sa_00000.sfd";
    static constexpr const char* kFILE_OTHER_WIDE = "./resource/movie/La_0000.sfd";

    movie();
    ~movie();
    movie(const movie&) = delete;
    movie& operator=(const movie&) = delete;

    void init(_sSceneManager* manager);
    void play();
    void stop();
    bool isPlaying() const;
    bool isFinished() const;
    void executeInDrawPhase();
    void finish();

    // The file for a country and screen width.
    static const char* fileFor(long country, bool wide);

    const SofdecParam* getParam() const { return pParam_; }
    SofdecHelper* getHelper() const { return pHelper_; }
    long getStopCount() const { return slStopCount_; }

private:
    SofdecParam* pParam_ = nullptr;
    SofdecHelper* pHelper_ = nullptr;
    _sSceneManager* pSceneManager_ = nullptr;
    long slStopCount_ = 0;
};
