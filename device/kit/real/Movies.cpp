// The real kit's movie player: a movie decoded ahead on the kit's thread
// (pictures queued, sound into a voice of the mixer), shown one movie frame
// per tick of the caller's clock, converted to RGBA rows by libswscale.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "device/kit/Movie.h"
#include "device/kit/real/Calls.h"
#include "device/kit/real/Core.h"
#include "device/kit/real/Media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace device::kit::real {

namespace {

// At this limit a converted picture takes 4096 * 4096 * 4 bytes, 64 MiB, which still fits the
// int32 sizes.
constexpr int32_t kMaxSide = 4096;
// Asked of the caller and checked at creation, but nothing is kept in it: a player's memory is
// allocated here.
constexpr int32_t kWorkSize = 64 * 1024;
// Pictures decoded ahead; sound buffered ahead.
constexpr size_t kQueuedPictures = 4;
// Two seconds, 96000 frames.
constexpr size_t kSoundAhead = kRate * 2;

// av_frame_free wants the address of a pointer and nulls it; here that is the deleter's own copy.
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Picture = std::unique_ptr<AVFrame, FrameFree>;

// Decodes one movie in short passes of run(), each topping up the picture queue. The kit's calls
// use only cancel(), state(), take() and queueEmpty(), which go through atomics or lock_; the
// other members belong to the decoding side and have no guard.
class MovieDecode : public Job {
public:
    enum State { OPENING, RUNNING, ENDED, FAILED };

    MovieDecode(MediaSource source, bool loop, int32_t maxWidth, int32_t maxHeight, std::shared_ptr<Voice> voice)
        : source_(std::move(source)), loop_(loop), maxWidth_(maxWidth), maxHeight_(maxHeight), voice_(std::move(voice)) {}
    ~MovieDecode() override {
        avcodec_free_context(&video_);
        av_packet_free(&packet_);
    }

    // Read only at the head of run(), so a pass under way still finishes. That pass is bounded by
    // the queue's limit.
    void cancel() { cancelled_.store(true, std::memory_order_release); }
    State state() const { return state_.load(std::memory_order_acquire); }

    // The next picture, or null when none is decoded yet.
    Picture take() {
        // The picture leaves the queue for good and the caller owns it, so the decoder cannot
        // touch one being shown.
        std::lock_guard<std::mutex> guard(lock_);
        if (queue_.empty()) return nullptr;
        Picture p = std::move(queue_.front());
        queue_.pop_front();
        return p;
    }
    bool queueEmpty() {
        std::lock_guard<std::mutex> guard(lock_);
        return queue_.empty();
    }

    // One pass: opens the source the first time, then reads until enough pictures wait. Returns
    // true while the movie is still running, false once it is cancelled, failed or ended.
    bool run() override {
        if (cancelled_.load(std::memory_order_acquire)) return false;
        std::string error;
        if (state() == OPENING) {
            if (!open(error)) return fail(error);
            state_.store(RUNNING, std::memory_order_release);
        }
        // The limit is tested between packets only. A packet that frees several pictures, or the
        // final flush, can take the queue past four.
        while (state() == RUNNING && queued() < kQueuedPictures) {
            // A loop goes round only if this round gave pictures; otherwise a source without any
            // would be reopened over and over.
            if (atEnd_ && !(loop_ && shownAny_)) {
                // The last pictures wait to be shown.
                if (queueEmpty()) state_.store(ENDED, std::memory_order_release);
                break;
            }
            if (!readOne(error)) return fail(error);
        }
        return state() == RUNNING;
    }

private:
    size_t queued() {
        std::lock_guard<std::mutex> guard(lock_);
        return queue_.size();
    }

    bool fail(const std::string& error) {
        reportFile(source_.path, error);
        // Lets the voice count as finished once the sound already buffered is mixed.
        voice_->endInput();
        state_.store(FAILED, std::memory_order_release);
        return false;
    }

    // Runs at the start and again for each round of a loop, so whatever it sets up must stand
    // being set up twice: the packet is kept and the picture decoder replaced.
    bool open(std::string& error) {
        if (packet_ == nullptr) packet_ = av_packet_alloc();
        if (packet_ == nullptr) {
            error = "out of memory";
            return false;
        }
        if (!input_.open(source_, error)) return false;
        videoStream_ = av_find_best_stream(input_.format(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoStream_ < 0) {
            error = "holds no pictures";
            return false;
        }
        const AVCodecParameters* par = input_.format()->streams[videoStream_]->codecpar;
        // Checked before a decoder is made, against the size the player was created for.
        if (par->width < 1 || par->height < 1 || par->width > maxWidth_ || par->height > maxHeight_) {
            error = "pictures of " + std::to_string(par->width) + " x " + std::to_string(par->height) +
                    " do not fit the player";
            return false;
        }
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        avcodec_free_context(&video_);
        video_ = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
        if (video_ == nullptr || avcodec_parameters_to_context(video_, par) < 0 ||
            avcodec_open2(video_, codec, nullptr) < 0) {
            error = "its pictures do not decode";
            return false;
        }
        soundStream_ = av_find_best_stream(input_.format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        std::string ignored;
        // Sound is optional: if its decoder does not open, the movie plays silent and the reason
        // is discarded.
        if (soundStream_ >= 0 && !sound_.open(input_.format()->streams[soundStream_]->codecpar, ignored))
            soundStream_ = -1;
        return true;
    }

    // Queues what the picture decoder has; false on a decode error.
    bool receive(std::string& error) {
        // Takes pictures until the decoder asks for more input, so that it has room for the next
        // packet.
        for (;;) {
            Picture frame(av_frame_alloc());
            if (!frame) {
                error = "out of memory";
                return false;
            }
            const int rc = avcodec_receive_frame(video_, frame.get());
            if (rc == AVERROR(EAGAIN)) return true;
            if (rc == AVERROR_EOF) {
                // The decoder reports its end only after it was sent the null packet and gave up
                // its last picture.
                atEnd_ = true;
                return true;
            }
            if (rc < 0) {
                error = "its pictures do not decode";
                return false;
            }
            // Tested again for each picture, since the size may change within a stream after
            // open() accepted it.
            if (frame->width > maxWidth_ || frame->height > maxHeight_) {
                error = "a picture does not fit the player";
                return false;
            }
            // Held just for the push, not while decoding, so that take() on the caller's side is
            // not kept waiting.
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(std::move(frame));
        }
    }

    void soundOut() {
        if (sound_buffer_.empty()) return;
        // Sound the mixer cannot take now is dropped: pictures set the pace.
        voice_->write(sound_buffer_.data(), sound_buffer_.size() / kChannels);
        sound_buffer_.clear();
    }

    // Moves the movie on by one step: a new round, the flush at the end of the input, or one
    // packet. Pictures go to queue_ and sound to the voice.
    bool readOne(std::string& error) {
        if (atEnd_) {
            // Round again from the start.
            atEnd_ = false;
            shownAny_ = false;
            // A flushed decoder takes no more packets, so the next round gets a new one from
            // open().
            avcodec_free_context(&video_);
            return open(error);
        }
        const int rc = av_read_frame(input_.format(), packet_);
        if (rc < 0) {
            // The null packet starts the flush, and receive() then collects the pictures held back
            // for reordering. If even that is refused, the end is marked here, or run() would keep
            // reading past it.
            if (avcodec_send_packet(video_, nullptr) < 0) atEnd_ = true;
            if (soundStream_ >= 0) sound_.decode(nullptr, sound_buffer_);
            soundOut();
            return receive(error);
        }
        bool ok = true;
        if (packet_->stream_index == videoStream_) {
            const int sent = avcodec_send_packet(video_, packet_);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                error = "its pictures do not decode";
                ok = false;
            } else {
                const size_t before = queued();
                ok = receive(error);
                shownAny_ = shownAny_ || queued() > before;
            }
        } else if (packet_->stream_index == soundStream_) {
            // Broken sound leaves the pictures playing.
            if (sound_.decode(packet_, sound_buffer_)) soundOut();
            // Drops what a failed decode left behind, so that it is not played ahead of the next
            // packet's sound.
            sound_buffer_.clear();
        }
        // The one packet is used for every read, so its data must be let go before the next.
        av_packet_unref(packet_);
        return ok;
    }

    MediaSource source_;
    bool loop_;
    int32_t maxWidth_;
    int32_t maxHeight_;
    // Shared with the player and the mixer, so a pass still running after halt() writes into a
    // voice that exists, though nobody hears it.
    std::shared_ptr<Voice> voice_;
    std::atomic<bool> cancelled_{false};
    std::atomic<State> state_{OPENING};
    MediaInput input_;
    AVCodecContext* video_ = nullptr;
    SoundDecoder sound_;
    AVPacket* packet_ = nullptr;
    int videoStream_ = -1;
    int soundStream_ = -1;
    bool atEnd_ = false;
    // Set when a packet of the current round added pictures to the queue, whether or not they have
    // been shown.
    bool shownAny_ = false;
    std::vector<float> sound_buffer_;
    std::mutex lock_;
    std::deque<Picture> queue_;
};

// A player as the caller's handle sees it. The size limits, level, pitch and rows last from one
// movie to the next; decode, voice and current belong to the movie playing and are dropped by
// halt().
struct MoviePlayer {
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int32_t status = MWPLY_STAT_STOP;
    bool autoTime = true;
    int32_t level = 0;
    int32_t pitch = 0;
    int32_t rows = 0;
    std::shared_ptr<MovieDecode> decode;
    std::shared_ptr<Voice> voice;
    Picture current;
    // Raised with each picture shown, so the first is 0. It runs on through a loop rather than
    // starting over.
    int32_t number = -1;
    // True while the caller has the current picture's pointer. advance() then leaves the picture
    // alone, since replacing it would free it under the caller.
    bool held = false;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rgba;

    ~MoviePlayer() { sws_freeContext(scaler); }
};

bool gReady = false;

std::map<const void*, std::unique_ptr<MoviePlayer>>& movies() {
    static std::map<const void*, std::unique_ptr<MoviePlayer>> table;
    return table;
}

// Handles are looked up, not dereferenced, so null or a destroyed player's handle finds nothing
// and the call does nothing.
MoviePlayer* live(const void* handle) {
    auto it = movies().find(handle);
    return it != movies().end() ? it->second.get() : nullptr;
}

bool validRecord(const MwsfdCrePrm* cprm) {
    return cprm != nullptr && cprm->max_width >= 1 && cprm->max_height >= 1 && cprm->max_width <= kMaxSide &&
           cprm->max_height <= kMaxSide;
}

// Cancels before letting go, because the job may be shared with the kit's thread and outlive this
// reference. The status is left to the caller, which knows whether this is a stop, an error or a
// new start.
void halt(MoviePlayer& p) {
    if (p.decode) p.decode->cancel();
    if (p.voice) mixer().remove(p.voice);
    p.decode.reset();
    p.voice.reset();
    p.current.reset();
    p.held = false;
}

// One movie frame on: the next decoded picture becomes the current one.
void advance(MoviePlayer& p) {
    // While the caller holds a picture the movie stands still: the queue fills and decoding pauses
    // with it.
    if (!p.decode || p.held) return;
    if (p.status != MWPLY_STAT_PREP && p.status != MWPLY_STAT_PLAYING) return;
    if (p.decode->state() == MovieDecode::FAILED) {
        p.status = MWPLY_STAT_ERROR;
        halt(p);
        return;
    }
    // If nothing is decoded yet, the current picture and number stay and the next tick tries
    // again. The movie is late then, but skips no picture.
    Picture next = p.decode->take();
    if (next) {
        p.current = std::move(next);
        ++p.number;
        p.status = MWPLY_STAT_PLAYING;
    } else if (p.decode->state() == MovieDecode::ENDED) {
        // ENDED is set only once the queue is empty, so the last picture has had its tick before
        // this.
        p.status = MWPLY_STAT_PLAYEND;
        p.current.reset();
    }
}

void start(MWPLY ply, const char* fname, bool loop, bool range, int32_t startSector, int32_t sectorCount) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    MoviePlayer* p = live(ply);
    if (p == nullptr) return;
    // Comes before the name is checked, so a call with a null or empty name still stops the movie
    // that was playing.
    halt(*p);
    const std::string name = fname != nullptr ? fname : "";
    if (name.empty()) {
        reportFile("(no name)", "no movie to play");
        p->status = MWPLY_STAT_ERROR;
        return;
    }
    p->number = -1;
    p->status = MWPLY_STAT_PREP;
    // No priming here: the sound starts with the first frames written, unlike a stream's.
    p->voice = std::make_shared<Voice>(kSoundAhead);
    const float gain = gainOfLevel(p->level);
    p->voice->setGain(gain, gain);
    p->decode = std::make_shared<MovieDecode>(MediaSource{name, range, startSector, sectorCount}, loop, p->maxWidth,
                                              p->maxHeight, p->voice);
    mixer().add(p->voice);
    schedule(p->decode);
}

}  // namespace

void mwPlyInitSfdFx(const MwsfdInitPrm*) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    gReady = true;
}

void mwPlyFinishSfdFx(void) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    gReady = false;
}

int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm) { return validRecord(cprm) ? kWorkSize : 0; }

MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* cprm) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (!gReady || !validRecord(cprm) || cprm->work == nullptr || cprm->wksize < kWorkSize) return nullptr;
    auto player = std::make_unique<MoviePlayer>();
    player->maxWidth = cprm->max_width;
    player->maxHeight = cprm->max_height;
    // The player's own address is the handle, read before ownership moves into the table.
    MWPLY handle = player.get();
    movies()[handle] = std::move(player);
    return handle;
}

void mwPlyDestroy(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (MoviePlayer* p = live(ply)) {
        halt(*p);
        movies().erase(ply);
    }
}

void mwPlyStop(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (MoviePlayer* p = live(ply)) {
        halt(*p);
        p->status = MWPLY_STAT_STOP;
    }
}

int32_t mwPlyGetStat(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    MoviePlayer* p = live(ply);
    if (p == nullptr) return MWPLY_STAT_ERROR;
    // A failure shows as soon as the kit's thread met it.
    if (p->decode && p->decode->state() == MovieDecode::FAILED) {
        p->status = MWPLY_STAT_ERROR;
        // Drops the failed job, so later calls just return the error status kept in the player.
        halt(*p);
    }
    return p->status;
}

void mwPlySetUpdateTimeAuto(MWPLY ply, int32_t sw) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    // Chooses whether stepMovies() moves this player on. mwPlyUpdateTime does so either way, so
    // using both advances two pictures a step.
    if (MoviePlayer* p = live(ply)) p->autoTime = sw != 0;
}

void mwPlyUpdateTime(MWPLY ply) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (MoviePlayer* p = live(ply)) advance(*p);
}

void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmInf* frm) {
    if (frm == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    *frm = MwsfdFrmInf{};
    MoviePlayer* p = live(ply);
    // A second call before the release also leaves the record blank: a picture is handed out once
    // at a time.
    if (p == nullptr || p->status != MWPLY_STAT_PLAYING || !p->current || p->held) return;
    p->held = true;
    frm->frame = p->current.get();
    frm->width = p->current->width;
    frm->height = p->current->height;
    frm->number = p->number;
}

void mwPlyFxSetOutBufPitchHeight(MWPLY ply, int32_t pitch, int32_t height) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (MoviePlayer* p = live(ply)) {
        // Negative sizes become 0, since the conversion casts the pitch to an unsigned type. At 0
        // nothing is copied.
        p->pitch = std::max(pitch, 0);
        p->rows = std::max(height, 0);
    }
}

void mwPlyFxCnvFrmRgba8888(MWPLY ply, const MwsfdFrmInf* frm, uint8_t* buffer) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    MoviePlayer* p = live(ply);
    // Only the picture handed out by mwPlyGetCurFrm and not yet released is converted; a stale
    // record is ignored.
    if (p == nullptr || frm == nullptr || buffer == nullptr || !p->held || frm->frame != p->current.get()) return;
    const AVFrame* f = p->current.get();
    // The context is reused while size and pixel format stay the same. Input and output are
    // equally large, so only the format changes.
    p->scaler = sws_getCachedContext(p->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                     f->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (p->scaler == nullptr) return;
    // Whole rows into our own buffer, then only what the caller's rows hold.
    const int stride = f->width * 4;
    p->rgba.resize(static_cast<size_t>(stride) * static_cast<size_t>(f->height));
    uint8_t* planes[4] = {p->rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(p->scaler, f->data, f->linesize, 0, f->height, planes, strides);
    const int rows = std::min(p->rows, f->height);
    // For a picture 640 wide the stride is 2560 bytes. A pitch of 2048 copies the left 512 pixels
    // of each row; a pitch of 4096 copies all 2560 and leaves the rest of the caller's row as it
    // was.
    const size_t bytes = static_cast<size_t>(std::min(p->pitch, stride));
    for (int y = 0; y < rows; ++y)
        std::memcpy(buffer + static_cast<size_t>(y) * static_cast<size_t>(p->pitch),
                    p->rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(stride), bytes);
}

void mwPlyRelCurFrm(MWPLY ply, const MwsfdFrmInf* frm) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    MoviePlayer* p = live(ply);
    // Lets advance() move on again. A record of some other picture does not release the current
    // one.
    if (p != nullptr && frm != nullptr && frm->frame == p->current.get()) p->held = false;
}

void mwPlySetOutVol(MWPLY ply, int32_t vol) {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    if (MoviePlayer* p = live(ply)) {
        // Kept in the player too, so a level set before the start applies to the next voice.
        p->level = limitLevel(vol);
        const float gain = gainOfLevel(p->level);
        if (p->voice) p->voice->setGain(gain, gain);
    }
}

void mwPlyStartFname(MWPLY ply, const char* fname) { start(ply, fname, false, false, 0, 0); }
void mwPlyStartFnameLp(MWPLY ply, const char* fname) { start(ply, fname, true, false, 0, 0); }
void mwPlyStartFnameRange(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount) {
    start(ply, fname, false, true, startSector, sectorCount);
}
void mwPlyStartFnameRangeLp(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount) {
    start(ply, fname, true, true, startSector, sectorCount);
}

void stepMovies() {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    for (auto& [handle, p] : movies())
        if (p->autoTime) advance(*p);
}

void stopAllMovies() {
    std::lock_guard<std::recursive_mutex> lock(kitLock());
    // Players stay in the table, so their handles remain good for a new start.
    for (auto& [handle, p] : movies()) halt(*p);
}

}  // namespace device::kit::real
