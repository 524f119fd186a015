// The real kit's stream players: a file or a sector range decoded ahead on
// the kit's thread into a voice of the mixer, once or looping.
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "device/kit/Players.h"
#include "device/kit/real/Calls.h"
#include "device/kit/real/Core.h"
#include "device/kit/real/Media.h"

namespace device::kit::real {

namespace {

// A second of sound buffered ahead; decoding stops while less than a block
// of room is left.
constexpr size_t kAheadFrames = kRate;
// With 48000 frames of ring, decoding goes on until more than 45952 are buffered.
constexpr size_t kBlockFrames = 2048;
// A stream sounds once a quarter of a second is decoded.
constexpr size_t kPrimeFrames = kRate / 4;

// Decodes one stream in passes of run(), each filling the voice's ring. Decoded frames wait in
// pending_ until the ring takes them, so that nothing is lost when a packet yields more than there
// is room for.
class Playback : public Job {
public:
    Playback(MediaSource source, bool loop, std::shared_ptr<Voice> voice)
        : file_(source), name_(source.path), loop_(loop), voice_(std::move(voice)) {}

    void cancel() { cancelled_.store(true, std::memory_order_release); }

    bool run() override {
        // Tested once a pass; a pass under way ends when the ring is full, as a halted voice has
        // no reader.
        if (cancelled_.load(std::memory_order_acquire)) return false;
        std::string error;
        if (!opened_) {
            if (!file_.open(error)) return fail(error);
            opened_ = true;
        }
        while (voice_->space() >= kBlockFrames) {
            // Old frames go out before new ones are decoded. With room in the ring, false means
            // pending_ is empty, so what is in it after the decode is new.
            if (flushPending()) continue;
            if (ended_) {
                // Reached only after the drained tail has been written, or the voice could count
                // as finished with frames still to come.
                voice_->endInput();
                return false;
            }
            const SoundFile::Step step = file_.decode(pending_, error);
            if (step == SoundFile::Step::FAILED) return fail(error);
            if (step == SoundFile::Step::END) {
                // A loop goes on from the first frame through the same
                // resampler, so that no gap opens at the seam.
                if (loop_ && producedSinceStart_) {
                    producedSinceStart_ = false;
                    if (!file_.rewind(error)) return fail(error);
                } else {
                    // Only the true end empties the resampler. At a loop's seam its held frames
                    // run on into the next round.
                    file_.drain(pending_);
                    ended_ = true;
                }
            }
            if (!pending_.empty()) producedSinceStart_ = true;
        }
        return true;
    }

private:
    // Writes what is decoded and waiting; true while something was written.
    bool flushPending() {
        if (pending_.size() <= pendingAt_) {
            pending_.clear();
            pendingAt_ = 0;
            return false;
        }
        const size_t frames = (pending_.size() - pendingAt_) / kChannels;
        const size_t written = voice_->write(pending_.data() + pendingAt_, frames);
        // Counted in floats, not frames: if 1500 of 2048 waiting frames fit, this becomes 3000 and
        // the next write brings the other 548.
        pendingAt_ += written * kChannels;
        return written > 0;
    }

    bool fail(const std::string& error) {
        reportFile(name_, error);
        // What is already buffered still plays out, even if it is less than the priming amount.
        voice_->endInput();
        return false;
    }

    SoundFile file_;
    std::string name_;
    bool loop_;
    std::shared_ptr<Voice> voice_;
    std::atomic<bool> cancelled_{false};
    bool opened_ = false;
    bool ended_ = false;
    bool producedSinceStart_ = false;
    std::vector<float> pending_;
    size_t pendingAt_ = 0;
};

// The pause and the level belong to the stream and outlast its voice: start() applies them to each
// new one.
struct Stream {
    bool paused = false;
    int32_t level = 0;
    std::shared_ptr<Voice> voice;
    std::shared_ptr<Playback> playback;
};

std::map<const void*, std::unique_ptr<Stream>>& streams() {
    static std::map<const void*, std::unique_ptr<Stream>> table;
    return table;
}

// A lookup by address, so null or a destroyed stream's handle is ignored by the calls.
Stream* live(ADXT adxt) {
    auto it = streams().find(adxt);
    return it != streams().end() ? it->second.get() : nullptr;
}

// Cancels first, since the kit's thread may share the job and keep it alive after the reset.
// Removing the voice silences it at once, whatever the ring still holds.
void halt(Stream& s) {
    if (s.playback) s.playback->cancel();
    if (s.voice) mixer().remove(s.voice);
    s.playback.reset();
    s.voice.reset();
}

void start(ADXT adxt, const char* fname, bool loop, bool range, int32_t startSector, int32_t sectorCount) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    Stream* s = live(adxt);
    if (s == nullptr) return;
    // Done before the name is looked at, so an empty name also stops what was playing.
    halt(*s);
    const std::string name = fname != nullptr ? fname : "";
    if (name.empty()) {
        reportFile("(no name)", "no stream to play");
        return;
    }
    s->voice = std::make_shared<Voice>(kAheadFrames, kPrimeFrames);
    const float gain = gainOfLevel(s->level);
    s->voice->setGain(gain, gain);
    // Gain and pause are set before the mixer gets the voice, so a paused stream lets no sound
    // slip out.
    s->voice->setPaused(s->paused);
    s->playback = std::make_shared<Playback>(MediaSource{name, range, startSector, sectorCount}, loop, s->voice);
    mixer().add(s->voice);
    schedule(s->playback);
}

}  // namespace

ADXT ADXT_Create(int32_t maxch, void* work, int32_t worksize) {
    // The work area must be given but is not used; the record is allocated here.
    if (maxch <= 0 || work == nullptr || worksize <= 0) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    auto stream = std::make_unique<Stream>();
    // The record's own address serves as the handle.
    ADXT handle = reinterpret_cast<ADXT>(stream.get());
    streams()[handle] = std::move(stream);
    return handle;
}

void ADXT_Destroy(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (Stream* s = live(adxt)) {
        // The job and the voice are let go before the record that refers to them is erased.
        halt(*s);
        streams().erase(adxt);
    }
}

void ADXT_Pause(ADXT adxt, int32_t sw) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (Stream* s = live(adxt)) {
        s->paused = sw != 0;
        // A paused voice is not read, so its ring fills up and decoding waits; on resuming, the
        // sound continues from the same frame.
        if (s->voice) s->voice->setPaused(s->paused);
    }
}

void ADXT_Stop(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (Stream* s = live(adxt)) halt(*s);
}

void ADXT_SetOutVol(ADXT adxt, int32_t vol) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (Stream* s = live(adxt)) {
        // Stored limited, so a level set with nothing playing is used by the next start.
        s->level = limitLevel(vol);
        const float gain = gainOfLevel(s->level);
        if (s->voice) s->voice->setGain(gain, gain);
    }
}

void ADXT_StartFname(ADXT adxt, const char* fname) { start(adxt, fname, false, false, 0, 0); }
void ADXT_StartFnameLp(ADXT adxt, const char* fname) { start(adxt, fname, true, false, 0, 0); }
void ADXT_StartFnameRange(ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount) {
    start(adxt, fname, false, true, startSector, sectorCount);
}
void ADXT_StartFnameRangeLp(ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount) {
    start(adxt, fname, true, true, startSector, sectorCount);
}

void stopAllStreams() {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    // Only the playing ends; the records stay, and their handles can start again.
    for (auto& [handle, stream] : streams()) halt(*stream);
}

}  // namespace device::kit::real
