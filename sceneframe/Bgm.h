// KScene::Bgm: one stream of music on the audio kit's stream player. The
// game plays its music through its own sound classes; this is the
// framework's plain player.
#pragma once

#include "device/kit/Players.h"

namespace KScene {

class Bgm {
public:
    // Before any Bgm is made: the channel count, the stream flag (0 or 1)
    // and the sampling frequency in Hz give the work size of every player.
    static void setGlobalParameter(int channels, int flag, int frequency);

    Bgm();
    ~Bgm();
    Bgm(const Bgm&) = delete;
    Bgm& operator=(const Bgm&) = delete;

    // Starts loading the file held paused; play lets it sound.
    void set(const char* fname);
    void play();
    void stop();

    ADXT handle() const { return record_ != nullptr ? record_->handle : nullptr; }

    static inline int channel_n_ = 0;
    static inline int worksize_ = 0;

private:
    struct Record {
        void* work;
        ADXT handle;
    };
    Record* record_ = nullptr;
};

}  // namespace KScene
