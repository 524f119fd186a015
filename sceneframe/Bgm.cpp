/*
 * Plays a file through an ADXT player that works in memory this object allocates. The channel
 * count and work size are shared statics read in the constructor, so setGlobalParameter affects
 * only players made after it. The control calls do nothing when no player was created.
 */
#include "sceneframe/Bgm.h"

#include <cstdlib>

namespace KScene {

void Bgm::setGlobalParameter(int channels, int flag, int frequency) {
    channel_n_ = channels;
    // Integer arithmetic throughout: every division truncates, as the kit's
    // own sizing does. Wider intermediates keep large inputs from wrapping.
    const long long perChannel = static_cast<long long>(channels) * (frequency / 1000) * 25000 / 44;
    // Two channels with flag 1 at 44100 Hz give 50000 per channel, a stream part of 100352 and a
    // total of 133604 bytes.
    const long long stream = ((flag + 1LL) * perChannel + 2048) / 2048 * 2048;
    const long long size = channels * 16576LL + stream + 100;
    worksize_ = size > 0 && size <= 0x7FFFFFFF ? static_cast<int>(size) : 0;
}

Bgm::Bgm() {
    record_ = new Record{nullptr, nullptr};
    if (worksize_ > 0) {
        record_->work = std::malloc(static_cast<size_t>(worksize_));
    }
    record_->handle = ADXT_Create(channel_n_, record_->work, worksize_);
}

Bgm::~Bgm() {
    if (record_->handle != nullptr) {
        // The player goes before the work memory it was created on.
        ADXT_Destroy(record_->handle);
    }
    std::free(record_->work);
    delete record_;
}

void Bgm::set(const char* fname) {
    if (record_->handle == nullptr) {
        return;
    }
    ADXT_Pause(record_->handle, 1);
    ADXT_StartFname(record_->handle, fname);
}

void Bgm::play() {
    if (record_->handle != nullptr) {
        ADXT_Pause(record_->handle, 0);
    }
}

void Bgm::stop() {
    if (record_->handle != nullptr) {
        ADXT_Stop(record_->handle);
    }
}

}  // namespace KScene
