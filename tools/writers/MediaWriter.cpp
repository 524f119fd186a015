/*
 * Encodes caller-drawn pictures and computed or given samples through FFmpeg into an MPEG program
 * stream or an ADX file. Both public paths follow one order: allocate the output context, open the
 * encoders (which adds the streams), start the file, encode frame after frame, flush each encoder
 * with a null frame, then write the trailer. A Writer on the stack owns the FFmpeg objects and
 * carries the reason of a failure until it is copied to the caller's error. One frame and one
 * packet are reused for sound and pictures alike.
 */
#include "tools/writers/MediaWriter.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace mpegwriter {

namespace {

// At 48000 samples and 25 pictures a second, each picture covers exactly 1920 samples, so the
// divisions by kFps below leave no remainder.
constexpr int kFps = 25;
constexpr int kSoundRate = 48000;

// The destructor runs on each return path, so an early failure needs no cleanup of its own.
// Members still null are accepted by FFmpeg's free functions; out is tested because its pb is
// read.
struct Writer {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::string error;

    ~Writer() {
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (out != nullptr) {
            // The file has to be closed while the context still exists, since freeing the context
            // does not close pb.
            if (out->pb != nullptr) avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }

    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const std::string& what) {
        error = what;
        return false;
    }

    // Opens the file, writes the header and makes the frame and packet.
    bool start(const std::string& path) {
        // The header describes the streams, so every openEncoder call must come before this. The
        // muxer may also replace the streams' time bases here.
        if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0)
            return fail("the file cannot be written");
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        return frame != nullptr && packet != nullptr ? true : fail("out of memory");
    }

    // Returns the opened encoder, owned by the caller, or null. setUp is a plain function pointer,
    // so the lambdas passed in cannot capture anything.
    AVCodecContext* openEncoder(AVCodecID id, AVStream*& stream, void (*setUp)(AVCodecContext*)) {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (codec == nullptr) return nullptr;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (c == nullptr) return nullptr;
        setUp(c);
        // Some containers want the codec's headers in their own header instead of in the packets.
        // The flag takes effect only if set before avcodec_open2.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream = avformat_new_stream(out, nullptr);
        if (stream == nullptr || avcodec_open2(c, codec, nullptr) < 0 ||
            avcodec_parameters_from_context(stream->codecpar, c) < 0) {
            // A stream already added is not freed here: it belongs to out and goes with it.
            avcodec_free_context(&c);
            return nullptr;
        }
        // This is a request to the muxer; encode reads the value back from the stream because the
        // header step can change it.
        stream->time_base = c->time_base;
        return c;
    }

    // Sends the frame (null: the end) and writes every packet that comes out.
    bool encode(AVCodecContext* c, AVStream* stream, const AVFrame* f) {
        if (avcodec_send_frame(c, f) < 0) return fail("the encoder refused a frame");
        for (;;) {
            const int rc = avcodec_receive_packet(c, packet);
            // EAGAIN means the encoder wants another frame, EOF that a flush is complete. Both are
            // the normal end of draining, and one frame may yield no packet at all.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return fail("the encoder failed");
            // Packets carry the encoder's ticks, while the muxer reads the stream's. With a
            // 1/90000 stream, picture 2 at 1/25 would become 7200.
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so the same packet can receive the
            // next one.
            if (av_interleaved_write_frame(out, packet) < 0) return fail("the muxer failed");
        }
    }
};

// Values outside the byte range are cut before rounding: -3 gives 0, 90.26 gives 90 and 300 gives
// 255.
uint8_t clampByte(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

}  // namespace

bool writeMovie(const std::string& path, int width, int height, int frames, const DrawFrame& draw,
                const SoundAt& soundAt, std::string& error) {
    Writer w;
    // Chroma is stored at half width and half height, so odd sizes cannot be split into 2 x 2
    // blocks. Zero frames are accepted and skip the picture loop.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || frames < 0) {
        error = "the picture size must be even and positive";
        return false;
    }
    if (avformat_alloc_output_context2(&w.out, nullptr, "mpeg", path.c_str()) < 0 || w.out == nullptr) {
        error = "no MPEG program stream muxer";
        return false;
    }
    // Statics carry the size into the captureless lambda below. They are shared by all calls, so
    // two movies must not be set up at the same time.
    static int sWidth, sHeight;
    sWidth = width;
    sHeight = height;
    w.video = w.openEncoder(AV_CODEC_ID_MPEG1VIDEO, w.videoStream, [](AVCodecContext* c) {
        c->width = sWidth;
        c->height = sHeight;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = AVRational{1, kFps};
        c->framerate = AVRational{kFps, 1};
        c->gop_size = 12;
        // Without B pictures, coding order equals display order.
        c->max_b_frames = 0;
        c->bit_rate = 8000000;
        // Encodes at the fixed quantizer given in global_quality, 2 in FFmpeg's lambda units,
        // instead of steering towards the bit rate.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
    });
    if (w.video == nullptr) {
        error = "no MPEG-1 encoder";
        return false;
    }
    if (soundAt) {
        w.sound = w.openEncoder(AV_CODEC_ID_MP2, w.soundStream, [](AVCodecContext* c) {
            c->sample_fmt = AV_SAMPLE_FMT_S16;
            c->sample_rate = kSoundRate;
            c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            c->bit_rate = 192000;
            c->time_base = AVRational{1, kSoundRate};
        });
        if (w.sound == nullptr) {
            error = "no MP2 encoder";
            return false;
        }
    }
    if (!w.start(path)) return (error = w.error, false);
    // One buffer serves all pictures and is not cleared between them: draw finds the previous
    // picture in it and must leave its size unchanged.
    std::vector<Rgb> pixels(size_t(width) * size_t(height));
    const int64_t soundFrames = static_cast<int64_t>(frames) * kSoundRate / kFps;
    int64_t soundDone = 0;
    for (int n = 0; n < frames; ++n) {
        // Sound up to this picture's time first.
        while (w.sound != nullptr &&
               soundDone < std::min<int64_t>(soundFrames, (static_cast<int64_t>(n) + 1) * kSoundRate / kFps)) {
            // Drops the last buffer; the fields that av_frame_get_buffer sizes its allocation from
            // must then be set again.
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = kSoundRate;
            w.frame->nb_samples = w.sound->frame_size;
            av_channel_layout_copy(&w.frame->ch_layout, &w.sound->ch_layout);
            if (av_frame_get_buffer(w.frame, 0) < 0) return (error = "out of memory", false);
            auto* s = reinterpret_cast<int16_t*>(w.frame->data[0]);
            // Samples are interleaved left, right. Blocks are always whole, so soundAt can be
            // asked past the movie's end: with blocks of 1152, one picture needs 1920 samples but
            // receives two blocks, 2304.
            for (int i = 0; i < w.frame->nb_samples; ++i) soundAt(soundDone + i, s[2 * i], s[2 * i + 1]);
            w.frame->pts = soundDone;
            soundDone += w.frame->nb_samples;
            if (!w.encode(w.sound, w.soundStream, w.frame)) return (error = w.error, false);
        }
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = width;
        w.frame->height = height;
        if (av_frame_get_buffer(w.frame, 0) < 0) return (error = "out of memory", false);
        draw(n, pixels);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
                const Rgb c = pixels[size_t(row) * size_t(width) + size_t(x)];
                // Studio-range luma: black gives 16 and white 16 + 219.045, stored as 235. Rows
                // step by linesize, which may exceed the width through padding.
                w.frame->data[0][row * w.frame->linesize[0] + x] = clampByte(16 + 0.257 * c.r + 0.504 * c.g + 0.098 * c.b);
            }
        // Chroma from the top-left pixel of each 2 x 2 block.
        for (int row = 0; row < height / 2; ++row)
            for (int x = 0; x < width / 2; ++x) {
                const Rgb c = pixels[size_t(2 * row) * size_t(width) + size_t(2 * x)];
                w.frame->data[1][row * w.frame->linesize[1] + x] = clampByte(128 - 0.148 * c.r - 0.291 * c.g + 0.439 * c.b);
                w.frame->data[2][row * w.frame->linesize[2] + x] = clampByte(128 + 0.439 * c.r - 0.368 * c.g - 0.071 * c.b);
            }
        w.frame->pts = static_cast<int64_t>(n);
        w.frame->quality = FF_QP2LAMBDA * 2;
        if (!w.encode(w.video, w.videoStream, w.frame)) return (error = w.error, false);
    }
    // Null frames release what the encoders still hold back. Both flushes must precede the
    // trailer, after which no packet can be added.
    if (!w.encode(w.video, w.videoStream, nullptr)) return (error = w.error, false);
    if (w.sound != nullptr && !w.encode(w.sound, w.soundStream, nullptr)) return (error = w.error, false);
    if (av_write_trailer(w.out) < 0) return (error = "the trailer cannot be written", false);
    return true;
}

bool write(const std::string& path, int width, int height, const std::vector<Rgb>& frames, std::string& error,
           double toneHz) {
    // Left empty when toneHz is not positive, which makes writeMovie leave out the sound stream.
    SoundAt tone;
    if (toneHz > 0)
        tone = [toneHz](int64_t i, int16_t& l, int16_t& r) {
            // Peaks at 16000, about half of the 16-bit range. A 1000 Hz tone repeats every 48
            // samples and reaches its first peak at sample 12.
            l = r = static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * toneHz * static_cast<double>(i) / kSoundRate)));
        };
    return writeMovie(
        path, width, height, static_cast<int>(frames.size()),
        [&](int n, std::vector<Rgb>& pixels) { std::fill(pixels.begin(), pixels.end(), frames[size_t(n)]); }, tone,
        error);
}

bool writeAdx(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string& error) {
    Writer w;
    if (avformat_alloc_output_context2(&w.out, nullptr, "adx", path.c_str()) < 0 || w.out == nullptr) {
        error = "no ADX muxer";
        return false;
    }
    static int sRate;
    // Passes the rate to the captureless lambda, with the same sharing between calls as the
    // movie's size.
    sRate = rate;
    w.sound = w.openEncoder(AV_CODEC_ID_ADPCM_ADX, w.soundStream, [](AVCodecContext* c) {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = sRate;
        c->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        c->time_base = AVRational{1, sRate};
    });
    if (w.sound == nullptr) {
        error = "no ADX encoder";
        return false;
    }
    if (!w.start(path)) return (error = w.error, false);
    // Falls back to 32 samples when the encoder reports no fixed frame size.
    const int step = w.sound->frame_size > 0 ? w.sound->frame_size : 32;
    for (size_t at = 0; at < samples.size(); at += size_t(step)) {
        av_frame_unref(w.frame);
        w.frame->format = AV_SAMPLE_FMT_S16;
        w.frame->sample_rate = rate;
        w.frame->nb_samples = step;
        av_channel_layout_copy(&w.frame->ch_layout, &w.sound->ch_layout);
        if (av_frame_get_buffer(w.frame, 0) < 0) return (error = "out of memory", false);
        auto* s = reinterpret_cast<int16_t*>(w.frame->data[0]);
        // The last block is filled up with silence: 40 samples in steps of 32 give two blocks, the
        // second with 8 samples and 24 zeros.
        for (int i = 0; i < step; ++i) s[i] = at + size_t(i) < samples.size() ? samples[at + size_t(i)] : 0;
        w.frame->pts = static_cast<int64_t>(at);
        if (!w.encode(w.sound, w.soundStream, w.frame)) return (error = w.error, false);
    }
    if (!w.encode(w.sound, w.soundStream, nullptr)) return (error = w.error, false);
    if (av_write_trailer(w.out) < 0) return (error = "the trailer cannot be written", false);
    return true;
}

}  // namespace mpegwriter
