/*
 * Reads media through FFmpeg and turns its sound into interleaved stereo floats at the mixer's
 * rate. MediaInput gives the demuxer a host file, or a sector range of one, as if it were a whole
 * file; SoundDecoder takes the packets, decodes them to frames and resamples those; SoundFile
 * joins the two for one audio stream. Samples are appended to the caller's vector at each step. At
 * the real end the caller drains the resampler, as decodeWhole does, while a rewind carries on
 * with the same resampler.
 */
#include "device/kit/real/Media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "device/kit/AdxFile.h"
#include "device/kit/real/Mixer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace device::kit::real {

namespace {

constexpr int kIoBufferSize = 32 * 1024;

std::string ffError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// The bytes [base, base + length) of a host file.
struct MediaInput::File {
    int fd = -1;
    int64_t base = 0;
    int64_t length = 0;
    // Counted from base, not from the start of the host file, and kept between 0 and length.
    int64_t position = 0;

    ~File() {
        if (fd >= 0) ::close(fd);
    }

    // FFmpeg's read callback. It hands out no byte past the range and reports the end as
    // AVERROR_EOF, not as 0. pread leaves the descriptor's own offset alone, so position is the
    // only place to keep up to date.
    static int read(void* opaque, uint8_t* buffer, int size) {
        File* f = static_cast<File*>(opaque);
        const int64_t left = f->length - f->position;
        if (left <= 0) return AVERROR_EOF;
        const size_t want = static_cast<size_t>(std::min<int64_t>(size, left));
        ssize_t n;
        do {
            n = ::pread(f->fd, buffer, want, static_cast<off_t>(f->base + f->position));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return AVERROR(EIO);
        if (n == 0) return AVERROR_EOF;
        f->position += n;
        return static_cast<int>(n);
    }

    // FFmpeg's seek callback, also asked for the size through AVSEEK_SIZE. Offsets are within the
    // range: with base 4096 and length 1000, seeking to -100 from the end gives 900, and the next
    // read starts at byte 4996 of the host file.
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        File* f = static_cast<File*>(opaque);
        if (whence & AVSEEK_SIZE) return f->length;
        int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: break;
            case SEEK_CUR: target += f->position; break;
            case SEEK_END: target += f->length; break;
            default: return AVERROR(EINVAL);
        }
        if (target < 0 || target > f->length) return AVERROR(EINVAL);
        f->position = target;
        return target;
    }
};

MediaInput::MediaInput() = default;
MediaInput::~MediaInput() { close(); }

// The order matters: the demuxer reads through io_, and io_ holds a plain pointer to file_. With
// custom I/O avformat_close_input leaves io_ to its owner. The buffer is freed through io_ because
// FFmpeg may have replaced the one first allocated.
void MediaInput::close() {
    if (format_ != nullptr) avformat_close_input(&format_);
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    file_.reset();
}

bool MediaInput::open(const MediaSource& source, std::string& error) {
    close();
    auto file = std::make_unique<File>();
    file->fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (file->fd < 0 || fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot be opened";
        return false;
    }
    file->length = st.st_size;
    if (source.range) {
        // Widened before multiplying, since a byte offset can exceed 32 bits.
        const int64_t start = static_cast<int64_t>(source.startSector) * ADXF_SECTOR_SIZE;
        const int64_t length = static_cast<int64_t>(source.sectorCount) * ADXF_SECTOR_SIZE;
        if (source.startSector < 0 || source.sectorCount < 0 || start > st.st_size) {
            error = "sector range outside the file";
            return false;
        }
        file->base = start;
        // A range that runs past the end is shortened: in a file of 10000 bytes, a start at 8192
        // leaves at most 1808. A start exactly at the end is accepted and gives an empty range.
        file->length = std::min<int64_t>(length, st.st_size - start);
    }
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    io_ = buffer != nullptr ? avio_alloc_context(buffer, kIoBufferSize, 0, file.get(), &File::read, nullptr, &File::seek)
                            : nullptr;
    if (io_ == nullptr) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    // Moving the unique_ptr does not move the File, so the pointer already given to io_ stays
    // good. From here on a failure leaves the members set, for close to free.
    file_ = std::move(file);
    format_ = avformat_alloc_context();
    if (format_ == nullptr) {
        error = "out of memory";
        return false;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    int rc = avformat_open_input(&format_, nullptr, nullptr, nullptr);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        format_ = nullptr;
        error = "not readable media (" + ffError(rc) + ")";
        return false;
    }
    rc = avformat_find_stream_info(format_, nullptr);
    if (rc < 0) {
        error = "no stream information (" + ffError(rc) + ")";
        return false;
    }
    return true;
}

SoundDecoder::~SoundDecoder() {
    avcodec_free_context(&codec_);
    swr_free(&resampler_);
    av_frame_free(&frame_);
}

bool SoundDecoder::open(const AVCodecParameters* parameters, std::string& error) {
    // Only the codec is replaced when a file is opened again. The resampler stays, so the samples
    // it still holds run on into the next pass.
    avcodec_free_context(&codec_);
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        error = "no decoder for its sound";
        return false;
    }
    codec_ = avcodec_alloc_context3(codec);
    if (codec_ == nullptr || avcodec_parameters_to_context(codec_, parameters) < 0 ||
        avcodec_open2(codec_, codec, nullptr) < 0) {
        error = "its sound decoder does not open";
        return false;
    }
    if (frame_ == nullptr) frame_ = av_frame_alloc();
    if (frame_ == nullptr) {
        error = "out of memory";
        return false;
    }
    return true;
}

bool SoundDecoder::convert(const AVFrame* frame, std::vector<float>& out) {
    // Made from the first decoded frame, whose format, rate and layout are then known. Later
    // frames go through the same resampler.
    if (resampler_ == nullptr) {
        AVChannelLayout in{};
        // A frame without a named layout gets FFmpeg's default for its channel count, with at
        // least one channel.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
            av_channel_layout_default(&in, std::max(frame->ch_layout.nb_channels, 1));
        else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0)
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int rc = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLT, kRate, &in,
                                           static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (rc < 0 || swr_init(resampler_) < 0) {
            swr_free(&resampler_);
            return false;
        }
    }
    // This is an upper bound, so the vector is grown to it and then cut to what was written. With
    // 200 floats present, room for 600 frames makes it 1400, and 512 frames written cut it to
    // 1224.
    const int room = swr_get_out_samples(resampler_, frame->nb_samples);
    if (room < 0) return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(room) * kChannels);
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + at);
    const int n = swr_convert(resampler_, &target, room, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
    out.resize(at + static_cast<size_t>(std::max(n, 0)) * kChannels);
    return n >= 0;
}

// Sends one packet and takes out every frame it yields, so the decoder has room for the next
// packet. A null packet flushes the frames still held back.
bool SoundDecoder::decode(const AVPacket* packet, std::vector<float>& out) {
    if (codec_ == nullptr) return false;
    int rc = avcodec_send_packet(codec_, packet);
    // AVERROR_EOF means the decoder was already flushed, which is no failure.
    if (rc < 0 && rc != AVERROR_EOF) return false;
    for (;;) {
        rc = avcodec_receive_frame(codec_, frame_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        const bool ok = convert(frame_, out);
        av_frame_unref(frame_);
        if (!ok) return false;
    }
}

// Converting with no input gets out the samples the resampler holds back. If no frame was ever
// converted there is no resampler and nothing to add.
void SoundDecoder::drain(std::vector<float>& out) {
    if (resampler_ == nullptr) return;
    const int room = swr_get_out_samples(resampler_, 0);
    if (room <= 0) return;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(room) * kChannels);
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + at);
    const int n = swr_convert(resampler_, &target, room, nullptr, 0);
    out.resize(at + static_cast<size_t>(std::max(n, 0)) * kChannels);
}

SoundFile::~SoundFile() { av_packet_free(&packet_); }

bool SoundFile::openInput(std::string& error) {
    if (!input_.open(source_, error)) return false;
    stream_ = av_find_best_stream(input_.format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        error = "holds no sound";
        return false;
    }
    return sound_.open(input_.format()->streams[stream_]->codecpar, error);
}

bool SoundFile::open(std::string& error) {
    if (packet_ == nullptr) packet_ = av_packet_alloc();
    if (packet_ == nullptr) {
        error = "out of memory";
        return false;
    }
    return openInput(error);
}

// Handles one packet. END can still append samples, so the caller must use out before acting on
// the result. The resampler is not drained here, because a looping caller may rewind and go on.
SoundFile::Step SoundFile::decode(std::vector<float>& out, std::string& error) {
    const int rc = av_read_frame(input_.format(), packet_);
    if (rc < 0) {
        // The decoder's last frames, then the end.
        sound_.decode(nullptr, out);
        return Step::END;
    }
    bool ok = true;
    // Packets of other streams are skipped, so MORE does not promise new samples.
    if (packet_->stream_index == stream_) ok = sound_.decode(packet_, out);
    av_packet_unref(packet_);
    if (!ok) {
        error = "its sound does not decode";
        return Step::FAILED;
    }
    return Step::MORE;
}

// Starts over by opening the source again instead of seeking, which gives a fresh demuxer and
// codec.
bool SoundFile::rewind(std::string& error) { return openInput(error); }

// Replaces the contents of out with at most maxFrames frames. On failure during decoding, out may
// hold part of the sound, and the caller has to clear it.
bool decodeWhole(const MediaSource& source, size_t maxFrames, std::vector<float>& out, std::string& error) {
    SoundFile file(source);
    if (!file.open(error)) return false;
    out.clear();
    for (;;) {
        const SoundFile::Step step = file.decode(out, error);
        if (step == SoundFile::Step::FAILED) return false;
        // Checked before the end, so a sound that reaches the limit skips the drain.
        if (out.size() / kChannels >= maxFrames) break;
        if (step == SoundFile::Step::END) {
            file.drain(out);
            break;
        }
    }
    // The last packet can overshoot: with a limit of 100 frames and 130 decoded, 200 floats
    // remain.
    out.resize(std::min(out.size(), maxFrames * kChannels));
    return true;
}

}  // namespace device::kit::real
